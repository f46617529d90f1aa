// Convert to 8-Bit: the requantisers, the dither generator, the whole-file conversion and the
// command's question.
#include <gtest/gtest.h>

#include <vector>

#include "commands.h"
#include "convert8/convert8.h"
#include "test_doc.h"
#include "undo_progress.h"
#include "zelusr32_ext.h"

namespace {

class Convert8Test : public testing::Test {
  protected:
    void SetUp() override { ZuSetProgressDisplay(0); }

    static int32_t Convert(SoundFile* sf, uint32_t method, int32_t amplitude) {
        ProgressPrepare(nullptr, g_progress, 0, 0, 0);
        const int32_t r = RequantizeTo8Bit(sf, method, amplitude);
        ProgressUnprepare(g_progress);
        return r;
    }
};

bool LowBytesZero(const std::vector<int16_t>& s) {
    for (int16_t v : s)
        if (v & 0xFF) return false;
    return true;
}

} // namespace

TEST(Convert8Requantize, WorkedValues) {
    const int32_t round[][2] = {{32767, 32512},   {32512, 32512}, {32640, 32512}, {128, 256},
                                {127, 0},         {-1, 0},        {-128, 0},      {-129, -256},
                                {-32768, -32768}, {0, 0},         {383, 256},     {384, 512}};
    for (const auto& c : round)
        EXPECT_EQ(RequantizeRound(c[0]), c[1]) << c[0];
    const int32_t truncate[][2] = {{255, 0},   {-1, -256},       {32767, 32512},
                                   {256, 256}, {-32768, -32768}, {-257, -512}};
    for (const auto& c : truncate)
        EXPECT_EQ(RequantizeTruncate(c[0]), c[1]) << c[0];
}

TEST(Convert8Dither, AmplitudeFromHundredthsOfABit) {
    const uint32_t cases[][2] = {{1, 2},     {50, 128},  {75, 192},  {100, 256},
                                 {101, 263}, {150, 640}, {200, 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(DitherAmplitude(c[0]), int32_t(c[1])) << c[0];
}

TEST(Convert8Dither, GeneratorSequenceFromAKnownSeed) {
    g_ditherSeed = 1;
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int32_t e : expected)
        EXPECT_EQ(DitherRandom(32768), e);

    // Scaled draws stay below the amplitude; only the low 16 bits of the amplitude count.
    g_ditherSeed = 12345;
    for (int i = 0; i < 2000; ++i) {
        const int32_t r = DitherRandom(192);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 192);
    }
    g_ditherSeed = 1;
    EXPECT_EQ(DitherRandom(0x10000 + 32768), 41);
}

// With amplitude 2 the noise is -2, -1 or 0 (triangular: 1/4, 1/2, 1/4), which the rounding
// boundary at 128 makes visible.
TEST(Convert8Dither, TriangularNoiseFromMinusAToAMinusTwo) {
    g_ditherSeed = 777;
    struct Case {
        int32_t sample;
        double shareOfUpperStep; // share of results that land on 256
    };
    const Case cases[] = {{127, 0.0}, {128, 0.25}, {129, 0.75}, {130, 1.0}};
    for (const Case& c : cases) {
        int upper = 0;
        constexpr int kDraws = 8000;
        for (int i = 0; i < kDraws; ++i) {
            const int32_t v = RequantizeDither(c.sample, 2);
            ASSERT_TRUE(v == 0 || v == 256) << v;
            upper += v == 256;
        }
        EXPECT_NEAR(double(upper) / kDraws, c.shareOfUpperStep, 0.03) << c.sample;
    }
    // The wider noise of amplitude 4 spreads -4..2 in the proportions 1:2:3:4:3:2:1.
    int counts[7] = {};
    g_ditherSeed = 4242;
    constexpr int kPairs = 32000;
    for (int i = 0; i < kPairs; ++i) {
        const int32_t n = DitherRandom(4) + DitherRandom(4) - 4;
        ASSERT_GE(n, -4);
        ASSERT_LE(n, 2);
        ++counts[n + 4];
    }
    const int weights[7] = {1, 2, 3, 4, 3, 2, 1};
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR(counts[k] / double(kPairs), weights[k] / 16.0, 0.01) << k;
}

TEST(Convert8Dither, NearFullScaleClampsBeforeRounding) {
    g_ditherSeed = 99;
    for (int i = 0; i < 500; ++i) {
        const int32_t high = RequantizeDither(32767, 1024); // x up to 33789, clamped first
        ASSERT_TRUE(high >= 31744 && high <= 32512 && (high & 0xFF) == 0) << high;
        ASSERT_LE(RequantizeDither(32767, 2), 32512);
        ASSERT_EQ(RequantizeDither(-32768, 2), -32768);
    }
}

