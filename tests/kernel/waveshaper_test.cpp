// The kernel's distortion waveshaper: its two curves, the output mix, and what the presets make
// of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "distort.h"
#include "distortion/distortion.h"
#include "test_doc.h"
#include "zelkrn32.h"

namespace {

using zk::DistortionBlock;
using zk::DistortMagnitude;
using zk::DistortSample;

// A preset row converted the way the command converts it.
DistortionBlock Converted(int row) {
    DistortionParams p = g_distortionPresets[row].values;
    ConvertDistortionLevels(&p);
    return DistortionBlock{p.threshold, p.curvature, p.dryOut, p.distortedOut, p.hardClip};
}

int RowNamed(const char* name) {
    for (int i = 1; i < kDistortionPresetCount; ++i)
        if (std::strcmp(g_distortionPresets[i].name, name) == 0) return i;
    ADD_FAILURE() << name;
    return 0;
}

} // namespace

TEST(Waveshaper, HardClipCurve) {
    struct Case {
        int32_t threshold, clamp;
        double a, expected;
    };
    const Case cases[] = {
        {100, 100, 0.05, 0.05}, {100, 100, 0.1, 0.1},      {100, 100, 0.5, 0.1}, // plain clip
        {100, 1000, 0.2, 1.0},  {100, 1000, 0.099, 0.099},                       // slab to the top
        {100, 0, 0.09, 0.09},   {100, 0, 0.11, 0.0},                             // loud parts gone
        {0, 500, 0.0, 0.0},     {0, 500, 0.001, 0.5},
    };
    for (const Case& c : cases) {
        const DistortionBlock b{c.threshold, c.clamp, 0, 1000, 1};
        EXPECT_DOUBLE_EQ(DistortMagnitude(b, c.a), c.expected)
            << c.threshold << " " << c.clamp << " " << c.a;
    }
}

TEST(Waveshaper, CurvatureCurve) {
    const double t = 0.5;
    // Curvature 0: a hard clip at the threshold; 1: t * tanh(a / t); in between linear up to
    // the knee t * (1 - c), then bending towards t.
    const DistortionBlock hard{500, 0, 0, 1000, 0};
    const DistortionBlock round{500, 1000, 0, 1000, 0};
    const DistortionBlock half{500, 500, 0, 1000, 0};
    for (double a : {0.0, 0.1, 0.3, 0.5, 0.7, 1.0}) {
        EXPECT_DOUBLE_EQ(DistortMagnitude(hard, a), std::min(a, t)) << a;
        EXPECT_NEAR(DistortMagnitude(round, a), t * std::tanh(a / t), 1e-12) << a;
    }
    EXPECT_DOUBLE_EQ(DistortMagnitude(half, 0.2), 0.2);
    EXPECT_DOUBLE_EQ(DistortMagnitude(half, 0.25), 0.25);
    EXPECT_NEAR(DistortMagnitude(half, 1.0), 0.25 + 0.25 * std::tanh(3.0), 1e-12);

    // Over a fine sweep every curvature rises monotonically, stays under the threshold and has
    // no corner: neighbouring slopes differ little.
    for (int32_t c : {0, 100, 500, 900, 1000}) {
        const DistortionBlock b{500, c, 0, 1000, 0};
        double previous = 0, previousSlope = 1;
        const double step = 1.0 / 4096;
        for (double a = step; a <= 1.0; a += step) {
            const double v = DistortMagnitude(b, a);
            ASSERT_GE(v, previous) << c << " " << a;
            ASSERT_LT(v, t + 1e-12) << c << " " << a;
            const double slope = (v - previous) / step;
            if (c > 0) {
                ASSERT_NEAR(slope, previousSlope, 0.05) << c << " " << a;
            }
            previous = v;
            previousSlope = slope;
        }
    }
}

TEST(Waveshaper, OutputMixSymmetryAndClamp) {
    // Threshold 0.2, curvature 0.5 (the knee at 0.1), dry 0.5, distorted 2.0: below the knee
    // 2.5 x; above it 0.5 x + 2 * 32768 * (0.1 + 0.1 * tanh((a - 0.1) / 0.1)), worked out by
    // hand from the curve (values away from a whole number, so the truncation is certain).
    const DistortionBlock b{200, 500, 500, 2000, 0};
    const struct {
        int32_t x, expected;
    } cases[] = {
        {1, 2},         // 2.5
        {101, 252},     // 252.5
        {3001, 7502},   // 7502.5
        {6553, 14820},  // 14820.78
        {10000, 17894}, // 17894.26
        {20000, 23106}, // 23106.72
        {32767, 29490}, // 29490.70
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DistortSample(&b, c.x), c.expected) << c.x;
        EXPECT_EQ(DistortSample(&b, -c.x), -c.expected) << c.x;
    }
    EXPECT_EQ(DistortSample(&b, 0), 0);
    const DistortionBlock loud{1000, 1000, 1000, 100000, 1}; // +40 dB on the distorted path
    EXPECT_EQ(DistortSample(&loud, 20000), 32767);
    EXPECT_EQ(DistortSample(&loud, -20000), -32768);
    EXPECT_EQ(DistortSample(&loud, -32768), -32768);
}

