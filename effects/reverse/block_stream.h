// The host's audio stream as the in-place commands (Reverse, Crossfade Loop) use it: 16-bit
// frames through its two transfer buffers, one block read from or written back to a given frame.
#pragma once

#include <windows.h>

#include <cstdint>

#include "sound_file.h"
#include "zelkrn32.h"

// An open stream and its two transfer buffers; closed when it goes out of scope.
struct BlockStream {
    ZmAudioStream* stream = nullptr;
    int16_t* a = nullptr;
    int16_t* b = nullptr;

    BlockStream() = default;
    BlockStream(const BlockStream&) = delete;
    BlockStream& operator=(const BlockStream&) = delete;
    ~BlockStream() { Close(); }

    // Opens the stream on `sf`: 0, or the code of the failed open.
    int Open(SoundFile* sf);
    void Close();
};

// Reads `frames` frames from `frame` on into `buffer`, the count read in *got. Returns 0, the
// code of a failed stream call, or -2 (kResultShort) when fewer frames came.
int ReadBlock(ZmAudioStream* stream, int32_t frame, int16_t* buffer, int32_t frames, int32_t* got);

// Writes `frames` frames of `buffer` at `frame`. Returns 0, the code of a failed stream call, or
// `shortResult` when fewer frames went out.
int WriteBlock(ZmAudioStream* stream, int32_t frame, const int16_t* buffer, int32_t frames,
               int shortResult);
