/*
 * Moves 16-bit blocks between a sound and memory by seeking to the given frame before each
 * transfer, so blocks can be taken in any order once the stream is open.
 */
#include "reverse/block_stream.h"

#include "undo_progress.h"

int BlockStream::Open(SoundFile* sf) {
    void* buffers[2] = {};
    if (const int e = ZmAudioStream_OpenBuffers(&stream, sf, 16, 0, 0, 2, buffers, 2, 0)) return e;
    a = static_cast<int16_t*>(buffers[0]);
    b = static_cast<int16_t*>(buffers[1]);
    return 0;
}

void BlockStream::Close() {
    if (stream) ZmAudioStream_Close(stream);
    // Cleared so that the destructor can follow an explicit Close without closing the stream
    // twice.
    stream = nullptr;
}

int ReadBlock(ZmAudioStream* stream, int32_t frame, int16_t* buffer, int32_t frames, int32_t* got) {
    int n = 0;
    if (const int e = ZmAudioStream_Seek(stream, frame, nullptr)) return e;
    if (const int e = ZmAudioStream_Read(stream, buffer, frames, &n)) return e;
    *got = n;
    // A short read still sets *got, whereas a failed call leaves it untouched.
    return n != frames ? kResultShort : 0;
}

int WriteBlock(ZmAudioStream* stream, int32_t frame, const int16_t* buffer, int32_t frames,
               int shortResult) {
    int n = 0;
    if (const int e = ZmAudioStream_Seek(stream, frame, nullptr)) return e;
    if (const int e = ZmAudioStream_Write(stream, buffer, frames, &n)) return e;
    return n != frames ? shortResult : 0;
}
