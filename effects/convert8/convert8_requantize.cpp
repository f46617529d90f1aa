// Requantising 16-bit samples to 8-bit steps.
//
// Truncation clears the low byte (the step at or below the sample). Rounding goes to the
// nearest step with ties upwards, and the top step never wraps: everything from 32512 up stays
// 32512. Dither adds triangular noise before rounding: the sum of two independent uniform draws
// over 0..A-1, less A, so the noise spans -A to A - 2 (A is the amplitude in 16-bit units).
//
// The generator is a linear congruential one on g_ditherSeed (multiplier 214013, increment
// 2531011, bits 16..30 of the state scaled to the amplitude); it runs on across the previews of
// one dialog and the conversion that follows them.
#include <algorithm>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "convert8.h"
#include "undo_progress.h"

uint32_t g_ditherSeed = 0;

int32_t DitherRandom(uint32_t amplitude) {
    g_ditherSeed = g_ditherSeed * 214013u + 2531011u;
    return static_cast<int32_t>((((g_ditherSeed >> 16) & 0x7FFFu) * (amplitude & 0xFFFFu)) >> 15);
}

int32_t DitherAmplitude(uint32_t dither) {
    if (dither > 100) dither = 3 * dither - 200;
    return static_cast<int32_t>(dither * 256) / 100;
}

int32_t RequantizeTruncate(int32_t sample) {
    return static_cast<int16_t>(static_cast<uint16_t>(sample & 0xFF00));
}

// Without a branch on the low byte (whose top bit is as good as random in real sound): the
// step goes up by bit 7 of the sample (low byte >= 128) unless it is the top one.
int32_t RequantizeRound(int32_t sample) {
    const int32_t step = sample >> 8;
    const int32_t up = (sample >> 7) & static_cast<int32_t>(step != 127);
    return (step + up) * 256;
}

int32_t RequantizeDither(int32_t sample, int32_t amplitude) {
    const int32_t r1 = DitherRandom(static_cast<uint32_t>(amplitude));
    const int32_t r2 = DitherRandom(static_cast<uint32_t>(amplitude));
    return RequantizeRound(ClampSample(int64_t{sample} - amplitude + r1 + r2));
}

namespace {

// Each functor also requantises a run of samples in place; the two without noise do it eight
// at a time where the processor allows, with the same result for every value.
template <class Requantize> void RequantizeEach(Requantize requantize, int16_t* s, int16_t* end) {
    for (; s != end; ++s)
        *s = static_cast<int16_t>(requantize(*s));
}

#ifdef __SSE2__
// Eight samples at a time, s given to `step` and the low byte cleared; the rest one by one.
template <class Requantize, class Step>
void RequantizeEight(Requantize requantize, Step step, int16_t* s, int16_t* end) {
    const __m128i high = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
    for (; end - s >= 8; s += 8) {
        __m128i* p = reinterpret_cast<__m128i*>(s);
        _mm_storeu_si128(p, _mm_and_si128(step(_mm_loadu_si128(p)), high));
    }
    RequantizeEach(requantize, s, end);
}
#endif

struct Truncate {
    int32_t operator()(int32_t sample) const { return RequantizeTruncate(sample); }
    void Run(int16_t* s, int16_t* end) const {
#ifdef __SSE2__
        RequantizeEight(
            *this, [](__m128i v) { return v; }, s, end);
#else
        RequantizeEach(*this, s, end);
#endif
    }
};
// For a 16-bit sample, adding half a step and clearing the low byte is RequantizeRound: the
// low byte >= 128 carries into the next step, and the sum capped at 32767 keeps everything from
// 32512 up on the top step.
struct Round {
    int32_t operator()(int32_t sample) const {
        const int32_t up = sample + 128;
        return (up > 32767 ? 32767 : up) & ~0xFF;
    }
    // The saturating add caps at 32767 as the comparison does.
    void Run(int16_t* s, int16_t* end) const {
#ifdef __SSE2__
        RequantizeEight(
            *this, [](__m128i v) { return _mm_adds_epi16(v, _mm_set1_epi16(128)); }, s, end);
#else
        RequantizeEach(*this, s, end);
#endif
    }
};
struct Dither {
    int32_t amplitude;
    int32_t operator()(int32_t sample) const { return RequantizeDither(sample, amplitude); }
    void Run(int16_t* s, int16_t* end) const { RequantizeEach(*this, s, end); }
};

// Every sample of the file in order, frame by frame. Runs of frames inside the cache window
// are requantised there directly; a frame outside it goes through the host, which moves the
// window.
template <class Requantize> int32_t RequantizeAll(SoundFile* sf, Requantize requantize) {
    const int32_t channels = sf->channels == 1 ? 1 : 2;
    const uint32_t report = sf->blockSize;
    uint32_t counted = 0;
    int32_t position = 0;
    for (int32_t frame = 0; frame < sf->lengthSamples;) {
        // A run ends before the next progress report.
        const uint32_t untilReport = report > counted ? report - counted : 0x7FFFFFFFu;
        const int32_t limit = static_cast<int32_t>(
            std::min<uint32_t>(static_cast<uint32_t>(sf->lengthSamples - frame), untilReport));
        int32_t run = FramesInWindow(sf, frame, 0, channels - 1, limit);
        if (run > 0) {
            int16_t* s = reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(sf->cacheData) +
                                                    (SampleBytePos(sf, frame, 0) - sf->cacheFirst));
            requantize.Run(s, s + static_cast<size_t>(run) * channels);
            sf->cacheDirty = 1;
        } else {
            run = 1;
            for (int32_t channel = 0; channel < channels; ++channel) {
                const int32_t s = ReadSampleFast(sf, frame, channel);
                WriteSampleFast(sf, frame, channel, static_cast<int16_t>(requantize(s)));
            }
        }
        frame += run;
        counted += static_cast<uint32_t>(run);
        if (counted == report) {
            counted = 0;
            position += static_cast<int32_t>(sf->blockSize);
            if (ProgressUpdateEx(g_progress, 0, position, 1) == 0) return kResultCancelled;
        }
    }
    return kResultOk;
}

} // namespace

int32_t RequantizeTo8Bit(SoundFile* sf, uint32_t method, int32_t ditherAmplitude) {
    ProgressInitEx(nullptr, g_progress, "Convert to 8-Bit", sf->lengthSamples);
    int32_t r;
    switch (method) {
    case kConvert8Truncate:
        r = RequantizeAll(sf, Truncate{});
        break;
    case kConvert8Dither:
        r = RequantizeAll(sf, Dither{ditherAmplitude});
        break;
    default:
        r = RequantizeAll(sf, Round{});
        break;
    }
    if (r != kResultOk) return r;
    sf->bitsPerSample = 8;
    FlushBuffer(sf);
    sf->updateFlags = kUpdateLength;
    ProgressEnd(g_progress);
    return kResultOk;
}
