// The Smooth/Enhance filter on documents of the real kernel: its coefficients, the border blend,
// the channel states, and its frequency response.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "smooth/smooth.h"
#include "test_doc.h"
#include "undo_progress.h"
#include "zelusr32_ext.h"

namespace {

void Filter(SoundFile* sf, int32_t operation) {
    ZuSetProgressDisplay(0);
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    ProgressInitEx(nullptr, g_progress, "Smooth/Enhance", 1);
    const SmoothParams params{operation};
    EXPECT_EQ(SmoothEnhanceFilter(sf, &params), 0);
    ProgressEnd(g_progress);
    ProgressUnprepare(g_progress);
}

double Pole(int32_t operation) {
    SmoothCoefficients k{};
    EXPECT_TRUE(SmoothCoefficientsFor(operation, &k));
    return k.pole;
}

// An impulse of 16000 at frame `at`, silence elsewhere.
std::vector<int16_t> Impulse(int32_t frames, int32_t at) {
    std::vector<int16_t> s(frames, 0);
    s[at] = 16000;
    return s;
}

// The wet value right at an impulse of 16000 (the state was 0 before it).
int32_t WetAtImpulse(int32_t operation) {
    SmoothCoefficients k{};
    SmoothCoefficientsFor(operation, &k);
    return static_cast<int32_t>(16000 * k.weight * k.gain);
}

} // namespace

