// In-place sample operations: SampleModify (scale, offset, silence, negate, distort) and
// SampleFade (a linear gain ramp).
//
// Both work on the frames [frame, frame + frames) of the data file, block by block through
// zk::ForEachBlock (one cache buffer at a time, progress after each block, a 0 from the
// callback stops with -20; blocks already done stay done). Channels follow channelSelect:
// 0 left, 1 right, 2 both; a mono file has only channel 0, which every selection reaches.
// Every result is clamped to -32768 .. 32767.
//
// Arithmetic, per sample s:
//   op 3  scale     round(s * a / b), halves away from zero (b must not be 0)
//   op 5  offset    s + a on the left (or mono) channel, s + b on the right
//   op 6  silence   0
//   op 8  negate    -s, so -32768 becomes 32767
//   op 9  distort   zk::DistortSample(block at address a, s)
//   fade  the level of the k-th of n frames is from + (to - from) * k / (n - 1) (from alone
//         when n is 1), in units where 10000 is unity; s * level / 10000 is rounded to
//         nearest, halves away from zero. The first frame gets `from`, the last `to`.
//
// Failures: -1 for a record that is not a document of this kernel, an unknown operation, a
// range outside the file, a channelSelect other than 0, 1 or 2, a zero divisor or an unusable
// distortion block (nothing is changed then); -20 when the callback stopped the run; -1 on a
// file error. The fault plan's `modify-fail=N` makes SampleModify answer N without touching
// the data, `fade-fail=N` does the same for SampleFade.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "distort.h"
#include "document.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

struct ChannelMask {
    int channels;
    bool left;
    bool right;
};

bool MakeMask(const SoundFile& sf, int channelSelect, ChannelMask* mask) {
    if (channelSelect < 0 || channelSelect > 2) return false;
    mask->channels = sf.channels;
    if (sf.channels == 1) {
        mask->left = true;
        mask->right = false;
    } else {
        mask->left = channelSelect != 1;
        mask->right = channelSelect != 0;
    }
    return true;
}

// Calls f(sample, channel) for every sample of the block that the mask selects. The channel of
// the block's first sample is worked out once; the rest follow by position (no division per
// sample).
template <class F>
inline void ForSelected(const ChannelMask& mask, int16_t* block, int32_t samples,
                        int64_t firstSample, F f) {
    if (mask.channels == 1 || (mask.left && mask.right)) {
        if (mask.channels == 1) {
            for (int32_t i = 0; i < samples; ++i)
                f(block[i], 0);
            return;
        }
        int channel = static_cast<int>(firstSample & 1);
        for (int32_t i = 0; i < samples; ++i, channel ^= 1)
            f(block[i], channel);
        return;
    }
    const int wanted = mask.left ? 0 : 1;
    for (int32_t i = (static_cast<int>(firstSample & 1) == wanted) ? 0 : 1; i < samples; i += 2)
        f(block[i], wanted);
}

