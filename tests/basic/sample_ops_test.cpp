// The kernel's in-place operations: rounding and clamping of each SampleModify operation and of
// SampleFade, channel selection across many cache blocks, progress, and refusals.
#include <gtest/gtest.h>

#include <vector>

#include "test_doc.h"
#include "zelkrn32.h"

namespace {

using Samples = std::vector<int16_t>;

// The smallest cache window (4 bytes: one stereo frame, two mono frames), so every case runs
// over many blocks and most end on a partial one.
constexpr uint32_t kTinyBlock = 4;

// Runs one operation over the whole document and hands back the samples, so a table row needs just
// input and expected output. The length of the input must be a multiple of the channel count,
// because the frame count is their integer quotient. A failed status is recorded without ending
// the helper, so the samples are still compared. The parameter a has pointer width because
// operation 9 passes an address through it.
Samples Modify(int channels, const Samples& in, int op, INT_PTR a, int b, int channelSelect = 2) {
    TestDoc doc(channels, in, kTinyBlock);
    const int frames = static_cast<int>(in.size()) / channels;
    EXPECT_EQ(SampleModify(doc, op, 0, frames, channelSelect, a, b, nullptr), 0);
    return doc.Samples();
}

TEST(SampleModify, ScaleRoundsHalvesAwayFromZeroAndClamps) {
    struct Case {
        int a, b;
        Samples in, out;
    };
    const Case cases[] = {
        {1, 2, {-3, -2, -1, 0, 1, 2, 3, 1001}, {-2, -1, -1, 0, 1, 1, 2, 501}},
        {501, 1000, {1000, -1000, 1, 32767}, {501, -501, 1, 16416}},
        {2000, 1000, {20000, -20000, 16383, -16384}, {32767, -32768, 32766, -32768}},
        {0, 1000, {5, -32768}, {0, 0}},
        {1000, 1000, {-32768, 32767}, {-32768, 32767}},
        {-1, 1, {-32768, 7}, {32767, -7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "/" << c.b);
        EXPECT_TRUE(SamplesEqual(c.out, Modify(1, c.in, 3, c.a, c.b)));
    }
}

TEST(SampleModify, OffsetAddsPerChannelAndClamps) {
    // Left samples take a and right samples take b: 10 + 100 = 110 and 10 - 200 = -190 in the
    // first frame. In the second, 32800 and -32900 both leave the 16-bit range and are clamped.
    EXPECT_TRUE(SamplesEqual({110, -190, 32767, -32768, -90, 32567},
                             Modify(2, {10, 10, 32700, -32700, -190, 32767}, 5, 100, -200)));
    EXPECT_TRUE(SamplesEqual({105, 32767}, Modify(1, {5, 32700}, 5, 100, -200))); // mono: a
    // Channel choice 1 changes the right channel alone, which still takes b: 10 + 20 = 30, while
    // the left stays at 10.
    EXPECT_TRUE(SamplesEqual({10, 30, 10, 30}, Modify(2, {10, 10, 10, 10}, 5, 100, 20, 1)));
}

// Operation 6 writes zeros and operation 8 negates. Choice 0 means left, 1 means right and 2 means
// both. The left sample -32768 has no positive counterpart in 16 bits, so negating it must give
// 32767; with choice 1 it has to come through unchanged.
TEST(SampleModify, SilenceAndNegateFollowChannelSelect) {
    const Samples stereo = {1, 2, 3, 4, 5, 6, -32768, 8};
    struct Case {
        int op, channelSelect;
        Samples out;
    };
    const Case cases[] = {
        {6, 0, {0, 2, 0, 4, 0, 6, 0, 8}},          {6, 1, {1, 0, 3, 0, 5, 0, -32768, 0}},
        {6, 2, {0, 0, 0, 0, 0, 0, 0, 0}},          {8, 0, {-1, 2, -3, 4, -5, 6, 32767, 8}},
        {8, 1, {1, -2, 3, -4, 5, -6, -32768, -8}}, {8, 2, {-1, -2, -3, -4, -5, -6, 32767, -8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << ", channels " << c.channelSelect);
        EXPECT_TRUE(SamplesEqual(c.out, Modify(2, stereo, c.op, 0, 0, c.channelSelect)));
    }
    // A mono file has only channel 0, whatever the choice.
    EXPECT_TRUE(SamplesEqual({-1, -2}, Modify(1, {1, 2}, 8, 0, 0, 1)));
}

TEST(SampleModify, DistortionShapesTheChosenChannelThroughTheBlock) {
    // A converted block (thousandths): hard clip at half scale, distorted path only.
    const int32_t halfClip[5] = {500, 500, 0, 1000, 1};
    // Under the half-scale clip, 1000 passes as it is, while 20000 and -30000 are held at 16384
    // and -16384. The right channel repeats the same inputs and must stay as it was, because the
    // choice is 0.
    const Samples stereo = {1000, 1000, 20000, 20000, -30000, -30000};
    EXPECT_TRUE(SamplesEqual({1000, 1000, 16384, 20000, -16384, -30000},
                             Modify(2, stereo, 9, reinterpret_cast<INT_PTR>(halfClip), 0, 0)));

    // Differs from the accepted block in its fifth value alone, so the refusal can be put down to
    // that value. The null block below must be refused as well, and one comparison at the end
    // covers both calls.
    const int32_t badFlag[5] = {500, 500, 0, 1000, 2};
    TestDoc doc(2, stereo, kTinyBlock);
    EXPECT_LT(SampleModify(doc, 9, 0, 3, 2, reinterpret_cast<INT_PTR>(badFlag), 0, nullptr), 0);
    EXPECT_LT(SampleModify(doc, 9, 0, 3, 2, 0, 0, nullptr), 0);
    EXPECT_TRUE(SamplesEqual(stereo, doc.Samples()));
}

TEST(SampleModify, TouchesOnlyTheGivenFrames) {
    TestDoc doc(2, Ramp(40, 2, 1), kTinyBlock);
    // Start and count are in frames. Frames 10 to 14 of a stereo file are samples 20 to 29, the
    // range the loop expects to be zero; samples on both sides must match a freshly built ramp.
    EXPECT_EQ(SampleModify(doc, 6, 10, 5, 2, 0, 0, nullptr), 0);
    const Samples after = doc.Samples();
    const Samples ramp = Ramp(40, 2, 1);
    for (int i = 0; i < 80; ++i) {
        EXPECT_EQ(after[i], i >= 20 && i < 30 ? 0 : ramp[i]) << "sample " << i;
    }
}

// Each bad argument must give a negative status and leave the samples alone. The data holds four
// stereo frames, so starting at 2 with a count of 3 would reach frame 5 and is refused. The exact
// code is left open; just its sign is checked.
TEST(SampleModify, RefusesWhatItCannotDoWithoutChangingData) {
    struct Case {
        const char* what;
        int op, frame, frames, channelSelect, b;
    };
    const Case cases[] = {
        {"unknown operation", 4, 0, 4, 2, 1}, {"zero divisor", 3, 0, 4, 2, 0},
        {"past the end", 6, 2, 3, 2, 0},      {"negative start", 6, -1, 2, 2, 0},
        {"negative count", 6, 0, -1, 2, 0},   {"channel choice", 6, 0, 4, 3, 0},
    };
    const Samples data = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new document for each row keeps a write made by one case from showing up in the next.
        TestDoc doc(2, data, kTinyBlock);
        EXPECT_LT(SampleModify(doc, c.op, c.frame, c.frames, c.channelSelect, 1, c.b, nullptr), 0);
        EXPECT_TRUE(SamplesEqual(data, doc.Samples()));
    }
    TestDoc doc(2, data, kTinyBlock);
    // A start equal to the frame count is accepted when the count is zero, so an empty range at
    // the very end is a success and not a refusal.
    EXPECT_EQ(SampleModify(doc, 6, 4, 0, 2, 0, 0, nullptr), 0); // nothing to do at the end
}

TEST(SampleModify, FaultPlanAnswersWithoutTouchingTheData) {
    const Samples data = {1, 2, 3};
    TestDoc doc(1, data, kTinyBlock);
    ScopedFaults faults("modify-fail=-9");
    // The arguments are valid and would silence all three samples, so the unchanged data shows
    // that the planned code is returned before any write.
    EXPECT_EQ(SampleModify(doc, 6, 0, 3, 2, 0, 0, nullptr), -9);
    EXPECT_TRUE(SamplesEqual(data, doc.Samples()));
}

// Records what an operation reports and stops when told to.
struct ProgressProbe {
    // The callback receives no context pointer, so what it records has to live in static members.
    // These outlast a test, which is why Reset must run before each operation that uses the probe.
    static inline int total = -1;
    static inline std::vector<int> positions;
    static inline int stopAfter = -1; // answer 0 at this many phase-1 reports
    // A stop value of -1 can't equal a vector size, so that setting lets the operation run to its
    // end.
    static void Reset(int stop) {
        total = -1;
        positions.clear();
        stopAfter = stop;
    }
    // Phase 0 delivers the total and phase 1 a position; other phases are answered with 1 and not
    // recorded. The position is stored before the count is compared, so stopAfter 1 answers 0 at
    // the first report.
    static int WINAPI Callback(int phase, int value) {
        if (phase == 0) total = value;
        if (phase != 1) return 1;
        positions.push_back(value);
        return static_cast<int>(positions.size()) == stopAfter ? 0 : 1;
    }
};

TEST(SampleModify, ReportsProgressUpToItsTotalAndStopsWithMinus20) {
    // A 16-byte window holds four stereo frames, so 100 frames take 25 blocks and leave room for
    // several reports.
    TestDoc doc(2, Ramp(100, 2, 1), 16);
    ProgressProbe::Reset(-1);
    EXPECT_EQ(SampleModify(doc, 8, 0, 100, 2, 0, 0, ProgressProbe::Callback), 0);
    // This has to be an ASSERT, since back() on an empty vector is undefined.
    ASSERT_FALSE(ProgressProbe::positions.empty());
    EXPECT_EQ(ProgressProbe::positions.back(), ProgressProbe::total);
    for (size_t i = 1; i < ProgressProbe::positions.size(); ++i) {
        EXPECT_GT(ProgressProbe::positions[i], ProgressProbe::positions[i - 1]);
    }

    TestDoc stopped(2, Ramp(100, 2, 1), 16);
    ProgressProbe::Reset(1);
    EXPECT_EQ(SampleModify(stopped, 6, 0, 100, 2, 0, 0, ProgressProbe::Callback), -20);
    // Silence suits this check: had the operation run on, the last right sample would be zero. It
    // relies on the ramp being nonzero there.
    EXPECT_NE(stopped.At(99, 1), 0) << "the frames after the stop are left alone";
}

// The counterpart of Modify for fades. Levels are in ten-thousandths, so 10000 leaves a sample
// unchanged and 20000 doubles it.
Samples Fade(int channels, const Samples& in, int from, int to, int channelSelect = 2) {
    TestDoc doc(channels, in, kTinyBlock);
    const int frames = static_cast<int>(in.size()) / channels;
    EXPECT_EQ(SampleFade(doc, 0, frames, from, to, channelSelect, 0, nullptr), 0);
    return doc.Samples();
}

// Over n frames, frame k gets from + (to - from) * k / (n - 1). Three frames from 0 to 10000 have
// levels 0, 5000 and 10000, so a sample of 3 gives 0, 1.5 rounded to 2, and 3. With one frame the
// divisor would be zero, so the first level applies: 400 * 0.25 = 100.
TEST(SampleFade, LinearRampRoundsHalvesAwayFromZeroAndClamps) {
    struct Case {
        const char* what;
        int from, to;
        Samples in, out;
    };
    const Case cases[] = {
        {"in", 0, 10000, {3, 3, 3}, {0, 2, 3}},
        {"in, negative", 0, 10000, {-3, -3, -3}, {0, -2, -3}},
        {"out", 10000, 0, {1000, 1000, 1000, 1000, 1000}, {1000, 750, 500, 250, 0}},
        {"one frame takes the first level", 2500, 10000, {400}, {100}},
        {"boost clamps", 10000, 20000, {30000, 30000}, {30000, 32767}},
        {"negative boost clamps", 20000, 20000, {-30000}, {-32768}},
        {"flat unity", 10000, 10000, {-32768, 32767, 1}, {-32768, 32767, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(SamplesEqual(c.out, Fade(1, c.in, c.from, c.to)));
    }
}

TEST(SampleFade, StereoFramesShareTheirLevelAndFollowChannelSelect) {
    const Samples in = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100}; // 5 frames
    // Five frames give steps of a quarter, and both samples of a frame take the same one. A ramp
    // counted in samples would instead move in ninths and pull the two channels apart.
    EXPECT_TRUE(SamplesEqual({0, 0, 25, 25, 50, 50, 75, 75, 100, 100}, Fade(2, in, 0, 10000)));
    EXPECT_TRUE(
        SamplesEqual({0, 100, 25, 100, 50, 100, 75, 100, 100, 100}, Fade(2, in, 0, 10000, 0)));
    EXPECT_TRUE(
        SamplesEqual({100, 0, 100, 25, 100, 50, 100, 75, 100, 100}, Fade(2, in, 0, 10000, 1)));
}

TEST(SampleFade, WorksOnTheGivenRangeAndRefusesOthers) {
    TestDoc doc(1, Samples(10, 1000), kTinyBlock);
    // The ramp spans the given range and not the file: frames 3, 4 and 5 get 0, one half and full
    // level, which leaves frame 5 at 1000.
    EXPECT_EQ(SampleFade(doc, 3, 3, 0, 10000, 2, 0, nullptr), 0);
    EXPECT_TRUE(
        SamplesEqual({1000, 1000, 1000, 0, 500, 1000, 1000, 1000, 1000, 1000}, doc.Samples()));
    EXPECT_LT(SampleFade(doc, 8, 3, 0, 10000, 2, 0, nullptr), 0);
    EXPECT_LT(SampleFade(doc, 0, 3, 0, 10000, 5, 0, nullptr), 0);
    // Frame 9 lies inside the refused range of 8 to 10, so a fade that wrote before checking the
    // end would show here.
    EXPECT_EQ(doc.At(9), 1000);

    ScopedFaults faults("fade-fail=-4");
    EXPECT_EQ(SampleFade(doc, 0, 3, 0, 10000, 2, 0, nullptr), -4);
    // Frame 0 would have been faded to zero, so its old value shows that the planned failure comes
    // before the first write.
    EXPECT_EQ(doc.At(0), 1000);
}

TEST(SampleFade, LongRampsStayExact) {
    // 200001 frames: the level of frame k is k / 200000 of unity, so 32767 * k / 200000.
    const int frames = 200001;
    // A 4096-byte window holds 2048 mono frames, so the ramp crosses 98 blocks and any error
    // carried from block to block would build up towards the end.
    TestDoc doc(1, Samples(frames, 32767), 4096);
    EXPECT_EQ(SampleFade(doc, 0, frames, 0, 10000, 2, 0, nullptr), 0);
    const Samples out = doc.Samples();
    for (int k : {0, 1, 3, 100000, 123457, 199999, 200000}) {
        // The product reaches about 6.5 billion at the last frame, too large for 32 bits. Adding
        // half the divisor before dividing rounds halves up: frame 100000 is 16383.5 and becomes
        // 16384.
        const int64_t n = int64_t{32767} * k;
        EXPECT_EQ(out[k], (n + 100000) / 200000) << "frame " << k;
    }
}

} // namespace
