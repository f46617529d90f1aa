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
    {"left in both", 10000, 0, 10000, 0},
    {"as it is", 10000, 0, 0, 10000},
    {"one full weight, one silent output", 0, 10000, 0, 0},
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
                expected.push_back(
                    Plain(int64_t{Sweep(f, 0)} * w.ll + int64_t{Sweep(f, 1)} * w.lr));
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
            for (int32_t f = 0; f < kFrames; ++f)
                expected.push_back(Plain(int64_t{Sweep(f, 0)} * w.ll));
            EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
        }
    }
}

// Progress reports of a long remix, and a callback that stops at a chosen one.
struct Reports {
    static std::vector<int> values;
    static int stopAt; // phase-1 report that answers 0 (0: never)
    static int WINAPI Record(int phase, int value) {
        if (phase != 1) return 1;
        values.push_back(value);
        return static_cast<int>(values.size()) == stopAt ? 0 : 1;
    }
};
std::vector<int> Reports::values;
int Reports::stopAt;

TEST(KernelMixFastPaths, LongRemixReportsEveryChunkAndACancelPutsEverythingBack) {
    // Several pieces of the in-place remix, the last one short, over a selection that starts
    // and ends inside the file and over the whole file; a remix that keeps the originals
    // aside and a swap, which puts the pieces done back by swapping them again.
    constexpr int32_t kLong = 600000;
    const auto sample = [](int32_t f, int c) { return Sweep(f % kFrames, c); };
    TestDoc reference(2, kLong, sample);
    const std::vector<int16_t> before = reference.Samples();
    const Weights mixes[] = {kWeights[4], kWeights[0]}; // odd weights, swap
    struct Range {
        int32_t first, last;
    };
    for (const Weights& w : mixes) {
        for (const Range range : {Range{5, kLong - 10}, Range{0, kLong - 1}}) {
            const int32_t first = range.first, last = range.last, count = last - first + 1;
            std::vector<int> expected;
            for (int32_t done = 0; done < count;) {
                done += count - done < 16384 ? count - done : 16384;
                expected.push_back(done);
            }
            for (const int stop : {0, 1, 2, 16, 17, 30, static_cast<int>(expected.size())}) {
                SCOPED_TRACE(::testing::Message() << w.name << ", frames " << first << " to "
                                                  << last << ", stop at report " << stop);
                TestDoc doc(2, kLong, sample);
                doc.Select(first, last);
                Reports::values.clear();
                Reports::stopAt = stop;
                const int r = ZmStereoToStereoMix(doc, w.ll, w.lr, w.rl, w.rr, Reports::Record);
                if (stop == 0) {
                    ASSERT_EQ(0, r);
                    EXPECT_EQ(expected, Reports::values);
                    std::vector<int16_t> want = before;
                    for (int32_t f = first; f <= last; ++f) {
                        const int64_t l = before[2 * f], rr = before[2 * f + 1];
                        want[2 * f] = Plain(l * w.ll + rr * w.lr);
                        want[2 * f + 1] = Plain(l * w.rl + rr * w.rr);
                    }
                    EXPECT_TRUE(SamplesEqual(want, doc.Samples()));
                } else {
                    EXPECT_EQ(-20, r);
                    EXPECT_EQ(std::vector<int>(expected.begin(), expected.begin() + stop),
                              Reports::values);
                    EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
                }
            }
        }
    }
}

} // namespace