// n / d rounded to nearest, halves away from zero; d > 0.
inline int64_t DivRound(int64_t n, int64_t d) {
    return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

bool RangeInFile(const SoundFile& sf, int frame, int frames) {
    if (frame < 0 || frames < 0) return false;
    return static_cast<int64_t>(frame) + frames <= sf.lengthSamples;
}

struct ModifyContext {
    ChannelMask mask;
    int op;
    INT_PTR a;
    int b;
    // Scale and distortion depend on the sample value alone: for long runs every result is
    // worked out once, indexed by the sample value + 32768. Empty for short runs.
    std::vector<int16_t> table;
};

int32_t ModifyOne(const ModifyContext& c, int channel, int32_t s) {
    switch (c.op) {
    case kModifyScale: {
        int64_t n = static_cast<int64_t>(s) * static_cast<int32_t>(c.a);
        int64_t d = c.b;
        if (d < 0) {
            n = -n;
            d = -d;
        }
        return ClampSample(DivRound(n, d));
    }
    case kModifyOffset:
        return ClampSample(static_cast<int64_t>(s) +
                           (channel == 0 ? static_cast<int32_t>(c.a) : c.b));
    case kModifySilence:
        return 0;
    case kModifyNegate:
        return ClampSample(-static_cast<int64_t>(s));
    case kModifyDistort:
        return ClampSample(zk::DistortSample(reinterpret_cast<const void*>(c.a), s));
    default:
        return s;
    }
}

// Runs at least this long (in samples) use the table.
constexpr int64_t kTableThreshold = 65536;

void FillTable(ModifyContext* c) {
    c->table.resize(65536);
    for (int32_t s = -32768; s <= 32767; ++s)
        c->table[static_cast<size_t>(s + 32768)] = static_cast<int16_t>(ModifyOne(*c, 0, s));
}

void ModifyBlock(int16_t* block, int32_t samples, int64_t firstSample, void* context) {
    const ModifyContext& c = *static_cast<const ModifyContext*>(context);
    if (!c.table.empty()) {
        const int16_t* table = c.table.data();
        ForSelected(c.mask, block, samples, firstSample,
                    [table](int16_t& s, int) { s = table[static_cast<int32_t>(s) + 32768]; });
        return;
    }
    switch (c.op) {
    case kModifySilence:
        ForSelected(c.mask, block, samples, firstSample, [](int16_t& s, int) { s = 0; });
        return;
    case kModifyNegate:
        ForSelected(c.mask, block, samples, firstSample, [](int16_t& s, int) {
            s = s == -32768 ? int16_t(32767) : static_cast<int16_t>(-s);
        });
        return;
    case kModifyOffset: {
        const int32_t add[2] = {static_cast<int32_t>(c.a), c.b};
        const auto offset = [&add](int16_t& s, int channel) {
            s = static_cast<int16_t>(ClampSample(static_cast<int64_t>(s) + add[channel]));
        };
        int32_t done = 0;
#ifdef __SSE2__
        // Every sample of the block, offsets that fit 16 bits: a saturating add is the clamp of
        // the sum, eight samples at a time (a stereo block may start on either channel).
        const auto fits = [](int32_t v) { return v >= -32768 && v <= 32767; };
        if (fits(add[0]) && fits(add[1]) &&
            (c.mask.channels == 1 || (c.mask.left && c.mask.right))) {
            const int first = c.mask.channels == 1 ? 0 : static_cast<int>(firstSample & 1);
            const auto even = static_cast<int16_t>(add[first]);
            const auto odd = static_cast<int16_t>(c.mask.channels == 1 ? add[0] : add[first ^ 1]);
            const __m128i by = _mm_setr_epi16(even, odd, even, odd, even, odd, even, odd);
            for (; done + 8 <= samples; done += 8) {
                __m128i* p = reinterpret_cast<__m128i*>(block + done);
                _mm_storeu_si128(p, _mm_adds_epi16(_mm_loadu_si128(p), by));
            }
        }
#endif
        ForSelected(c.mask, block + done, samples - done, firstSample + done, offset);
        return;
    }
    default:
        ForSelected(c.mask, block, samples, firstSample, [&c](int16_t& s, int channel) {
            s = static_cast<int16_t>(ModifyOne(c, channel, s));
        });
        return;
    }
}

// The fast way of the exact fade, for levels from 0 to kFastLevelLimit. Per frame k the gain
// level(k) / d (d = unity * span, level(k) = from * span + delta * k) is held as the fixed-point
// number G = floor(level(k) * 2^32 / d), stepped from frame to frame with its remainder, so it
// is exact. A sample of magnitude a then gives t = a * G + 2^31, which lies less than a <= 2^15
// below a * level * 2^32 / d + 2^31; its upper half is FadeOne's quotient unless the lower half
// is within 2^16 of the next unit, and only then is the exact division done. The shortcut holds
// as well for any g with g <= level * 2^32 / d < g + 2 (t then lies less than 2a <= 2^16
// below), which lets runs of frames take their gains from a plain 32.32 fixed-point ramp.
constexpr int64_t kUnityLevel = 10000;
constexpr int64_t kFastLevelLimit = int64_t(1) << 24;

struct FadeStepper {
    int64_t d = 0, half = 0;
    int64_t stepQ = 0, stepR = 0; // delta * 2^32 = stepQ * d + stepR, 0 <= stepR < d
    int64_t k = 0;                // the frame G and R belong to
    uint64_t g = 0;               // floor(level(k) * 2^32 / d)
    int64_t r = 0;                // level(k) * 2^32 - g * d

    void Start(int64_t span, int64_t from, int64_t delta) {
        d = kUnityLevel * span;
        half = d / 2;
        const int64_t num = delta * (int64_t(1) << 32);
        stepQ = num / d;
        stepR = num % d;
        if (stepR < 0) {
            stepR += d;
            --stepQ;
        }
        // level(0) * 2^32 / d = from * 2^32 / unity.
        const int64_t start = from * (int64_t(1) << 32);
        k = 0;
        g = static_cast<uint64_t>(start / kUnityLevel);
        r = (start % kUnityLevel) * span;
    }
    void Advance(int64_t to) {
        for (; k < to; ++k) {
            g += static_cast<uint64_t>(stepQ);
            r += stepR;
            if (r >= d) {
                r -= d;
                ++g;
            }
        }
    }
    // Moves on n frames at once (d < 2^45 and n < 2^17, so the sum fits 64 bits).
    void Jump(int32_t n) {
        const int64_t t = r + stepR * n;
        g += static_cast<uint64_t>(stepQ * n + t / d);
        r = t % d;
        k += n;
    }
    // floor(x * 2^32 / d) for 0 <= x < d, in two steps of 16 bits (x * 2^16 < 2^61).
    uint64_t Fraction32(int64_t x) const {
        const int64_t high = (x << 16) / d, rest = (x << 16) % d;
        return static_cast<uint64_t>(high) << 16 | static_cast<uint64_t>((rest << 16) / d);
    }
};

// The gains of a run of frames from the stepper's frame on, as a 32.32 fixed-point ramp:
// F(j) = F(0) + j * S with F(0) = floor(level * 2^64 / d) and S = floor(delta * 2^64 / d),
// so F(j) lies at most j + 1 units below the exact value; for a run of fewer than 2^31
// frames the gain g = F(j) / 2^32 is then within the shortcut's bound. Sums wrap modulo 2^64,
// as F(j) itself lies in range for a run whose gains are from 1 to under 2^32.
struct GainRamp {
    uint64_t f0 = 0, step = 0;
    explicit GainRamp(const FadeStepper& st)
        : f0((st.g << 32) + st.Fraction32(st.r)),
          step((static_cast<uint64_t>(st.stepQ) << 32) + st.Fraction32(st.stepR)) {}
    uint64_t F(int32_t j) const { return f0 + step * static_cast<uint64_t>(j); }
    uint32_t Gain(int32_t j) const { return static_cast<uint32_t>(F(j) >> 32); }
};

struct FadeContext {
    ChannelMask mask;
    int64_t firstFrame; // frame index of the ramp's first frame
    int64_t span;       // n - 1, at least 1
    int64_t from;
    int64_t delta; // to - from
    bool exact;    // the numerators fit 64 bits
    // The fast way's fixed-point gain, carried from block to block.
    FadeStepper stepper;
    bool stepperStarted = false;
};

int32_t FadeOne(const FadeContext& c, int64_t k, int32_t s) {
    // level = (from * span + delta * k) / span, kept as a fraction until the final rounding.
    if (c.exact) {
        const int64_t levelNumerator = c.from * c.span + c.delta * k;
        return ClampSample(DivRound(s * levelNumerator, kUnityLevel * c.span));
    }
    const long double level =
        static_cast<long double>(c.from) + static_cast<long double>(c.delta) * k / c.span;
    const long double v = s * level / kUnityLevel;
    const long double r = v >= 0 ? std::floor(v + 0.5L) : -std::floor(-v + 0.5L);
    return ClampSample(r > 1e9L ? 1000000000LL
                                : (r < -1e9L ? -1000000000LL : static_cast<int64_t>(r)));
}

bool FastFade(const FadeContext& c) {
    return c.exact && c.from >= 0 && c.from + c.delta >= 0 && c.from <= kFastLevelLimit &&
           c.from + c.delta <= kFastLevelLimit;
}

// One sample of frame k of the fast way, with a gain g within the shortcut's bound (the exact
// G, or a ramp's).
inline void FadeSampleFast(const FadeContext& c, int16_t& s, uint64_t g, int64_t k) {
    // Without a branch on the sign (audio changes sign at random, and every mispredicted
    // branch costs more than the arithmetic).
    const int32_t v = s;
    const int32_t sign = v >> 31; // 0 or -1
    const uint32_t a = static_cast<uint32_t>((v ^ sign) - sign);
    const uint64_t t = a * g + 0x80000000u;
    uint64_t q = t >> 32;
    if (static_cast<uint32_t>(t) >= 0xFFFF0000u) {
        const int64_t level = c.from * c.span + c.delta * k;
        q = static_cast<uint64_t>((int64_t(a) * level + c.stepper.half) / c.stepper.d);
    }
    const uint64_t limit = 32767u - static_cast<uint32_t>(sign); // 32768 for negative
    const int32_t m = static_cast<int32_t>(q < limit ? q : limit);
    s = static_cast<int16_t>((m ^ sign) - sign);
}

// The frames of one gain ramp at most (its error, j + 1 units, stays far below 2^32), and at
// least: setting a ramp up takes a few 64-bit divisions, which a run of a few frames (a tiny
// cache block) does not repay.
constexpr int32_t kGainFrames = 1024;
constexpr int32_t kRampMinFrames = 32;

#ifdef __SSE2__
// Eight samples with gains from 1 to under 2^32, lane i of `low` and `high` holding the low
// and high 16 bits of the gain G of sample i. With a = |s| <= 2^15 the product a * G + 2^31 is
// P * 2^32 + M * 2^16 + (the low half of a * low), where P is the high half of a * high and
// M = (the low half of a * high) + (the high half of a * low) + 2^15 < 3 * 2^16, so the quotient
// is P plus the carries out of M, and the lower half of the product is 0xFFFF0000 or more just
// when M's own 16 bits are all ones. The samples stay as they are, and false is returned, when
// one of them is there; FadeSampleFast then does them. Under 1 the quotient needs no clamping:
// a positive sample (a <= 32767) gives at most 32767, a negative one at most 32768, which is
// -32768 once the sign is back. Only the lanes set in `selected` take the result.
inline bool FadeEight(int16_t* p, __m128i low, __m128i high, __m128i selected) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i sign = _mm_srai_epi16(s, 15);
    const __m128i a = _mm_sub_epi16(_mm_xor_si128(s, sign), sign); // |s|, 32768 for -32768
    const __m128i pl = _mm_mullo_epi16(a, high);
    const __m128i ql = _mm_mulhi_epu16(a, low);
    const __m128i sum = _mm_add_epi16(pl, ql); // M - 2^15, modulo 2^16
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(sum, _mm_set1_epi16(0x7FFF))) != 0) return false;
    // Carries: one where pl + ql overflowed (the saturated sum differs), one where the 2^15
    // carries out of the sum's top bit.
    const __m128i noCarry = _mm_cmpeq_epi16(_mm_adds_epu16(pl, ql), sum);
    const __m128i carried = _mm_sub_epi16(_mm_mulhi_epu16(a, high), _mm_srai_epi16(sum, 15));
    const __m128i q = _mm_sub_epi16(carried, _mm_xor_si128(noCarry, _mm_set1_epi16(-1)));
    const __m128i faded = _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_or_si128(_mm_and_si128(faded, selected), _mm_andnot_si128(selected, s)));
    return true;
}

