// The Smooth/Enhance filter.
//
// One pole per channel: y = y * c + x * w with w = 1 - a and a = e^(-6.2831853 * fc), fc being a
// fraction of the sample rate. Smoothing puts the pole at +a (a low-pass with unity gain at
// 0 Hz); enhancing puts it at -a, which rises towards half the sample rate, and scales the
// output by g so that the gain there is g while the gain at 0 Hz, (1 - a) / (1 + a) * g, stays
// near unity. The state is never clamped or scaled, so a clipped output sample does not disturb
// the next one.
//
// Border blend: over the first 16 frames of the selection the output fades from the dry sample
// to the filter output (1/16 per frame, the first frame unchanged), and over the last 16 frames
// back to the dry sample, so the filtered range joins its surroundings without a step. Where the
// two ramps overlap (selections under 32 frames) the start ramp wins.
#include <algorithm>
#include <cmath>

#include "smooth.h"
#include "undo_progress.h"

namespace {

// The factor is the one the filter has always used, with eight significant digits.
constexpr double kMinusTwoPi = -6.2831853;

constexpr SmoothFilterRow kFilterTable[] = {
    {-5, 0.008, 0.0}, {-4, 0.02, 0.0}, {-3, 0.06, 0.0}, {-2, 0.15, 0.0}, {-1, 0.25, 0.0},
    {1, 0.2, 1.78},   {2, 0.15, 2.5},  {3, 0.1, 3.1},   {4, 0.08, 4.0},  {5, 0.05, 5.6},
};

constexpr int32_t kBlendFrames = 16;

struct ChannelState {
    int32_t channel;
    double y;
    int32_t x;   // the sample of the current frame
    int32_t out; // its blended output
};

} // namespace

bool SmoothCoefficientsFor(int32_t operation, SmoothCoefficients* out) {
    for (const SmoothFilterRow& row : kFilterTable) {
        if (row.operation != operation) continue;
        const double a = std::exp(kMinusTwoPi * row.cutoff);
        out->pole = a;
        out->weight = 1.0 - a;
        if (operation < 0) {
            out->feedback = a;
            out->gain = 1.0;
        } else {
            out->feedback = -a;
            out->gain = row.gain;
        }
        return true;
    }
    return false;
}

int32_t SmoothEnhanceFilter(SoundFile* sf, const SmoothParams* params) {
    SmoothCoefficients k;
    if (!SmoothCoefficientsFor(params->operation, &k)) return 0;
    const bool enhancing = params->operation > 0;

    ChannelState states[2];
    int32_t channelCount = 0;
    if (sf->channelSelect == 2) {
        states[channelCount++].channel = 0;
        states[channelCount++].channel = 1;
    } else {
        states[channelCount++].channel = sf->channelSelect;
    }

    const int32_t first = sf->selStart;
    const int32_t last = sf->selEnd;
    const int32_t before = first > 0 ? first - 1 : first;
    for (int32_t n = 0; n < channelCount; ++n)
        states[n].y = ReadSampleFast(sf, before, states[n].channel);
    if (last < first) return 0;

    // Between the blends, runs of frames inside the cache window are filtered there directly
    // (the same arithmetic, sample for sample); the blends and a frame outside the window go
    // sample by sample through the host, which moves the window.
    const int32_t stride = sf->channels == 1 ? 1 : 2;
    const int32_t lastChannel = stride - 1;
    // One step of the pole on the channel's next sample: the filter's output before the blend.
    const auto wetOf = [&k, enhancing](ChannelState& s, int32_t x) {
        s.x = x;
        s.y = s.y * k.feedback + s.x * k.weight;
        const double v = enhancing ? s.y * k.gain : s.y;
        return static_cast<int32_t>(v);
    };
    uint32_t counted = 0;
    for (int32_t i = first; i <= last;) {
        int32_t run = 0;
        if (i >= first + kBlendFrames && i <= last - kBlendFrames) {
            const int64_t limit = std::min<int64_t>(int64_t{last} - kBlendFrames - i + 1,
                                                    int64_t{sf->blockSize} - counted);
            run = FramesInWindow(sf, i, 0, lastChannel, static_cast<int32_t>(limit));
        }
        if (run > 0) {
            int16_t* frame = reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(sf->cacheData) +
                                                        (SampleBytePos(sf, i, 0) - sf->cacheFirst));
            for (int32_t f = 0; f < run; ++f, frame += stride) {
                for (int32_t n = 0; n < channelCount; ++n) {
                    ChannelState& s = states[n];
                    s.out = ClampSample(wetOf(s, frame[stride == 1 ? 0 : s.channel]));
                }
                for (int32_t n = 0; n < channelCount; ++n)
                    frame[stride == 1 ? 0 : states[n].channel] =
                        static_cast<int16_t>(states[n].out);
            }
            sf->cacheDirty = 1;
            i += run;
            counted += static_cast<uint32_t>(run);
        } else {
            for (int32_t n = 0; n < channelCount; ++n) {
                ChannelState& s = states[n];
                const int64_t wet = wetOf(s, ReadSampleFast(sf, i, s.channel));
                const int64_t dry = s.x;
                int64_t out;
                if (i < first + kBlendFrames) {
                    const int64_t d = i - first;
                    out = (wet * d) / kBlendFrames + (dry * (kBlendFrames - d)) / kBlendFrames;
                } else if (i > last - kBlendFrames) {
                    const int64_t e = i - last + kBlendFrames;
                    out = (dry * e) / kBlendFrames + (wet * (kBlendFrames - e)) / kBlendFrames;
                } else {
                    out = wet;
                }
                s.out = ClampSample(out);
            }
            for (int32_t n = 0; n < channelCount; ++n)
                WriteSampleFast(sf, i, states[n].channel, static_cast<int16_t>(states[n].out));
            ++i;
            ++counted;
        }
        if (counted == sf->blockSize) {
            counted = 0;
            if (ProgressUpdateEx(g_progress, 0, g_progress->position + 1, 1) == 0) return 0;
        }
    }
    return 0;
}