TEST(SmoothCoefficients, TableToSixPlaces) {
    struct Case {
        int32_t operation;
        double pole;
        double gain;
    };
    const Case cases[] = {
        {-5, 0.950977, 1.0}, {-4, 0.881911, 1.0}, {-3, 0.685922, 1.0}, {-2, 0.389661, 1.0},
        {-1, 0.207880, 1.0}, {1, 0.284610, 1.78}, {2, 0.389661, 2.5},  {3, 0.533488, 3.1},
        {4, 0.604923, 4.0},  {5, 0.730403, 5.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        SmoothCoefficients k{};
        ASSERT_TRUE(SmoothCoefficientsFor(c.operation, &k));
        EXPECT_NEAR(k.pole, c.pole, 5e-7);
        EXPECT_DOUBLE_EQ(k.weight, 1.0 - k.pole);
        EXPECT_DOUBLE_EQ(k.feedback, c.operation < 0 ? k.pole : -k.pole);
        EXPECT_DOUBLE_EQ(k.gain, c.gain);
    }
    // The factor is -6.2831853, not full-precision 2 pi: the difference shows at fc = 0.25.
    EXPECT_DOUBLE_EQ(Pole(-1), std::exp(-6.2831853 * 0.25));
    SmoothCoefficients k{};
    for (int32_t op : {0, 6, -6, 100})
        EXPECT_FALSE(SmoothCoefficientsFor(op, &k)) << op;
}

TEST(SmoothValidate, ClampsOperation) {
    const int32_t cases[][2] = {{-6, -5}, {-5, -5}, {0, 0}, {5, 5}, {6, 5}, {-100000, -5}};
    for (const auto& c : cases) {
        SmoothParams p{c[0]};
        EXPECT_EQ(ValidateSmoothParams(nullptr, &p), 1);
        EXPECT_EQ(p.operation, c[1]) << c[0];
    }
}

TEST(SmoothPresets, Rows) {
    EXPECT_EQ(g_smoothPresets[0].name, nullptr);
    EXPECT_EQ(g_smoothPresets[0].values.operation, 0);
    EXPECT_STREQ(g_smoothPresets[1].name, "Boost high frequencies");
    EXPECT_EQ(g_smoothPresets[1].values.operation, 3);
}

// Start ramp: an impulse d frames into the selection comes out as wet * d / 16 + x * (16 - d)
// / 16, so the first frame is unchanged and frame 16 carries the whole filter output.
TEST(SmoothBlend, StartRamp) {
    for (int32_t op : {-1, 4}) {
        const int32_t wet = WetAtImpulse(op);
        for (int32_t d : {0, 1, 8, 15, 16}) {
            SCOPED_TRACE(testing::Message() << "op " << op << " d " << d);
            TestDoc doc(1, Impulse(200, 50 + d));
            doc.Select(50, 149, 0);
            Filter(doc, op);
            const int32_t expected = d >= 16 ? wet : (wet * d) / 16 + (16000 * (16 - d)) / 16;
            EXPECT_EQ(doc.At(50 + d), expected);
            EXPECT_EQ(doc.At(49 + d), 0); // nothing reaches back before the impulse
        }
    }
}

// End ramp: e = i - selEnd + 16 runs from 1 to 16; out = x * e / 16 + wet * (16 - e) / 16, so
// the last frame is unchanged.
TEST(SmoothBlend, EndRamp) {
    const int32_t op = -2;
    const int32_t wet = WetAtImpulse(op);
    for (int32_t e : {1, 8, 15, 16}) {
        SCOPED_TRACE(e);
        const int32_t last = 149;
        TestDoc doc(1, Impulse(200, last - 16 + e));
        doc.Select(50, last, 0);
        Filter(doc, op);
        EXPECT_EQ(doc.At(last - 16 + e), (16000 * e) / 16 + (wet * (16 - e)) / 16);
    }
}

// Under 32 frames the ramps overlap and the start rule wins: in a 20-frame selection frame 10
// takes the start rule, frames 16 to 19 the end rule.
TEST(SmoothBlend, ShortSelectionStartRuleWins) {
    const int32_t op = -1;
    const int32_t wet = WetAtImpulse(op);
    {
        TestDoc doc(1, Impulse(40, 10));
        doc.Select(0, 19, 0);
        Filter(doc, op);
        EXPECT_EQ(doc.At(10), (wet * 10) / 16 + (16000 * 6) / 16);
    }
    {
        TestDoc doc(1, Impulse(40, 17));
        doc.Select(0, 19, 0);
        Filter(doc, op);
        EXPECT_EQ(doc.At(17), (16000 * 14) / 16 + (wet * 2) / 16);
    }
}

TEST(SmoothBlend, OneFrameAndBordersUnchanged) {
    const std::vector<int16_t> noise = Ramp(300, 1, -20000, 997);
    {
        TestDoc doc(1, noise);
        doc.Select(100, 100, 0);
        Filter(doc, 5);
        EXPECT_TRUE(SamplesEqual(noise, doc.Samples()));
    }
    {
        TestDoc doc(1, noise);
        doc.Select(100, 116, 0); // 17 frames: both borders come back unchanged
        Filter(doc, -3);
        const auto out = doc.Samples();
        EXPECT_EQ(out[100], noise[100]);
        EXPECT_EQ(out[116], noise[116]);
        EXPECT_NE(out[108], noise[108]);
    }
}

// The state starts from the sample before the selection (or the first one at frame 0), so a
// smoothed constant signal stays within a step of itself from the first frame on.
TEST(SmoothState, StartsFromTheSampleBefore) {
    std::vector<int16_t> s(200, 8000);
    for (int32_t i = 0; i < 100; ++i)
        s[i] = -8000;
    {
        TestDoc doc(1, s);
        doc.Select(100, 199, 0); // state -8000: the step is smoothed over
        Filter(doc, -5);
        const double a = Pole(-5);
        const double y = 8000.0 - 16000.0 * std::pow(a, 17); // 17 steps from -8000
        EXPECT_NEAR(doc.At(116), y, 1.0);
    }
    {
        TestDoc doc(1, s);
        doc.Select(0, 99, 0); // state from frame 0 itself: nothing to smooth
        Filter(doc, -5);
        for (int32_t i = 0; i < 100; ++i)
            ASSERT_NEAR(doc.At(i), -8000, 1) << i;
    }
}

TEST(SmoothChannels, IndependentStatesAndSelectedChannelOnly) {
    const auto left = Impulse(120, 40);
    std::vector<int16_t> right(120);
    for (int32_t i = 0; i < 120; ++i)
        right[i] = static_cast<int16_t>((i % 7) * 3000 - 9000);
    std::vector<int16_t> stereo(240);
    for (int32_t i = 0; i < 120; ++i) {
        stereo[2 * i] = left[i];
        stereo[2 * i + 1] = right[i];
    }
    TestDoc monoLeft(1, left), monoRight(1, right);
    monoLeft.Select(10, 109, 0);
    monoRight.Select(10, 109, 0);
    Filter(monoLeft, 2);
    Filter(monoRight, 2);

    {
        TestDoc doc(2, stereo, 64); // a small cache window: most samples go through the host
        doc.Select(10, 109, 2);
        Filter(doc, 2);
        EXPECT_TRUE(SamplesEqual(monoLeft.Samples(), doc.Channel(0)));
        EXPECT_TRUE(SamplesEqual(monoRight.Samples(), doc.Channel(1)));
    }
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        TestDoc doc(2, stereo);
        doc.Select(10, 109, channel);
        Filter(doc, 2);
        const TestDoc& mono = channel == 0 ? monoLeft : monoRight;
        EXPECT_TRUE(SamplesEqual(mono.Samples(), doc.Channel(channel)));
        EXPECT_TRUE(SamplesEqual(channel == 0 ? right : left, doc.Channel(1 - channel)));
    }
}

