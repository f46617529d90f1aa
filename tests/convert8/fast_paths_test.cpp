// The whole-file requantisation against the sample-by-sample functions, for every 16-bit
// value, each method and several dither amplitudes, in mono and stereo and with cache blocks
// of several sizes (so runs inside the window and samples outside it both occur).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "commands.h"
#include "convert8/convert8.h"
#include "test_doc.h"
#include "undo_progress.h"
#include "zelusr32_ext.h"

namespace {

// Every value from -32768 up, then every value again in a scrambled order.
std::vector<int16_t> AllValues() {
    std::vector<int16_t> v;
    for (uint32_t i = 0; i < 65536; ++i)
        v.push_back(static_cast<int16_t>(i - 32768));
    for (uint32_t i = 0; i < 65536; ++i)
        v.push_back(static_cast<int16_t>(static_cast<uint16_t>(i * 40503u + 12345u)));
    return v;
}

struct Method {
    const char* name;
    uint32_t method;
    uint32_t dither; // hundredths of a bit
};

const Method kMethods[] = {
    {"truncate", kConvert8Truncate, 75},     {"round", kConvert8Round, 75},
    {"dither 0.01 bit", kConvert8Dither, 1}, {"dither 0.75 bit", kConvert8Dither, 75},
    {"dither 2 bits", kConvert8Dither, 200},
};

// Rounding as plainly written: the nearest step, ties upwards, the top step kept.
int32_t PlainRound(int32_t sample) {
    const int32_t low = sample & 0xFF;
    int32_t step = sample >> 8;
    if (low >= 128 && step != 127) ++step;
    return step * 256;
}

TEST(Convert8Round, EveryValueMatchesThePlainRule) {
    for (int32_t s = -32768; s <= 32767; ++s)
        ASSERT_EQ(PlainRound(s), RequantizeRound(s)) << s;
}

class Convert8FastPaths : public ::testing::Test {
  protected:
    void SetUp() override { ZuSetProgressDisplay(0); }
};

TEST_F(Convert8FastPaths, WholeFileMatchesSampleBySample) {
    const std::vector<int16_t> input = AllValues();
    for (const Method& m : kMethods) {
        const int32_t amplitude = DitherAmplitude(m.dither);
        g_ditherSeed = 0x1234567u;
        std::vector<int16_t> expected;
        for (const int16_t s : input) {
            const int32_t q = m.method == kConvert8Truncate ? RequantizeTruncate(s)
                              : m.method == kConvert8Round  ? RequantizeRound(s)
                                                            : RequantizeDither(s, amplitude);
            expected.push_back(static_cast<int16_t>(q));
        }
        for (const int channels : {1, 2}) {
            for (const uint32_t blockSize : {0u, 4096u, 1000u}) {
                SCOPED_TRACE(::testing::Message()
                             << m.name << ", " << channels << " channel(s), block " << blockSize);
                TestDoc doc(channels, input, blockSize);
                g_ditherSeed = 0x1234567u;
                ProgressPrepare(nullptr, g_progress, 0, 0, 0);
                const int32_t r = RequantizeTo8Bit(doc, m.method, amplitude);
                ProgressUnprepare(g_progress);
                ASSERT_EQ(kResultOk, r);
                EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
            }
        }
    }
}

} // namespace
