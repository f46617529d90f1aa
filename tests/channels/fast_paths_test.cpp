// The kernel's mixes against the plain 64-bit formula (weighted sum, divided by 10000 with
// halves away from zero, clamped) for every 16-bit sample value, with weights on both sides of
// the point where the sums stop fitting 32 bits.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "test_doc.h"
#include "zelkrn32.h"

namespace {

int16_t Plain(int64_t sum) {
    const int64_t q = sum >= 0 ? (sum + 5000) / 10000 : -((-sum + 5000) / 10000);
    return static_cast<int16_t>(q < -32768 ? -32768 : (q > 32767 ? 32767 : q));
}

int WINAPI GoOn(int, int) {
    return 1;
}

// Left: every value from -32768 up; right: every value again in a scrambled order, so each
// left value meets a different right one.
int16_t Sweep(int32_t frame, int channel) {
    const uint32_t v = channel == 0 ? static_cast<uint32_t>(frame)
                                    : (static_cast<uint32_t>(frame) * 40503u + 12345u);
    return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFFu) - 32768);
}

constexpr int32_t kFrames = 65536;

struct Weights {
    const char* name;
    int ll, lr, rl, rr;
};

const Weights kWeights[] = {
    {"swap", 0, 10000, 10000, 0},
    {"odd weights and inversions", 3, -7, -9999, 5001},
    {"largest 32-bit sums", 32767, 32768, -32768, -32767},
    {"just past the 32-bit sums", 32768, 32768, -32768, -32768},
    {"far past", 70000, -3, 12345, -99999},
    {"extreme weights", INT32_MAX / 65536, INT32_MIN / 65536, 1, -1},
};

TEST(KernelMixFastPaths, StereoToStereoMatchesThePlainFormula) {
    for (const Weights& w : kWeights) {
        SCOPED_TRACE(w.name);
        TestDoc doc(2, kFrames, Sweep);
        doc.Select(0, kFrames - 1);
        ASSERT_EQ(0, ZmStereoToStereoMix(doc, w.ll, w.lr, w.rl, w.rr, GoOn));
        std::vector<int16_t> expected;
        for (int32_t f = 0; f < kFrames; ++f) {
            const int64_t l = Sweep(f, 0), r = Sweep(f, 1);
            expected.push_back(Plain(l * w.ll + r * w.lr));
            expected.push_back(Plain(l * w.rl + r * w.rr));
        }
        EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
    }
}

TEST(KernelMixFastPaths, ConversionsMatchThePlainFormula) {
    for (const Weights& w : kWeights) {
        SCOPED_TRACE(w.name);
        {
            TestDoc doc(2, kFrames, Sweep);
            ASSERT_EQ(0, ZmStereoToMonoMix(doc, w.ll, w.lr, GoOn));
            std::vector<int16_t> expected;
            for (int32_t f = 0; f < kFrames; ++f)
                expected.push_back(Plain(int64_t{Sweep(f, 0)} * w.ll + int64_t{Sweep(f, 1)} * w.lr));
            EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
        }
        {
            TestDoc doc(1, kFrames, Sweep);
            ASSERT_EQ(0, ZmMonoToStereoMix(doc, w.lr, w.rr, GoOn));
            std::vector<int16_t> expected;
            for (int32_t f = 0; f < kFrames; ++f) {
                expected.push_back(Plain(int64_t{Sweep(f, 0)} * w.lr));
                expected.push_back(Plain(int64_t{Sweep(f, 0)} * w.rr));
            }
            EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
        }
        {
            TestDoc doc(1, kFrames, Sweep);
            doc.Select(0, kFrames - 1);
            ASSERT_EQ(0, ZmMonoToMonoMix(doc, w.ll, GoOn));
            std::vector<int16_t> expected;
            for (int32_t f = 0; f < kFrames; ++f) expected.push_back(Plain(int64_t{Sweep(f, 0)} * w.ll));
            EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
        }
    }
}

} // namespace