TEST(SmoothFilter, OperationZeroAndEmptySelectionChangeNothing) {
    const auto s = Ramp(100, 2, -3000, 311);
    for (auto [op, first, last] : {std::tuple{0, 0, 99}, std::tuple{3, 50, 49}}) {
        TestDoc doc(2, s);
        doc.Select(first, last, 2);
        Filter(doc, op);
        EXPECT_TRUE(SamplesEqual(s, doc.Samples())) << op;
    }
}

TEST(SmoothFilter, ClampsAtFullScale) {
    std::vector<int16_t> s(400);
    for (int32_t i = 0; i < 400; ++i)
        s[i] = i % 2 ? -30000 : 30000;
    TestDoc doc(1, s);
    doc.Select(0, 399, 0);
    Filter(doc, 5);
    EXPECT_EQ(doc.At(200), 32767);
    EXPECT_EQ(doc.At(201), -32768);
}

// Steady-state gain measured on sines and on the two end points (a constant and the
// alternating signal at half the sample rate), against the one-pole's gains: smoothing 1 at 0 Hz
// and (1 - a) / (1 + a) at half the rate; enhancing (1 - a) / (1 + a) * g and g.
TEST(SmoothResponse, GainsAtZeroAndHalfTheRate) {
    constexpr int32_t kFrames = 3000;
    constexpr int32_t kAmplitude = 5000;
    auto measure = [](int32_t op, const std::vector<int16_t>& in) {
        TestDoc doc(1, in);
        doc.Select(0, kFrames - 1, 0);
        Filter(doc, op);
        const auto out = doc.Samples();
        double sumIn = 0, sumOut = 0;
        for (int32_t i = 1000; i < 2000; ++i) {
            sumIn += std::fabs(in[i]);
            sumOut += std::fabs(out[i]);
        }
        return sumOut / sumIn;
    };
    const std::vector<int16_t> dc(kFrames, kAmplitude);
    std::vector<int16_t> nyquist(kFrames);
    for (int32_t i = 0; i < kFrames; ++i)
        nyquist[i] = i % 2 ? -kAmplitude : kAmplitude;

    const double enhanceDc[] = {0.99, 1.10, 0.94, 0.98, 0.87};
    for (int32_t op = -5; op <= 5; ++op) {
        if (op == 0) continue;
        SCOPED_TRACE(op);
        SmoothCoefficients k{};
        ASSERT_TRUE(SmoothCoefficientsFor(op, &k));
        const double a = k.pole;
        const double dcGain = op < 0 ? 1.0 : (1 - a) / (1 + a) * k.gain;
        const double halfGain = op < 0 ? (1 - a) / (1 + a) : k.gain;
        // Truncation toward zero costs under one step per sample.
        EXPECT_NEAR(measure(op, dc), dcGain, 1.0 / kAmplitude);
        EXPECT_NEAR(measure(op, nyquist), halfGain, 1.0 / (kAmplitude * halfGain) + 1e-3);
        if (op > 0) {
            EXPECT_NEAR(dcGain, enhanceDc[op - 1], 0.006);
        }

        // In between the gain moves monotonically: down for smoothing, up for enhancing.
        double previous = measure(op, dc);
        for (double period : {40.0, 10.0, 4.0, 2.5}) {
            const double g = measure(op, Sine(kFrames, 1, period, kAmplitude));
            if (op < 0)
                EXPECT_LT(g, previous + 1e-3) << period;
            else
                EXPECT_GT(g, previous - 1e-3) << period;
            previous = g;
        }
    }
}
