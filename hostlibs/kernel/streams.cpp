// Audio streams: frame-addressed reads and writes of a document's working data file through
// transfer buffers that the stream owns.
//
// A stream is opened on a document with one or two buffers, each holding up to `framesPerTransfer`
// interleaved 16-bit frames (the cache window's size, so a small blockSize gives small transfers).
// It keeps one position; Read and Write move at most the frames asked for from there and report
// how many they moved: fewer at the end of the data (a stream never grows the file). Every
// transfer first writes back and drops the cache window, so the cache never holds data older
// than the file.
//
// Results: 0, or kStreamBadArgument for a call the stream cannot honour (wrong sample width,
// a count beyond the buffers, a position outside the data), kStreamIoError when the data file
// failed. Fault plan: "stream-short=N" makes the N-th transfer of every stream (reads and writes
// counted together from 1) move one frame fewer than asked; "stream-fail=N" makes it fail with
// kStreamIoError without moving anything; "stream-open=CODE" makes every open fail with CODE.
#include <new>

#include "document.h"

namespace {

constexpr int kStreamBadArgument = -1;
constexpr int kStreamIoError = -3;
constexpr int kMaxBuffers = 2;
constexpr int kMetricFramesPerTransfer = 2;

} // namespace

struct ZmAudioStream {
    zk::Document* doc = nullptr;
    int32_t channels = 1;
    int32_t framesPerTransfer = 1;
    int32_t position = 0;  // frame of the next transfer
    int32_t transfers = 0; // transfers so far, for the fault plan
    int bufferCount = 0;
    HGLOBAL memory[kMaxBuffers] = {};
    int16_t* buffers[kMaxBuffers] = {};
};

namespace {

void FreeStream(ZmAudioStream* stream) {
    for (int i = 0; i < kMaxBuffers; ++i) {
        if (stream->memory[i]) {
            GlobalUnlock(stream->memory[i]);
            GlobalFree(stream->memory[i]);
        }
    }
    delete stream;
}

// How many of `frames` frames the next transfer moves: the fault plan, then the end of the data.
// Returns false when the plan makes this transfer fail.
bool PlanTransfer(ZmAudioStream* stream, int32_t frames, int32_t* moved) {
    const int32_t number = ++stream->transfers;
    int32_t at = 0;
    if (ZkFault("stream-fail", &at) && at == number) return false;
    const int32_t left = stream->doc->sf.lengthSamples - stream->position;
    int32_t n = frames < left ? frames : left;
    if (ZkFault("stream-short", &at) && at == number && n == frames && n > 0) --n;
    *moved = n < 0 ? 0 : n;
    return true;
}

// Checks the common arguments of Read and Write.
int CheckTransfer(ZmAudioStream* stream, const void* buffer, int frames, int* moved) {
    if (moved) *moved = 0;
    if (!stream || !buffer || !moved) return kStreamBadArgument;
    if (frames < 0 || frames > stream->framesPerTransfer) {
        zk::SetLastErrorText("stream transfer of %d frames (at most %d)", frames,
                             stream->framesPerTransfer);
        return kStreamBadArgument;
    }
    return 0;
}

} // namespace

