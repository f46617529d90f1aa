// Reverse: block pairs from both ends through the audio stream, the channel mask, the command's
// undo, batch mode and the failures of the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "commands.h"
#include "host_call_log.h"
#include "reverse/reverse.h"
#include "test_doc.h"
#include "undo_progress.h"

namespace {

// The data with frames [first, first + count) of the channels in `mask` back to front.
std::vector<int16_t> Reversed(std::vector<int16_t> data, int channels, int32_t first, int32_t count,
                              int mask) {
    for (int c = 0; c < channels; ++c) {
        if (!(mask & (1 << c))) continue;
        for (int32_t i = 0, j = count - 1; i < j; ++i, --j)
            std::swap(data[size_t(first + i) * channels + c],
                      data[size_t(first + j) * channels + c]);
    }
    return data;
}

struct RangeCase {
    const char* what;
    int channels;
    uint32_t blockSize; // bytes: frames per transfer = blockSize / (2 x channels)
    int32_t frames, first, count;
    int mask;
};

class ReverseRangeCases : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ReverseRangeCases, MatchesTheRangeBackToFront) {
    const RangeCase& c = GetParam();
    const std::vector<int16_t> before = Ramp(c.frames, c.channels, -500, 7);
    TestDoc doc(c.channels, before, c.blockSize);
    ASSERT_EQ(ReverseRange(doc, g_progress, c.first, c.count, c.mask), 0);
    EXPECT_TRUE(
        SamplesEqual(Reversed(before, c.channels, c.first, c.count, c.mask), doc.Samples()));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Reverse, ReverseRangeCases, ::testing::Values(
    RangeCase{"one frame",                    1, 64,  10, 4, 1,  1},
    RangeCase{"two frames",                   1, 64,  10, 4, 2,  1},
    RangeCase{"odd count, one pair",          1, 64,  10, 2, 7,  1},
    RangeCase{"whole file, even",             1, 64,  10, 0, 10, 1},
    RangeCase{"pairs of 4, then 2, odd",      1, 8,   30, 3, 21, 1},
    RangeCase{"pairs of 4, then 3, even",     1, 8,   30, 0, 30, 1},
    RangeCase{"exactly two transfers",        1, 8,   30, 5, 16, 1},
    RangeCase{"one frame per transfer",       2, 4,   15, 0, 15, 3},
    RangeCase{"stereo, both",                 2, 16,  40, 1, 37, 3},
    RangeCase{"stereo, right channel only",   2, 16,  40, 1, 37, 2},
    RangeCase{"stereo, left channel only",    2, 16,  40, 6, 20, 1}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace_if(name.begin(), name.end(), [](char ch) { return !isalnum(ch); }, '_');
        return name;
    });
// clang-format on

TEST(ReverseProc, ReversesTheSelectionAndUndoRestoresIt) {
    const std::vector<int16_t> before = Ramp(50, 2, 100, 3);
    TestDoc doc(2, before, 24);
    doc.Select(10, 40, 1);
    doc->updateFlags = 0;
    ASSERT_EQ(ReverseProc(doc), 0);
    EXPECT_EQ(doc->updateFlags, 3u);
    EXPECT_TRUE(SamplesEqual(Reversed(before, 2, 10, 31, 2), doc.Samples()));

    EXPECT_EQ(UndoText(doc), "Reverse");
    ASSERT_EQ(ZkUndo(doc), 0);
    EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
}