// The upper halves of the 64-bit lanes of f0 and f1: the gains G0 G1 G2 G3 as 32-bit lanes.
inline __m128i Gains(__m128i f0, __m128i f1) {
    return _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(f0), _mm_castsi128_ps(f1), _MM_SHUFFLE(3, 1, 3, 1)));
}
#endif

// The selected channels of a frame are firstChannel .. lastChannel.
inline int FirstChannel(const ChannelMask& m) {
    return m.channels == 2 && !m.left ? 1 : 0;
}
inline int LastChannel(const ChannelMask& m) {
    return m.channels == 2 && m.right ? 1 : 0;
}

// Frames j .. end - 1 of a run, one by one with the ramp's gains.
inline void FadeRunFrames(const FadeContext& c, int16_t* p, const GainRamp& ramp, int64_t k0,
                          int32_t j, int32_t end) {
    const int channels = c.mask.channels;
    const int first = FirstChannel(c.mask), last = LastChannel(c.mask);
    for (; j < end; ++j)
        for (int ch = first; ch <= last; ++ch)
            FadeSampleFast(c, p[j * channels + ch], ramp.Gain(j), k0 + j);
}

// Whole frames of a fade over the selected channels, in runs of up to kGainFrames frames. A run of
// at least kRampMinFrames whose gains are all from 1 to under 2^32 (G moves one way, so its ends
// tell) takes them from a GainRamp, eight samples at a time; any other run goes frame by frame
// with the exact G.
void FadeFramesFast(FadeContext& c, int16_t* block, int32_t frames, int64_t firstK) {
    FadeStepper& st = c.stepper;
    const int channels = c.mask.channels;
    const int firstChannel = FirstChannel(c.mask), lastChannel = LastChannel(c.mask);
    st.Advance(firstK);
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(kGainFrames, frames - done);
        const int64_t k0 = firstK + done;
        int16_t* const p = block + static_cast<size_t>(done) * channels;
        const auto usual = [](uint64_t g) { return g >= 1 && (g >> 32) == 0; };
        FadeStepper last = st;
        if (n >= kRampMinFrames) last.Jump(n - 1);
        if (n < kRampMinFrames || !usual(st.g) || !usual(last.g)) {
            for (int32_t j = 0; j < n; ++j) {
                for (int ch = firstChannel; ch <= lastChannel; ++ch)
                    FadeSampleFast(c, p[j * channels + ch], st.g, k0 + j);
                st.Advance(k0 + j + 1);
            }
            done += n;
            continue;
        }
        const GainRamp ramp(st);
        int32_t j = 0;
#ifdef __SSE2__
        if (channels == 2) {
            // Four frames a step: frames 0 and 1 of the step in f0, 2 and 3 in f1; each gain
            // goes to both samples of its frame, and the result to the selected ones.
            const __m128i selected = _mm_set_epi16(
                -lastChannel, -(firstChannel == 0), -lastChannel, -(firstChannel == 0),
                -lastChannel, -(firstChannel == 0), -lastChannel, -(firstChannel == 0));
            __m128i f0 = _mm_set_epi64x(int64_t(ramp.F(1)), int64_t(ramp.F(0)));
            __m128i f1 = _mm_set_epi64x(int64_t(ramp.F(3)), int64_t(ramp.F(2)));
            const __m128i step = _mm_set1_epi64x(int64_t(ramp.step * 4));
            for (; j + 4 <= n; j += 4) {
                const __m128i g = Gains(f0, f1);
                constexpr int kLow = _MM_SHUFFLE(2, 2, 0, 0), kHigh = _MM_SHUFFLE(3, 3, 1, 1);
                const __m128i low = _mm_shufflehi_epi16(_mm_shufflelo_epi16(g, kLow), kLow);
                const __m128i high = _mm_shufflehi_epi16(_mm_shufflelo_epi16(g, kHigh), kHigh);
                if (!FadeEight(p + j * 2, low, high, selected))
                    FadeRunFrames(c, p, ramp, k0, j, j + 4);
                f0 = _mm_add_epi64(f0, step);
                f1 = _mm_add_epi64(f1, step);
            }
        } else {
            // Eight frames a step, two to each of f[0..3]; the 16-bit halves of the gains are
            // gathered by signed packs of their sign-extended values, which are exact.
            __m128i f[4];
            for (int i = 0; i < 4; ++i)
                f[i] = _mm_set_epi64x(int64_t(ramp.F(2 * i + 1)), int64_t(ramp.F(2 * i)));
            const __m128i step = _mm_set1_epi64x(int64_t(ramp.step * 8));
            for (; j + 8 <= n; j += 8) {
                const __m128i g0 = Gains(f[0], f[1]), g1 = Gains(f[2], f[3]);
                const __m128i low = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(g0, 16), 16),
                                                    _mm_srai_epi32(_mm_slli_epi32(g1, 16), 16));
                const __m128i high =
                    _mm_packs_epi32(_mm_srai_epi32(g0, 16), _mm_srai_epi32(g1, 16));
                if (!FadeEight(p + j, low, high, _mm_set1_epi16(-1)))
                    FadeRunFrames(c, p, ramp, k0, j, j + 8);
                for (__m128i& v : f)
                    v = _mm_add_epi64(v, step);
            }
        }