// Opens a stream on the document `sf` with `bufferCount` (1 or 2) buffers of `bits` (16)
// bit samples, whose addresses go to buffers[0..bufferCount-1]. `mode` and the reserved
// arguments are accepted as the plug-in passes them (2: read and write).
ZK_API int WINAPI ZmAudioStream_OpenBuffers(ZmAudioStream** stream, SoundFile* sf, int bits,
                                            int reserved1, int reserved2, int bufferCount,
                                            void** buffers, int mode, int reserved3) {
    if (stream) *stream = nullptr;
    zk::Document* doc = sf ? zk::DocOf(sf) : nullptr;
    if (!stream || !doc || !buffers || bits != 16 || bufferCount < 1 || bufferCount > kMaxBuffers) {
        zk::SetLastErrorText("audio stream: bad arguments (bits %d, %d buffers)", bits,
                             bufferCount);
        return kStreamBadArgument;
    }
    int32_t planned = 0;
    if (ZkFault("stream-open", &planned) && planned != 0) return planned;
    if (!zk::FlushCache(doc)) return kStreamIoError;

    auto* s = new (std::nothrow) ZmAudioStream;
    if (!s) return kStreamIoError;
    s->doc = doc;
    s->channels = sf->channels < 1 ? 1 : sf->channels;
    const uint32_t frameBytes = 2u * static_cast<uint32_t>(s->channels);
    const uint32_t perTransfer = sf->blockSize / frameBytes;
    s->framesPerTransfer = perTransfer < 1 ? 1 : static_cast<int32_t>(perTransfer);
    s->bufferCount = bufferCount;
    for (int i = 0; i < bufferCount; ++i) {
        s->memory[i] = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                   static_cast<SIZE_T>(s->framesPerTransfer) * frameBytes);
        s->buffers[i] = s->memory[i] ? static_cast<int16_t*>(GlobalLock(s->memory[i])) : nullptr;
        if (!s->buffers[i]) {
            FreeStream(s);
            zk::SetLastErrorText("audio stream: out of memory");
            return kStreamIoError;
        }
        buffers[i] = s->buffers[i];
    }
    *stream = s;
    return 0;
}

// Metric 2: the largest number of frames one Read or Write moves. Other metrics: -1.
ZK_API int WINAPI ZmAudioStream_GetMetric(ZmAudioStream* stream, int metric) {
    if (!stream || metric != kMetricFramesPerTransfer) return kStreamBadArgument;
    return stream->framesPerTransfer;
}

// Moves the position to `frame` (0 to the length of the data); `position`, when given,
// receives the new position.
ZK_API int WINAPI ZmAudioStream_Seek(ZmAudioStream* stream, int frame, int* position) {
    if (!stream) return kStreamBadArgument;
    if (frame < 0 || frame > stream->doc->sf.lengthSamples) {
        zk::SetLastErrorText("stream seek to frame %d of %d", frame, stream->doc->sf.lengthSamples);
        return kStreamBadArgument;
    }
    stream->position = frame;
    if (position) *position = frame;
    return 0;
}

ZK_API int WINAPI ZmAudioStream_Read(ZmAudioStream* stream, void* buffer, int frames, int* got) {
    if (const int e = CheckTransfer(stream, buffer, frames, got)) return e;
    int32_t n = 0;
    if (!PlanTransfer(stream, frames, &n)) return kStreamIoError;
    if (n > 0) {
        zk::Document* doc = stream->doc;
        if (!zk::FlushCache(doc) ||
            !zk::ReadSamples(doc, int64_t(stream->position) * stream->channels,
                             int64_t(n) * stream->channels, static_cast<int16_t*>(buffer)))
            return kStreamIoError;
    }
    stream->position += n;
    *got = n;
    return 0;
}

ZK_API int WINAPI ZmAudioStream_Write(ZmAudioStream* stream, const void* buffer, int frames,
                                      int* written) {
    if (const int e = CheckTransfer(stream, buffer, frames, written)) return e;
    int32_t n = 0;
    if (!PlanTransfer(stream, frames, &n)) return kStreamIoError;
    if (n > 0) {
        zk::Document* doc = stream->doc;
        if (!zk::FlushCache(doc) ||
            !zk::WriteSamples(doc, int64_t(stream->position) * stream->channels,
                              int64_t(n) * stream->channels, static_cast<const int16_t*>(buffer)))
            return kStreamIoError;
    }
    stream->position += n;
    *written = n;
    return 0;
}

// Frees the buffers; the data file is current after every Write, so nothing is left to do.
ZK_API int WINAPI ZmAudioStream_Close(ZmAudioStream* stream) {
    if (!stream) return kStreamBadArgument;
    FreeStream(stream);
    return 0;
}