// Whatever the channel selection, a mono file's one channel is reversed.
TEST(ReverseProc, MonoFramesZeroToNineBecomeNineToZero) {
    for (int channelSelect : {0, 1, 2}) {
        TestDoc doc(1, Ramp(10, 1));
        doc.Select(0, 9, channelSelect);
        ASSERT_EQ(ReverseProc(doc), 0);
        EXPECT_TRUE(SamplesEqual({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, doc.Samples())) << channelSelect;
    }
}

TEST(ReverseProc, DoesNothingInBatchMode) {
    TestDoc doc(1, Ramp(10, 1));
    doc.Select(0, 9, 2);
    doc->fileFlags = kFileFlagBatch;
    doc->updateFlags = 0;
    EXPECT_EQ(ReverseProc(doc), -1);
    EXPECT_EQ(doc->updateFlags, 0u);
    EXPECT_EQ(ZkUndoDepth(doc), 0);
    EXPECT_TRUE(SamplesEqual(Ramp(10, 1), doc.Samples()));
}

TEST(ReverseProc, GivesUpWithoutUndoData) {
    TestDoc doc(1, Ramp(10, 1));
    doc.Select(0, 9, 2);
    ScopedFaults faults("undo-check=2");
    EXPECT_EQ(ReverseProc(doc), -1);
    EXPECT_TRUE(SamplesEqual(Ramp(10, 1), doc.Samples()));
}

// Each pair is four transfers: read front, read back, write front, write back.
TEST(ReverseProc, StreamFailuresStopWithTheirCodes) {
    struct Case {
        const char* plan;
        int result;
        bool changed;
    };
    for (const Case c : {Case{"stream-short=1", -2, false}, Case{"stream-short=2", -2, false},
                         Case{"stream-short=3", -1, true}, Case{"stream-short=4", -1, true},
                         Case{"stream-fail=2", -3, false}, Case{"stream-fail=6", -3, true}}) {
        TestDoc doc(1, Ramp(20, 1), 8); // 4 frames per transfer: three pairs
        doc.Select(0, 19, 2);
        doc->updateFlags = 0;
        ScopedFaults faults(c.plan);
        EXPECT_EQ(ReverseProc(doc), c.result) << c.plan;
        EXPECT_EQ(doc->updateFlags, 3u) << c.plan;
        EXPECT_EQ(doc.Samples() != Ramp(20, 1), c.changed) << c.plan;
        // Whatever was exchanged before the failure, undo restores the whole range.
        ASSERT_EQ(ZkUndo(doc), 0) << c.plan;
        EXPECT_TRUE(SamplesEqual(Ramp(20, 1), doc.Samples())) << c.plan;
    }
}

TEST(ReverseProc, FailedStreamOpenIsTheResult) {
    TestDoc doc(1, Ramp(10, 1));
    doc.Select(0, 9, 2);
    doc->updateFlags = 0;
    ScopedFaults faults("stream-open=-7");
    EXPECT_EQ(ReverseProc(doc), -7);
    EXPECT_EQ(doc->updateFlags, 3u);
    EXPECT_TRUE(SamplesEqual(Ramp(10, 1), doc.Samples()));
}

// The user cancels at the second progress update: the first pair stays exchanged.
TEST(ReverseRange, CancelStopsBeforeTheNextPair) {
    TestDoc doc(1, Ramp(20, 1), 8);
    ScopedFaults faults("cancel-at=2");
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    EXPECT_EQ(ReverseRange(doc, g_progress, 0, 20, 1), -20);
    ProgressUnprepare(g_progress);
    std::vector<int16_t> expected = Ramp(20, 1);
    std::reverse(expected.begin(), expected.begin() + 4);
    std::reverse(expected.end() - 4, expected.end());
    std::swap_ranges(expected.begin(), expected.begin() + 4, expected.end() - 4);
    EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
}

// The calls after undo creation, from the title on.
std::vector<std::string> FromTitle(const HostCallLog& log, const std::string& title) {
    std::vector<std::string> lines = log.Matching("Progress");
    auto at = std::find(lines.begin(), lines.end(), title);
    return std::vector<std::string>(at, lines.end());
}

// Progress counts the frames done at both ends: 21 frames in pairs of 4, 4, 2 and the middle.
TEST(ReverseProc, ReportsProgressOncePerPair) {
    TestDoc doc(1, Ramp(21, 1), 8);
    doc.Select(0, 20, 2);
    HostCallLog log;
    ASSERT_EQ(ReverseProc(doc), 0);
    EXPECT_EQ(log.Matching("ProgressPrepare"), std::vector<std::string>{"ProgressPrepare(0, 0x0)"});
    EXPECT_EQ(
        FromTitle(log, "ProgressInitEx(\"Reverse\", 21)"),
        (std::vector<std::string>{"ProgressInitEx(\"Reverse\", 21)", "ProgressUpdateEx(0)",
                                  "ProgressUpdateEx(8)", "ProgressUpdateEx(16)",
                                  "ProgressUpdateEx(20)", "ProgressEnd", "ProgressUnprepare"}));
}

} // namespace