TEST(Convert8Validate, Clamps) {
    const uint32_t cases[][4] = {{0, 0, 0, 1},     {2, 1, 2, 1},     {3, 75, 2, 75},
                                 {7, 200, 2, 200}, {1, 201, 1, 200}, {0xFFFFFFFF, 500, 2, 200}};
    for (const auto& c : cases) {
        Convert8Params p{c[0], c[1]};
        EXPECT_EQ(ValidateConvert8Params(nullptr, &p), 1);
        EXPECT_EQ(p.method, c[2]);
        EXPECT_EQ(p.dither, c[3]);
    }
}

TEST(Convert8Presets, Rows) {
    EXPECT_EQ(g_convert8Presets[0].name, nullptr);
    const struct {
        const char* name;
        uint32_t method;
    } rows[] = {{"Truncate", 0}, {"Round", 1}, {"Dither (0.75 bits)", 2}};
    EXPECT_EQ(g_convert8Presets[0].values.method, 1u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g_convert8Presets[i].values.dither, 75u);
    for (int i = 1; i < 4; ++i) {
        EXPECT_STREQ(g_convert8Presets[i].name, rows[i - 1].name);
        EXPECT_EQ(g_convert8Presets[i].values.method, rows[i - 1].method);
    }
}

// The whole file is converted, whatever the selection: every low byte zero, 8 bits declared.
TEST_F(Convert8Test, WholeFileRegardlessOfSelection) {
    const auto in = Ramp(3000, 2, -32768, 37);
    for (uint32_t method : {kConvert8Truncate, kConvert8Round, kConvert8Dither}) {
        SCOPED_TRACE(method);
        TestDoc doc(2, in, 256);
        doc.Select(100, 200, 0);
        doc->updateFlags = 0;
        ASSERT_EQ(Convert(doc, method, 192), 0);
        EXPECT_EQ(doc->bitsPerSample, 8);
        EXPECT_EQ(doc->updateFlags, 7u);
        const auto out = doc.Samples();
        EXPECT_TRUE(LowBytesZero(out));
        if (method == kConvert8Round) {
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ(out[i], RequantizeRound(in[i])) << i;
        }
    }
}

// Two draws per sample in processing order: a stereo file draws left then right, four per
// frame, exactly as a mono file holding the same interleaved samples.
TEST_F(Convert8Test, FourDrawsPerStereoFrame) {
    const auto in = Sine(500, 2, 37.5, 20000);
    TestDoc stereo(2, in), mono(1, in);
    g_ditherSeed = 5;
    ASSERT_EQ(Convert(stereo, kConvert8Dither, 640), 0);
    const uint32_t after = g_ditherSeed;
    g_ditherSeed = 5;
    ASSERT_EQ(Convert(mono, kConvert8Dither, 640), 0);
    EXPECT_EQ(g_ditherSeed, after);
    EXPECT_TRUE(SamplesEqual(mono.Samples(), stereo.Samples()));

    g_ditherSeed = 5;
    for (int i = 0; i < 4 * 500; ++i)
        DitherRandom(640);
    EXPECT_EQ(g_ditherSeed, after);
}

TEST_F(Convert8Test, CancelLeavesTheFileSixteenBit) {
    const auto in = Ramp(4000, 1, 1, 5);
    TestDoc doc(1, in, 512); // 256 frames per progress step
    ScopedFaults faults("cancel-at=2");
    EXPECT_EQ(Convert(doc, kConvert8Truncate, 2), kResultCancelled);
    EXPECT_EQ(doc->bitsPerSample, 16);
    const auto out = doc.Samples();
    EXPECT_EQ(out[0], 0);           // converted before the cancel
    EXPECT_EQ(out[3999], in[3999]); // never reached
}

// The command asks before touching data outside the selection; anything but Yes gives -1 and
// leaves the file alone. With the whole file selected there is no question.
TEST_F(Convert8Test, WholeFileQuestion) {
    struct Case {
        int channels;
        int32_t first, last;
        int channelSelect;
        int answer;
        int expected;
    };
    const Case cases[] = {
        {1, 0, 999, 0, IDNO, 0},  // whole mono file: no question, converted
        {2, 0, 999, 2, IDNO, 0},  // whole stereo file, both channels
        {2, 0, 999, 0, IDNO, -1}, // one channel of a stereo file
        {1, 1, 999, 0, IDNO, -1}, // part of the length
        {1, 1, 999, 0, IDCANCEL, -1},
        {2, 10, 20, 1, IDYES, 0}, // Yes converts both channels of the whole file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " " << c.first << ".." << c.last);
        const auto in = Ramp(1000, c.channels, 1000, 3);
        TestDoc doc(c.channels, in);
        doc.Select(c.first, c.last, c.channelSelect);
        ScopedOption quiet("quiet", 1);
        ScopedOption answer("answer", c.answer);
        EXPECT_EQ(ConvertTo8BitProc(doc), c.expected);
        const auto out = doc.Samples();
        if (c.expected == 0) {
            EXPECT_EQ(doc->bitsPerSample, 8);
            EXPECT_TRUE(LowBytesZero(out));
        } else {
            EXPECT_EQ(doc->bitsPerSample, 16);
            EXPECT_TRUE(SamplesEqual(in, out));
        }
    }
}
