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
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "distort.h"
#include "document.h"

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
        return ClampSample(static_cast<int64_t>(s) + (channel == 0 ? static_cast<int32_t>(c.a) : c.b));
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
        ForSelected(c.mask, block, samples, firstSample, [&add](int16_t& s, int channel) {
            s = static_cast<int16_t>(ClampSample(static_cast<int64_t>(s) + add[channel]));
        });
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
// is exact. A sample of magnitude a then gives t = a * G + 2^31, which lies less than a < 2^16
// below a * level * 2^32 / d + 2^31; its upper half is FadeOne's quotient unless the lower half
// is within 2^16 of the next unit, and only then is the exact division done.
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
};

struct FadeContext {
    ChannelMask mask;
    int64_t firstFrame;   // frame index of the ramp's first frame
    int64_t span;         // n - 1, at least 1
    int64_t from;
    int64_t delta;        // to - from
    bool exact;           // the numerators fit 64 bits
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
    return ClampSample(r > 1e9L ? 1000000000LL : (r < -1e9L ? -1000000000LL : static_cast<int64_t>(r)));
}

bool FastFade(const FadeContext& c) {
    return c.exact && c.from >= 0 && c.from + c.delta >= 0 && c.from <= kFastLevelLimit &&
           c.from + c.delta <= kFastLevelLimit;
}

void FadeBlockFast(FadeContext& c, int16_t* block, int32_t samples, int64_t firstSample) {
    const int64_t firstK = firstSample / c.mask.channels - c.firstFrame;
    if (!c.stepperStarted || firstK < c.stepper.k) {
        c.stepper.Start(c.span, c.from, c.delta);
        c.stepperStarted = true;
    }
    FadeStepper& st = c.stepper;
    // Without a branch on the sign (audio changes sign at random, and every mispredicted
    // branch costs more than the arithmetic).
    auto fade = [&c, &st](int16_t& s, int64_t k) {
        const int32_t v = s;
        const int32_t sign = v >> 31; // 0 or -1
        const uint32_t a = static_cast<uint32_t>((v ^ sign) - sign);
        const uint64_t t = a * st.g + 0x80000000u;
        uint64_t q = t >> 32;
        if (static_cast<uint32_t>(t) >= 0xFFFF0000u) {
            const int64_t level = c.from * c.span + c.delta * k;
            q = static_cast<uint64_t>((int64_t(a) * level + st.half) / st.d);
        }
        const uint64_t limit = 32767u - static_cast<uint32_t>(sign); // 32768 for negative
        const int32_t m = static_cast<int32_t>(q < limit ? q : limit);
        s = static_cast<int16_t>((m ^ sign) - sign);
    };
    const int channels = c.mask.channels;
    if (firstSample % channels == 0 && samples % channels == 0) {
        // Whole frames (the usual case): one step of the gain per frame.
        const bool every = channels == 1 || (c.mask.left && c.mask.right);
        const int wanted = c.mask.left ? 0 : 1;
        int64_t k = firstK;
        for (int32_t i = 0; i < samples; i += channels, ++k) {
            st.Advance(k);
            if (every) {
                fade(block[i], k);
                if (channels == 2) fade(block[i + 1], k);
            } else {
                fade(block[i + wanted], k);
            }
        }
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

int64_t Magnitude(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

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
    const int64_t maxLevel = Magnitude(fromLevel) > Magnitude(toLevel) ? Magnitude(fromLevel)
                                                                       : Magnitude(toLevel);
    c.exact = maxLevel * c.span < (int64_t{1} << 46);
    const int64_t first = static_cast<int64_t>(frame) * sf->channels;
    const int64_t count = static_cast<int64_t>(frames) * sf->channels;
    return zk::ForEachBlock(doc, first, count, FadeBlock, &c, callback);
}