#endif
        FadeRunFrames(c, p, ramp, k0, j, n);
        st = last;
        st.Jump(1);
        done += n;
    }
}

void FadeBlockFast(FadeContext& c, int16_t* block, int32_t samples, int64_t firstSample) {
    const int64_t firstK = firstSample / c.mask.channels - c.firstFrame;
    if (!c.stepperStarted || firstK < c.stepper.k) {
        c.stepper.Start(c.span, c.from, c.delta);
        c.stepperStarted = true;
    }
    FadeStepper& st = c.stepper;
    auto fade = [&c, &st](int16_t& s, int64_t k) { FadeSampleFast(c, s, st.g, k); };
    const int channels = c.mask.channels;
    if (firstSample % channels == 0 && samples % channels == 0) {
        // Whole frames (the usual case).
        FadeFramesFast(c, block, samples / channels, firstK);
        return;
    }
    const int firstChannel = channels == 1 ? 0 : static_cast<int>(firstSample & 1);
    const int shift = channels - 1;
    int16_t* const base = block;
    ForSelected(c.mask, block, samples, firstSample, [&](int16_t& s, int) {
        const int64_t k = firstK + ((firstChannel + (&s - base)) >> shift);
        st.Advance(k);
        fade(s, k);
    });
}

void FadeBlock(int16_t* block, int32_t samples, int64_t firstSample, void* context) {
    FadeContext& c = *static_cast<FadeContext*>(context);
    if (FastFade(c)) {
        FadeBlockFast(c, block, samples, firstSample);
        return;
    }
    const int64_t firstK = firstSample / c.mask.channels - c.firstFrame;
    const int firstChannel = c.mask.channels == 1 ? 0 : static_cast<int>(firstSample & 1);
    int16_t* const base = block;
    ForSelected(c.mask, block, samples, firstSample, [&](int16_t& s, int) {
        // The frame of this sample, from its place in the block.
        const int64_t k = firstK + ((firstChannel + (&s - base)) >> (c.mask.channels - 1));
        s = static_cast<int16_t>(FadeOne(c, k, s));
    });
}

