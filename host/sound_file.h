// The host's record of an open sound file, and fast sample access through its cache window.
//
// The record is a binary interface with the host: every field the plug-in touches sits at a
// fixed offset, checked below. The plug-in never allocates, copies or frees one, and keeps no
// pointer to it after a command returns. Bytes not named here belong to the host (the stand-in
// kernel keeps its own document state behind `host`).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)
struct SoundFile {
    uint32_t host0;        // 0
    HWND hwndOwner;        // 4: owner of dialogs and message boxes, validators' window
    uint8_t host8[32];     // 8
    int32_t samplesPerSec; // 40
    int32_t channels;      // 44: 1 mono, 2 stereo
    int32_t bitsPerSample; // 48: 8 or 16 (the data is always 16-bit)
    uint32_t host52;       // 52
    int32_t dataLength;    // 56: the host's length of the sample data in bytes
    int32_t lengthSamples; // 60: frames in the file
    uint8_t host64[20];    // 64
    int32_t viewChannel;   // 84: same coding as channelSelect
    int32_t statusFormat;  // 88: time display format selector
    uint32_t host92;       // 92
    int32_t cursorPos;     // 96: a frame index
    uint8_t host100[88];   // 100
    void* sampleLoops;     // 188: sampler chunk data (loop count at byte 28), or null
    uint8_t host192[16];   // 192
    int32_t channelSelect; // 208: 0 left, 1 right, 2 both
    int32_t selStart;      // 212: first selected frame
    int32_t selEnd;        // 216: last selected frame, inclusive
    int32_t dataOffset;    // 220: byte offset of the samples in the working data file
    uint8_t host224[180];  // 224
    uint32_t fileFlags;    // 404
    uint32_t updateFlags;  // 408
    uint8_t host412[256];  // 412
    char dataPath[1328];   // 668: working data file, zero-terminated ANSI
    int16_t* cacheData;    // 1996
    uint32_t blockSize;    // 2000: bytes in the cache buffer
    int32_t cacheFirst;    // 2004: byte offset (in the sample data) of the first cached sample
    int32_t cacheLast;     // 2008: byte offset of the last cached sample
    int32_t cacheDirty;    // 2012: 1 when the cache holds changes to write back
    uint8_t host2016[32];  // 2016: host-private tail
};
#pragma pack(pop)

static_assert(offsetof(SoundFile, hwndOwner) == 4);
static_assert(offsetof(SoundFile, samplesPerSec) == 40);
static_assert(offsetof(SoundFile, channels) == 44);
static_assert(offsetof(SoundFile, bitsPerSample) == 48);
static_assert(offsetof(SoundFile, dataLength) == 56);
static_assert(offsetof(SoundFile, lengthSamples) == 60);
static_assert(offsetof(SoundFile, viewChannel) == 84);
static_assert(offsetof(SoundFile, statusFormat) == 88);
static_assert(offsetof(SoundFile, cursorPos) == 96);
static_assert(offsetof(SoundFile, sampleLoops) == 188);
static_assert(offsetof(SoundFile, channelSelect) == 208);
static_assert(offsetof(SoundFile, selStart) == 212);
static_assert(offsetof(SoundFile, selEnd) == 216);
static_assert(offsetof(SoundFile, dataOffset) == 220);
static_assert(offsetof(SoundFile, fileFlags) == 404);
static_assert(offsetof(SoundFile, updateFlags) == 408);
static_assert(offsetof(SoundFile, dataPath) == 668);
static_assert(offsetof(SoundFile, cacheData) == 1996);
static_assert(offsetof(SoundFile, blockSize) == 2000);
static_assert(offsetof(SoundFile, cacheFirst) == 2004);
static_assert(offsetof(SoundFile, cacheLast) == 2008);
static_assert(offsetof(SoundFile, cacheDirty) == 2012);
static_assert(sizeof(SoundFile) >= 2016);

// fileFlags bits the commands test.
enum : uint32_t {
    kFileFlagDialog = 0x001,     // adds 0x08000000 to the preset dialog flags
    kFileFlagNoUndo = 0x040,     // Insert Silence records no undo data
    kFileFlagNoFixLists = 0x080, // no FixListsAndLoops after a length change
    kFileFlagQuietDc = 0x100,    // DC Offset: no "no offset" message (without 0x080)
    kFileFlagBatch = 0x200,      // preset-making mode of the host's batch list
};

// updateFlags values.
enum : uint32_t {
    kUpdateInPlace = 3, // sample values changed in place
    kUpdateLength = 7,  // length, channel count or format changed
};

#include "zelkrn32.h"

// Byte position of a sample in the 16-bit data; signed 32-bit arithmetic throughout.
inline int32_t SampleBytePos(const SoundFile* sf, int32_t frame, int32_t channel) {
    return sf->channels == 1 ? frame * 2 : (frame * 2 + channel) * 2;
}

// Reads one sample through the cache window, asking the host when it lies outside. The window
// fields are read afresh on every call: any host call may move the window.
inline int32_t ReadSampleFast(SoundFile* sf, int32_t frame, int32_t channel) {
    const int32_t p = SampleBytePos(sf, frame, channel);
    const int32_t d = p - sf->cacheFirst;
    if (d < 0 || sf->cacheLast < p) return GetSampleValue16(sf, frame, channel, 1);
    return *reinterpret_cast<const int16_t*>(reinterpret_cast<const uint8_t*>(sf->cacheData) + d);
}

// Writes one sample through the cache window (marking it dirty), or through the host outside it.
inline void WriteSampleFast(SoundFile* sf, int32_t frame, int32_t channel, int16_t value) {
    const int32_t p = SampleBytePos(sf, frame, channel);
    const int32_t d = p - sf->cacheFirst;
    if (d < 0 || sf->cacheLast < p) {
        SetSampleValue16(sf, frame, channel, value);
        return;
    }
    sf->cacheDirty = 1;
    *reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(sf->cacheData) + d) = value;
}

// Frames from `frame` on, at most `limit`, whose samples of channels first .. last all lie in
// the cache window (worked on there directly); 0 when those of `frame` itself do not.
inline int32_t FramesInWindow(const SoundFile* sf, int32_t frame, int32_t first, int32_t last,
                              int32_t limit) {
    const int32_t low = SampleBytePos(sf, frame, first);
    const int32_t high = SampleBytePos(sf, frame, last);
    if (low < sf->cacheFirst || high > sf->cacheLast) return 0;
    const int32_t frameBytes = sf->channels == 1 ? 2 : 4;
    const int32_t inWindow = (sf->cacheLast - high) / frameBytes + 1;
    return inWindow < limit ? inWindow : limit;
}

// Clamp to the signed 16-bit range: the one clamp of the plug-in.
inline int32_t ClampSample(int64_t v) {
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : static_cast<int32_t>(v));
}
