// The summary's per-sample work on pieces of 16-bit frames: which frames of a piece differ from
// the sound before the command, its largest magnitude, and how many samples are at full scale.
//
// Each is one branch-free pass that the compiler turns into vector code (this file is built with
// the vectorizer on, see CMakeLists.txt): the summary measures every frame a save writes, and a
// loop with a branch per sample cost as much as the save itself.
#pragma once

#include <cstdint>

namespace zm {

struct FrameDiff {
    int32_t changed = 0;              // frames with at least one sample different
    int32_t first = -1, last = -1;    // the first and last of them, -1 when none
    bool channel[2] = {false, false}; // a sample of that channel differs
};

// Frames `a` and `b`, `count` frames of `channels` (1 or 2) samples each.
FrameDiff CompareFrames(const int16_t* a, const int16_t* b, int32_t count, int channels);

// The largest |v| of samples [0, n): 32768 for -32768, 0 for none.
int32_t PeakMagnitude(const int16_t* samples, int32_t n);

// How many of samples [from, to) are 32767 or -32768.
int32_t CountFullScale(const int16_t* samples, int32_t from, int32_t to);

} // namespace zm