int64_t Magnitude(int64_t v) {
    return v < 0 ? -v : v;
}

} // namespace

ZK_API int WINAPI SampleModify(SoundFile* sf, int op, int frame, int frames, int channelSelect,
                               INT_PTR a, int b, ZmProgressCallback callback) {
    int32_t fault = 0;
    if (zk::Fault("modify-fail", &fault)) return fault;

    zk::Document* doc = zk::DocOf(sf);
    if (doc == nullptr) return -1;
    ModifyContext c{{}, op, a, b};
    if (!MakeMask(*sf, channelSelect, &c.mask) || !RangeInFile(*sf, frame, frames)) return -1;
    switch (op) {
    case kModifyScale:
        if (b == 0) return -1;
        break;
    case kModifyDistort:
        if (!zk::DistortionBlockValid(reinterpret_cast<const void*>(a))) return -1;
        break;
    case kModifyOffset:
    case kModifySilence:
    case kModifyNegate:
        break;
    default:
        return -1;
    }
    if (frames == 0) return 0;
    const int64_t first = static_cast<int64_t>(frame) * sf->channels;
    const int64_t count = static_cast<int64_t>(frames) * sf->channels;
    if ((op == kModifyScale || op == kModifyDistort) && count >= kTableThreshold) FillTable(&c);
    return zk::ForEachBlock(doc, first, count, ModifyBlock, &c, callback);
}