TEST(Waveshaper, BlockValidity) {
    EXPECT_FALSE(zk::DistortionBlockValid(nullptr));
    for (int row = 0; row < kDistortionPresetCount; ++row) {
        const DistortionBlock b = Converted(row);
        EXPECT_TRUE(zk::DistortionBlockValid(&b)) << row;
        const DistortionParams& raw = g_distortionPresets[row].values;
        EXPECT_FALSE(zk::DistortionBlockValid(&raw)) << "unconverted row " << row;
    }
    const DistortionBlock badFlag{10, 10, 10, 10, 2};
    EXPECT_FALSE(zk::DistortionBlockValid(&badFlag));
}

// What the named presets do to a full-range ramp of input values.
TEST(Waveshaper, PresetsSoundLikeTheirNames) {
    const double full = 32768.0;
    {
        // "50 % limiter": nothing reaches half of full scale; untouched up to a quarter.
        const DistortionBlock b = Converted(RowNamed("50 % limiter"));
        for (int32_t x = -32768; x <= 32767; x += 7) {
            const int32_t y = DistortSample(&b, x);
            ASSERT_LT(std::abs(y), 0.501 * full) << x;
            if (std::abs(x) <= 0.25 * full) {
                ASSERT_NEAR(y, x, 1) << x;
            }
        }
        EXPECT_GT(DistortSample(&b, 32767), 0.49 * full);
    }
    {
        // "Hard clip": a flat top at the threshold (-26 dB) times the gain (+14 dB).
        const DistortionBlock b = Converted(RowNamed("Hard clip"));
        const double top = b.curvature / 1000.0 * b.distortedOut / 1000.0 * full;
        EXPECT_EQ(DistortSample(&b, 30000), static_cast<int32_t>(top));
        EXPECT_EQ(DistortSample(&b, 5000), DistortSample(&b, 30000));
        EXPECT_EQ(DistortSample(&b, 1000), static_cast<int32_t>(1000 * b.distortedOut / 1000.0));
    }
    {
        // "Soft clip": the same ceiling approached without a corner, below the hard clip's.
        const DistortionBlock soft = Converted(RowNamed("Soft clip"));
        const DistortionBlock hard = Converted(RowNamed("Hard clip"));
        const double ceiling = soft.threshold / 1000.0 * soft.distortedOut / 1000.0 * full;
        int32_t previous = DistortSample(&soft, 0);
        for (int32_t x = 1; x <= 32767; x += 3) {
            const int32_t y = DistortSample(&soft, x);
            ASSERT_GE(y, previous) << x;
            ASSERT_LT(y, ceiling) << x;
            previous = y;
        }
        EXPECT_GT(DistortSample(&soft, 32767), 0.95 * ceiling);
        EXPECT_LT(DistortSample(&soft, 1600), DistortSample(&hard, 1600));
    }
    {
        // "Grunge": everything above -31 dB becomes a slab at -10 dB: a square wave.
        const DistortionBlock b = Converted(RowNamed("Grunge"));
        const int32_t slab = static_cast<int32_t>(b.distortedOut / 1000.0 * full);
        for (int32_t x : {2000, 10000, 32767}) {
            EXPECT_EQ(DistortSample(&b, x), slab);
            EXPECT_EQ(DistortSample(&b, -x), -slab);
        }
    }
    {
        // "Fuzz": loud parts keep only the dry signal; the slices around the zero crossings
        // are boosted, a buzz of narrow pulses riding on it.
        const DistortionBlock b = Converted(RowNamed("Fuzz"));
        const double dry = b.dryOut / 1000.0;
        EXPECT_EQ(DistortSample(&b, 20000), static_cast<int32_t>(dry * 20000));
        EXPECT_GT(DistortSample(&b, 500), static_cast<int32_t>(4 * 500));
    }
}

// Through the host operation: frames and channels outside the selection stay, an unconverted
// block is refused.
TEST(Waveshaper, ThroughSampleModify) {
    const auto in = Ramp(200, 2, -30000, 300);
    TestDoc doc(2, in, 64);
    const DistortionBlock b = Converted(0);
    ASSERT_EQ(SampleModify(doc, 9, 50, 100, 1, reinterpret_cast<INT_PTR>(&b), 0, nullptr), 0);
    const auto out = doc.Samples();
    for (int32_t f = 0; f < 200; ++f) {
        ASSERT_EQ(out[2 * f], in[2 * f]) << f;
        const int16_t right = in[2 * f + 1];
        ASSERT_EQ(out[2 * f + 1], f >= 50 && f < 150 ? DistortSample(&b, right) : right) << f;
    }
    DistortionParams raw = g_distortionPresets[0].values;
    EXPECT_NE(SampleModify(doc, 9, 0, 200, 2, reinterpret_cast<INT_PTR>(&raw), 0, nullptr), 0);
    EXPECT_TRUE(SamplesEqual(out, doc.Samples()));
}
