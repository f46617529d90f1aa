// Branch-free scans of 16-bit frames for the summary (frame_scan.h).
#include "document/frame_scan.h"

#include <cstring>

namespace zm {
namespace {

// A frame as one number: both samples of a stereo frame, or the one of a mono frame.
inline uint32_t FrameBits(const int16_t* s, int32_t f, int channels) {
    if (channels == 1) return static_cast<uint16_t>(s[f]);
    uint32_t x;
    std::memcpy(&x, s + 2 * f, 4);
    return x;
}

} // namespace

FrameDiff CompareFrames(const int16_t* a, const int16_t* b, int32_t count, int channels) {
    FrameDiff diff;
    uint32_t mask = 0;
    int32_t changed = 0;
    // The count and the channels first, in one pass without a branch; the ends are then found
    // from each side, which for the usual change (at or near the piece's ends) takes a few steps.
    if (channels == 2) {
        for (int32_t f = 0; f < count; ++f) {
            uint32_t x, y;
            std::memcpy(&x, a + 2 * f, 4);
            std::memcpy(&y, b + 2 * f, 4);
            const uint32_t d = x ^ y;
            mask |= d;
            changed += d != 0;
        }
    } else {
        for (int32_t f = 0; f < count; ++f) {
            const uint32_t d = static_cast<uint16_t>(a[f] ^ b[f]);
            mask |= d;
            changed += d != 0;
        }
    }
    if (changed == 0) return diff;
    diff.changed = changed;
    int32_t first = 0, last = count - 1;
    while (FrameBits(a, first, channels) == FrameBits(b, first, channels))
        ++first;
    while (FrameBits(a, last, channels) == FrameBits(b, last, channels))
        --last;
    diff.first = first;
    diff.last = last;
    diff.channel[0] = (mask & 0xFFFF) != 0;
    diff.channel[1] = (mask >> 16) != 0;
    return diff;
}

int32_t PeakMagnitude(const int16_t* samples, int32_t n) {
    int16_t lo = 0, hi = 0;
    for (int32_t i = 0; i < n; ++i) {
        lo = samples[i] < lo ? samples[i] : lo;
        hi = samples[i] > hi ? samples[i] : hi;
    }
    const int32_t down = -static_cast<int32_t>(lo);
    return down > hi ? down : hi;
}

int32_t CountFullScale(const int16_t* samples, int32_t from, int32_t to) {
    int32_t n = 0;
    for (int32_t i = from; i < to; ++i)
        n += static_cast<uint16_t>(samples[i] + 32769) <= 1; // 32767 or -32768
    return n;
}

} // namespace zm