ZK_API int WINAPI SampleFade(SoundFile* sf, int frame, int frames, int fromLevel, int toLevel,
                             int channelSelect, int zero, ZmProgressCallback callback) {
    int32_t fault = 0;
    if (zk::Fault("fade-fail", &fault)) return fault;

    zk::Document* doc = zk::DocOf(sf);
    if (doc == nullptr) return -1;
    FadeContext c{};
    if (!MakeMask(*sf, channelSelect, &c.mask) || !RangeInFile(*sf, frame, frames)) return -1;
    if (frames == 0) return 0;
    c.firstFrame = frame;
    c.span = frames > 1 ? frames - 1 : 1;
    c.from = fromLevel;
    c.delta = frames > 1 ? static_cast<int64_t>(toLevel) - fromLevel : 0;
    // s * (from * span + delta * k) stays below 2^15 * 2 * max|level| * span.
    const int64_t maxLevel =
        Magnitude(fromLevel) > Magnitude(toLevel) ? Magnitude(fromLevel) : Magnitude(toLevel);
    c.exact = maxLevel * c.span < (int64_t{1} << 46);
    const int64_t first = static_cast<int64_t>(frame) * sf->channels;
    const int64_t count = static_cast<int64_t>(frames) * sf->channels;
    return zk::ForEachBlock(doc, first, count, FadeBlock, &c, callback);
}
