// Crossfade Loop processing: validation, loop records, lengths and their limits, the weights
// frame by frame, both crossfades on a document (alone, together, stereo, in small transfers),
// the messages about missing data, the command procedure around its dialog, undo and faults.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "commands.h"
#include "crossfade/crossfade.h"
#include "host_call_log.h"
#include "loop_fixture.h"
#include "preset_dialog.h"
#include "test_doc.h"

namespace {

// Full weight in the fixed-point arithmetic; the weights of the two blocks run between 0 and this
// value.
constexpr int64_t K = kCrossfadeScale;

// Takes the loop choice last, though it is the struct's first field, so that most tests can leave
// it at 100, the first loop.
CrossfadeParams Params(int loopFade, uint32_t loopPercent, int postFade, uint32_t postPercent,
                       uint32_t whichLoop = 100) {
    return CrossfadeParams{whichLoop, loopFade, loopPercent, postFade, postPercent};
}

// ---- Validation and loop records ----

TEST(ValidateCrossfadeParams, ClampsPercentagesAndTheLoopChoice) {
    struct Case {
        int release;
        CrossfadeParams in, out;
    };
    for (const Case c : {
             // Without a release loop 101 becomes 100, and percentages are held to 1..100. The
             // switches pass unchanged even when they are 7 or -3. The 4000000000 rows check that
             // huge unsigned values meet the upper limit and are not taken for negative ones.
             Case{0, {101, 1, 0, 0, 101}, {100, 1, 1, 0, 100}},
             Case{1, {101, 0, 100, 5, 1}, {101, 0, 100, 5, 1}},
             Case{1, {99, 7, 50, -3, 200}, {100, 7, 50, -3, 100}},
             Case{1, {4000000000u, 0, 4000000000u, 0, 0}, {101, 0, 100, 0, 1}},
         }) {
        // The validation reads this global rather than the document, so it has to be set for each
        // case before the call.
        g_releaseLoopAvailable = c.release;
        CrossfadeParams p = c.in;
        EXPECT_EQ(ValidateCrossfadeParams(nullptr, &p), 1);
        EXPECT_EQ(p.whichLoop, c.out.whichLoop);
        EXPECT_EQ(p.loopFade, c.out.loopFade);
        EXPECT_EQ(p.loopPercent, c.out.loopPercent);
        EXPECT_EQ(p.postFade, c.out.postFade);
        EXPECT_EQ(p.postPercent, c.out.postPercent);
    }
    // Global state outlives the test, so it goes back to "no release loop".
    g_releaseLoopAvailable = 0;
}

TEST(CrossfadePresets, RowsHoldTheDefaults) {
    EXPECT_EQ(g_crossfadePresets[0].name, nullptr);
    EXPECT_STREQ(g_crossfadePresets[1].name, "Crossfade Sustaining loop (25 %)");
    for (const CrossfadePresetRow& row : g_crossfadePresets) {
        EXPECT_EQ(row.values.whichLoop, 100u);
        EXPECT_EQ(row.values.loopFade, 1);
        EXPECT_EQ(row.values.loopPercent, 25u);
        EXPECT_EQ(row.values.postFade, 0);
        EXPECT_EQ(row.values.postPercent, 25u);
    }
}

TEST(GetSampleLoop, ReleaseLoopOnlyWhenThereAreTwo) {
    TestDoc one(1, Ramp(100, 1));
    SetLoops(one, {{10, 20}});
    TestDoc two(1, Ramp(100, 1));
    SetLoops(two, {{10, 20}, {30, 60}});
    TestDoc none(1, Ramp(100, 1));

    // Asking for the release loop of a file with only one yields that one, and an unknown number
    // such as 7 also yields the first. Callers get null only when the file has no loops, and must
    // check for it.
    EXPECT_EQ(GetSampleLoop(one, 101)->start, 10);
    EXPECT_EQ(GetSampleLoop(two, 100)->start, 10);
    EXPECT_EQ(GetSampleLoop(two, 101)->start, 30);
    EXPECT_EQ(GetSampleLoop(two, 101)->end, 60);
    EXPECT_EQ(GetSampleLoop(two, 7)->start, 10);
    EXPECT_EQ(GetSampleLoop(none, 100), nullptr);
    EXPECT_EQ(SampleLoopCount(none), 0u);
    EXPECT_EQ(SampleLoopCount(two), 2u);
}

TEST(CrossfadeLength, PercentOfTheLoopWithinTheDataAroundIt) {
    struct Case {
        int32_t start, end;
        uint32_t percent;
        int post;
        int32_t frames;
    };
    // A file of 1000 frames.
    for (const Case c : {
             Case{400, 599, 25, 0, 50}, Case{400, 599, 25, 1, 50}, Case{400, 599, 100, 0, 200},
             Case{100, 599, 50, 0, 100}, // 250 wanted, 100 frames before the loop
             Case{400, 899, 50, 1, 100}, // 250 wanted, 100 frames after it
             Case{400, 999, 50, 1, 0},   // the loop ends the file
             Case{0, 599, 50, 0, 0},     // the loop starts it
             Case{400, 402, 33, 0, 0},   // 3 x 33 / 100 truncates to 0
             Case{400, 402, 34, 0, 1},
             Case{600, 400, 50, 0, 0}, // a loop record ending before its start
         }) {
        TestDoc doc(1, 1000, [](int32_t, int) { return int16_t(0); });
        SetLoops(doc, {{c.start, c.end}});
        // Loop ends are inclusive: 400..599 is 200 frames, and 25 % of them is 50. The loop
        // crossfade is limited by the frames before the start, the post-loop one by those after
        // the end, so an end at 899 in 1000 frames leaves 100.
        EXPECT_EQ(CrossfadeLength(doc, c.percent, c.post, 100), c.frames)
            << c.start << ".." << c.end << " " << c.percent << "% post " << c.post;
    }
}

// ---- Weights ----

struct BlockCase {
    const char* what;
    int post;
    int channels;
    // Block B is also the destination, so out is what b must hold after the last call.
    std::vector<int16_t> a, b, out; // interleaved
    std::vector<int> split;         // frames per CrossfadeBlock call
};

TEST(CrossfadeBlock, WeightsFrameByFrame) {
    // L = 4: A weighs 0, K/4, K/2, 3K/4 in the loop crossfade, B the complements; the post-loop
    // crossfade swaps them. A = 1000 and B = -1000 make every step visible.
    const std::vector<int16_t> a4(4, 1000), b4(4, -1000);
    const std::vector<BlockCase> cases = {
        {"loop", 0, 1, a4, b4, {-1000, -500, 0, 500}, {4}},
        {"post", 1, 1, a4, b4, {1000, 500, 0, -500}, {4}},
        {"loop in blocks of 1 and 3", 0, 1, a4, b4, {-1000, -500, 0, 500}, {1, 3}},
        {"post in blocks of 3 and 1", 1, 1, a4, b4, {1000, 500, 0, -500}, {3, 1}},
        {"stereo, same weights",
         0,
         2,
         {1000, 40, 1000, 40, 1000, 40, 1000, 40},
         {-1000, 0, -1000, 0, -1000, 0, -1000, 0},
         {-1000, 0, -500, 10, 0, 20, 500, 30},
         {2, 2}},
        // Each term truncates on its own: 3 x K/4 / K = 0.75 -> 0, 1 x 3K/4 / K -> 0.
        {"truncation per term", 0, 1, {3, 3, 3, 3}, {1, 1, 1, 1}, {1, 0, 1, 2}, {4}},
    };
    for (const BlockCase& c : cases) {
        std::vector<int16_t> a = c.a, b = c.b;
        // Filled in by hand the way the processing does it: one state lives through all calls of a
        // crossfade, and position, starting at 0, carries the progress from one block to the next.
        CrossfadeState s{};
        s.channels = c.channels;
        s.length = 4;
        s.bufferA = a.data();
        s.bufferB = b.data();
        // A base of 100 means full weight on the first frame and 0 means none; the slope is the
        // change over the whole length. With length 4, frame 1 of the loop crossfade therefore
        // weighs K/4 for A and 3K/4 for B, so 1000 and -1000 mix to -500.
        if (!c.post)
            s.baseA = 0, s.slopeA = K, s.baseB = 100, s.slopeB = -K;
        else
            s.baseA = 100, s.slopeA = -K, s.baseB = 0, s.slopeB = K;
        int frame = 0;
        for (int n : c.split) {
            // The function advances position but not the buffer pointers, so the caller sets both
            // for each block. Mixing from the old pointers would apply later weights to the first
            // frames again.
            s.bufferA = a.data() + frame * c.channels;
            s.bufferB = b.data() + frame * c.channels;
            // The count is in samples, while position counts frames: two stereo frames are passed
            // as 4 and move position by 2.
            EXPECT_EQ(CrossfadeBlock(&s, n * c.channels), 0);
            frame += n;
        }
        EXPECT_EQ(s.position, 4) << c.what;
        EXPECT_EQ(b, c.out) << c.what;
        EXPECT_EQ(a, c.a) << c.what << ": block A is only read";
    }
}

TEST(CrossfadeBlock, FullScaleStaysInRange) {
    // Lengths such as 3, 7 and 4097 do not divide the scale evenly, which is where rounding of the
    // weights could push a sum past full scale.
    for (int32_t length : {1, 2, 3, 7, 100, 4097}) {
        for (int16_t v : {int16_t(32767), int16_t(-32768)}) {
            std::vector<int16_t> a(length, v), b(length, v);
            for (int post : {0, 1}) {
                std::vector<int16_t> out = b;
                // Both blocks hold the same extreme value, so an exact crossfade would return it
                // on each frame. The initialiser follows the order channels, base and slope of A,
                // base and slope of B, position, length, A, B.
                CrossfadeState s{1, post ? 100 : 0, post ? -K : K, post ? 0 : 100, post ? K : -K,
                                 0, length,         a.data(),      out.data()};
                CrossfadeBlock(&s, length);
                for (int16_t x : out) {
                    // A wrap would flip the sign; truncation may cost one step.
                    ASSERT_LE(std::abs(int(x) - int(v)), 1) << length << " " << v;
                }
            }
        }
    }
}

// ---- Both crossfades on a document ----

// 400 frames: the pre-loop data 0, the loop (frames 100 to 199) 10000, after it -10000. The
// right channel of a stereo file is the negated left.
int16_t Layout(int32_t frame, int channel) {
    const int v = frame < 100 ? 0 : frame < 200 ? 10000 : -10000;
    return int16_t(channel ? -v : v);
}

struct ProcessCase {
    const char* what;
    int channels;
    // In bytes: 16 gives transfers of 8 mono frames, 12 gives 3 stereo frames. Neither divides the
    // crossfade lengths of 25 and 100 frames, so the last transfer is a short one.
    uint32_t blockSize;
    CrossfadeParams params;
    std::function<void(std::map<int32_t, int>&)> changes; // frame -> new left value
};

// A quarter of the 100-frame loop is its last 25 frames, 175 to 199, mixed with frames 75 to 99,
// which hold 0. The weight of the loop data falls from 25/25 to 1/25: frame 175 stays at 10000 and
// frame 199 becomes 400, not 0.
void LoopQuarter(std::map<int32_t, int>& m) {
    for (int i = 0; i < 25; ++i)
        m[175 + i] = 400 * (25 - i); // 0 fades in over 25 frames
}
// Frames 200 to 224 mix the loop's first 25 frames, 10000, with their own -10000. Frame 200
// becomes 10000, and frame 224 is 10000 - 800 * 24 = -9200.
void PostQuarter(std::map<int32_t, int>& m) {
    for (int i = 0; i < 25; ++i)
        m[200 + i] = 10000 - 800 * i; // the loop start fades out
}
// At 100 % both crossfades cover the whole loop length, and the loop crossfade must run first. For
// i = 50 the loop frame has already fallen to 5000, so the post-loop frame is 2500 - 5000 = -2500;
// in the other order it would be 0.
void BothWhole(std::map<int32_t, int>& m) {
    for (int i = 0; i < 100; ++i) {
        m[100 + i] = 100 * (100 - i);
        // The post-loop crossfade reads loop frames the loop crossfade has already changed.
        m[200 + i] = (100 - i) * (100 - i) - 100 * i;
    }
}

class CrossfadeProcess : public ::testing::TestWithParam<ProcessCase> {};

TEST_P(CrossfadeProcess, ChangesExactlyTheCrossfadedFrames) {
    const ProcessCase& c = GetParam();
    TestDoc doc(c.channels, 400, Layout, c.blockSize);
    SetLoops(doc, {{100, 199}});
    doc->updateFlags = 0;
    CrossfadeParams p = c.params;
    // The first document supplies the loop points, the second receives the changes; here they are
    // the same. The last argument tells a preview, which records no undo, from a normal run.
    ASSERT_EQ(CrossfadeLoop(doc, doc, &p, 0), 0);
    // The flags are expected for each case, including the one whose length comes out as 0 frames
    // and which changes no sample.
    EXPECT_EQ(doc->updateFlags, 3u);

    std::map<int32_t, int> changes;
    c.changes(changes);
    std::vector<int16_t> expected(size_t(400) * c.channels);
    for (int32_t f = 0; f < 400; ++f)
        for (int ch = 0; ch < c.channels; ++ch) {
            // The map holds left values only. The right channel must be their exact negative,
            // which holds only if both channels of a frame get the same weights.
            auto it = changes.find(f);
            const int left = it == changes.end() ? Layout(f, 0) : it->second;
            expected[size_t(f) * c.channels + ch] = int16_t(ch ? -left : left);
        }
    EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
    // 60 bytes are the 36-byte header of a sampler chunk and one 24-byte loop record, so the
    // comparison covers the whole chunk.
    const void* chunk = nullptr;
    ASSERT_GT(ZkGetSamplerChunk(doc, &chunk), 0u);
    const auto* bytes = static_cast<const uint8_t*>(chunk);
    EXPECT_EQ(SamplerChunk({{100, 199}}), std::vector<uint8_t>(bytes, bytes + 60))
        << "the loop points stay";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Crossfade, CrossfadeProcess, ::testing::Values(
    ProcessCase{"loop_alone",          1, 0,  Params(1, 25, 0, 25),   LoopQuarter},
    ProcessCase{"post_alone",          1, 0,  Params(0, 25, 1, 25),   PostQuarter},
    ProcessCase{"both_quarters",       1, 0,  Params(1, 25, 1, 25),
                [](auto& m) { LoopQuarter(m); PostQuarter(m); }},
    ProcessCase{"both_whole_loop",     1, 0,  Params(1, 100, 1, 100), BothWhole},
    ProcessCase{"small_transfers",     1, 16, Params(1, 25, 1, 25),
                [](auto& m) { LoopQuarter(m); PostQuarter(m); }},
    ProcessCase{"stereo",              2, 0,  Params(1, 25, 1, 25),
                [](auto& m) { LoopQuarter(m); PostQuarter(m); }},
    ProcessCase{"stereo_small_blocks", 2, 12, Params(1, 100, 1, 100), BothWhole},
    ProcessCase{"too_small_for_frame", 1, 0,  Params(1, 0, 0, 0),     [](auto&) {}}),
    [](const auto& info) { return std::string(info.param.what); });
// clang-format on

TEST(CrossfadeLoop, LengthsOfOneFrame) {
    // A loop of 10 frames at 10 %: the loop crossfade's only frame weighs 0 for A, the post-loop
    // crossfade's only frame becomes the loop's first frame.
    TestDoc doc(1, 40, [](int32_t f, int) { return int16_t(f * 10); });
    SetLoops(doc, {{10, 19}});
    CrossfadeParams p = Params(1, 10, 1, 10);
    ASSERT_EQ(CrossfadeLoop(doc, doc, &p, 0), 0);
    std::vector<int16_t> expected;
    for (int f = 0; f < 40; ++f)
        expected.push_back(int16_t(f * 10));
    // Only this frame differs: it held 200 and takes the value of frame 10. Frame 19 is written
    // too but keeps 190, because the data before the loop has no weight on the first frame.
    expected[20] = 100;
    EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
}

TEST(CrossfadeLoop, LoopCrossfadeLongerThanThePreLoopStartsAtFrameZero) {
    TestDoc doc(1, 60, [](int32_t f, int) { return int16_t(f < 10 ? 800 : 0); });
    SetLoops(doc, {{10, 49}}); // 40 frames, 50 % = 20, only 10 before the loop
    CrossfadeParams p = Params(1, 50, 0, 25);
    ASSERT_EQ(CrossfadeLoop(doc, doc, &p, 0), 0);
    const std::vector<int16_t> after = doc.Samples();
    // The length is cut to 10, so frames 40 to 49 mix with frames 0 to 9 and the weight rises in
    // tenths: 800 * i / 10.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(after[40 + i], 80 * i) << i;
    // If the uncut 20 frames were used, the changes would begin at frame 30 instead of 40.
    for (int f = 10; f < 40; ++f)
        EXPECT_EQ(after[f], 0) << f;
}

TEST(CrossfadeLoop, UsesTheReleaseLoopWhenAsked) {
    TestDoc doc(1, 400, Layout);
    // The release loop is the second record, not the later one in the file: here it lies before
    // the first. The same expectations as for a single loop at 100..199 then apply.
    SetLoops(doc, {{300, 349}, {100, 199}});
    CrossfadeParams p = Params(1, 25, 1, 25, 101);
    ASSERT_EQ(CrossfadeLoop(doc, doc, &p, 0), 0);
    std::map<int32_t, int> m;
    LoopQuarter(m);
    PostQuarter(m);
    const std::vector<int16_t> after = doc.Samples();
    for (int32_t f = 0; f < 400; ++f)
        EXPECT_EQ(after[f], m.count(f) ? m[f] : Layout(f, 0)) << f;
}

TEST(CrossfadeLoop, PreviewChangesTheTargetWithTheSourceLoopsAndNoUndo) {
    TestDoc doc(1, 400, Layout);
    SetLoops(doc, {{100, 199}});
    TestDoc copy(1, 400, Layout); // a preview copy carries no loops of its own
    CrossfadeParams p = Params(0, 25, 1, 25);
    // The loop points come from doc and the samples of the copy are changed. The two asserts on
    // frame 200 tell the documents apart: the copy gets the loop's first value, the source keeps
    // its own.
    ASSERT_EQ(CrossfadeLoop(doc, copy, &p, 1), 0);
    EXPECT_EQ(ZkUndoDepth(copy), 0);
    EXPECT_EQ(copy.At(200), 10000);
    EXPECT_EQ(doc.At(200), -10000);
}

TEST(CrossfadeLoop, FailedStreamOpenIsTheResultAndChangesNothing) {
    TestDoc doc(1, 400, Layout);
    SetLoops(doc, {{100, 199}});
    doc->updateFlags = 0;
    ScopedFaults faults("stream-open=-7");
    CrossfadeParams p = Params(1, 25, 1, 25);
    EXPECT_EQ(CrossfadeLoop(doc, doc, &p, 1), -7);
    // A failed open comes before any sample is written, so the file is not marked as changed. Once
    // the stream is open the flags are expected even after an error, as the fault cases of the
    // command show.
    EXPECT_EQ(doc->updateFlags, 0u);
    EXPECT_TRUE(SamplesEqual(TestDoc(1, 400, Layout).Samples(), doc.Samples()));
}

// Cancelled during the loop crossfade (8 frames per transfer, 25 frames): the first block
// stays changed, and the post-loop crossfade does not run.
TEST(CrossfadeLoop, CancelStopsAtTheNextBlockAndSkipsThePostLoop) {
    TestDoc doc(1, 400, Layout, 16);
    SetLoops(doc, {{100, 199}});
    doc->updateFlags = 0;
    ScopedFaults faults("cancel-at=2");
    // The command prepares the progress display around the processing. This test calls the
    // processing directly, so it must do that itself for the cancel to be seen.
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    CrossfadeParams p = Params(1, 25, 1, 25);
    EXPECT_EQ(CrossfadeLoop(doc, doc, &p, 1), -20);
    ProgressUnprepare(g_progress);
    EXPECT_EQ(doc->updateFlags, 3u);
    // The first block keeps the weights of the full 25 frames: 8 frames done means frames 175 to
    // 182 hold the first 8 values of the quarter, with no shorter fade in their place.
    std::map<int32_t, int> m;
    LoopQuarter(m);
    const std::vector<int16_t> after = doc.Samples();
    for (int32_t f = 175; f < 183; ++f)
        EXPECT_EQ(after[f], m[f]) << f;
    for (int32_t f = 183; f < 400; ++f)
        EXPECT_EQ(after[f], Layout(f, 0)) << f;
}

// ---- Missing data before or after the loop ----

struct MessageCase {
    const char* what;
    int32_t start, end; // in a file of 100 frames
    int loopFade, postFade;
    bool batch;
    int answer;
    const char* text; // null: no message
    // Windows message box style: 0x40 is the information icon with OK alone, 0x41 adds Cancel. OK
    // alone is used when neither crossfade is possible, as there is nothing to go on with.
    UINT style;
    int result;
    bool loopChanged, postChanged;
};

const char kBefore[] = "There is no data prior to the start of the loop to allow a Loop Crossfade.";
const char kAfter[] = "There is no data after the end of the loop to allow a Post-Loop Crossfade.";
const char kBoth[] = "There is no data prior to the start of the loop to allow a Loop Crossfade "
                     "and no data after the end of the loop to allow a Post-Loop Crossfade.";

// A requested crossfade without data is dropped. The other one still runs if it was requested and
// the user answers OK; otherwise the result is -1. A batch run skips the question and behaves as
// if OK had been given. A crossfade that is switched off raises no message.
TEST(CrossfadeLoop, MessagesAboutMissingData) {
    // clang-format off
    const MessageCase cases[] = {
        {"no pre-loop, OK, nothing left",   0, 49, 1, 0, false, IDOK,     kBefore, 0x41, -1, false, false},
        {"no pre-loop, OK, post goes on",   0, 49, 1, 1, false, IDOK,     kBefore, 0x41,  0, false, true},
        {"no pre-loop, Cancel",             0, 49, 1, 1, false, IDCANCEL, kBefore, 0x41, -1, false, false},
        {"no post-loop, OK, loop goes on", 50, 99, 1, 1, false, IDOK,     kAfter,  0x41,  0, true,  false},
        {"no post-loop, Cancel",           50, 99, 0, 1, false, IDCANCEL, kAfter,  0x41, -1, false, false},
        {"neither, OK only",                0, 99, 1, 1, false, IDOK,     kBoth,   0x40, -1, false, false},
        {"batch: silent, post goes on",     0, 49, 1, 1, true,  IDCANCEL, nullptr, 0,     0, false, true},
        {"batch: silent, nothing left",     0, 99, 1, 1, true,  IDCANCEL, nullptr, 0,    -1, false, false},
        {"loop off: no pre-loop is fine",   0, 49, 0, 1, false, IDCANCEL, nullptr, 0,     0, false, true},
    };
    // clang-format on
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A steady ramp: each frame has its own value, so a mix with frames elsewhere in the file
        // shows as a difference.
        TestDoc doc(1, 100, [](int32_t f, int) { return int16_t(f * 100); });
        SetLoops(doc, {{c.start, c.end}});
        if (c.batch) doc->fileFlags = kFileFlagBatch;
        const std::vector<int16_t> before = doc.Samples();
        MessageRecorder messages(c.answer);
        CrossfadeParams p = Params(c.loopFade, 50, c.postFade, 50);
        EXPECT_EQ(CrossfadeLoop(doc, doc, &p, 0), c.result);
        if (c.text) {
            ASSERT_EQ(messages.shown().size(), 1u);
            EXPECT_EQ(messages.shown()[0].text, c.text);
            EXPECT_EQ(messages.shown()[0].style, c.style);
        } else {
            EXPECT_TRUE(messages.shown().empty());
        }
        const std::vector<int16_t> after = doc.Samples();
        // The last loop frame is where the data before the loop weighs most, and the frame after
        // it takes over the loop's first value. These two frames are enough to tell which
        // crossfade ran.
        EXPECT_EQ(after[c.end] != before[c.end], c.loopChanged);
        // The bound is tested first because a loop ending at frame 99 has no frame after it to
        // read.
        EXPECT_EQ(c.end + 1 < 100 && after[c.end + 1] != before[c.end + 1], c.postChanged);
    }
}

// ---- The command around its dialog ----

PresetDialogInfo g_seenInfo;
// What the replaced dialog returns: 0 lets the command process the file, -1 ends it with -1.
int g_dialogAnswer = 0;
// Edits the parameter block while the dialog is supposedly open, in place of the user.
std::function<void(CrossfadeParams*)> g_userChoice;

int WINAPI FakePresetDialogBox(HWND, PresetDialogInfo* info) {
    // The record is copied before the choice is applied. The choice itself goes through
    // info->params into the command's own block, which it reads after the dialog returns.
    g_seenInfo = *info;
    if (g_userChoice) g_userChoice(static_cast<CrossfadeParams*>(info->params));
    return g_dialogAnswer;
}

class CrossfadeCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // The globals keep their values between tests. The zeroed record also serves as a marker:
        // cbSize still 0 afterwards means that the dialog was not shown.
        g_dialogAnswer = 0;
        g_userChoice = nullptr;
        std::memset(&g_seenInfo, 0, sizeof(g_seenInfo));
    }
    ImportSlot dialog_{"ZELUSR32.dll", "PresetDialogBox",
                       reinterpret_cast<void*>(&FakePresetDialogBox)};
};

TEST_F(CrossfadeCommand, FilesWithoutLoopsGetTheNoLoopsMessage) {
    const char normal[] =
        "The Crossfade Loop function requires one or more loops to be defined. There are no "
        "loops defined for the current sample.\n\nLoops can be defined using the Edit Sample "
        "option under the Special menu.";
    const char batch[] =
        "The Crossfade Loop function requires one or more loops to be defined. There are no "
        "loops defined in this file.\n\nTo create a batchable preset select a file in the batch "
        "list which has a sample loop.";
    struct Case {
        bool chunk;
        bool batchMode;
        const char* text;
    };
    // A file without a sampler chunk and one whose chunk lists no loops must be treated alike;
    // only batch mode changes the wording.
    for (const Case c : {Case{false, false, normal}, Case{true, false, normal},
                         Case{false, true, batch}, Case{true, true, batch}}) {
        TestDoc doc(1, Ramp(100, 1));
        if (c.chunk)
            SetLoops(doc, {}); // a sampler chunk with no loops
        else
            ASSERT_EQ(doc->sampleLoops, nullptr);
        if (c.batchMode) doc->fileFlags = kFileFlagBatch;
        MessageRecorder messages;
        EXPECT_EQ(CrossfadeLoopProc(doc), -1);
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].style, 0x40u);
        EXPECT_EQ(messages.shown()[0].text, c.text);
        EXPECT_EQ(g_seenInfo.cbSize, 0u) << "no dialog";
    }
}

TEST_F(CrossfadeCommand, RunsTheDialogWithItsRecordAndTheDefaults) {
    ASSERT_TRUE(dialog_.installed());
    TestDoc doc(2, 400, Layout);
    SetLoops(doc, {{100, 199}, {200, 299}});
    doc->fileFlags = kFileFlagDialog;
    // The dialog is cancelled, so the test sees the record the command built while the samples
    // stay as they were.
    g_dialogAnswer = -1;
    EXPECT_EQ(CrossfadeLoopProc(doc), -1);
    EXPECT_EQ(g_seenInfo.cbSize, 396u);
    EXPECT_EQ(g_seenInfo.dialogId, 106u);
    // The dialog flag of the file contributes the high bit; the second run, without that flag,
    // passes plain 9.
    EXPECT_EQ(g_seenInfo.flags, 0x08000009u);
    EXPECT_EQ(g_seenInfo.paramsSize, 20u);
    EXPECT_EQ(g_seenInfo.helpContext, 2215u);
    EXPECT_STREQ(g_seenInfo.title, "Crossfade Loop");
    // One conversion for each of the five fields in order, which also accounts for the 20 bytes:
    // the two switches are signed, the loop choice and the percentages unsigned. A field added to
    // the block needs its entry here and a new size.
    EXPECT_STREQ(g_seenInfo.format, "%u%d%u%d%u");
    EXPECT_STREQ(g_seenInfo.moduleKey, "zelafx");
    EXPECT_EQ(g_seenInfo.soundFile, doc.get());
    EXPECT_EQ(g_releaseLoopAvailable, 1);
    EXPECT_TRUE(SamplesEqual(TestDoc(2, 400, Layout).Samples(), doc.Samples()));

    SetLoops(doc, {{100, 199}});
    doc->fileFlags = 0;
    EXPECT_EQ(CrossfadeLoopProc(doc), -1);
    EXPECT_EQ(g_seenInfo.flags, 9u);
    // The flag must be written on each run, not only set: a leftover 1 from the two-loop file
    // would offer a release loop that this file lacks.
    EXPECT_EQ(g_releaseLoopAvailable, 0);
}

TEST_F(CrossfadeCommand, ConfirmedDefaultsCrossfadeTheLoopAndUndoRestoresIt) {
    TestDoc doc(1, 400, Layout);
    SetLoops(doc, {{100, 199}});
    const std::vector<int16_t> before = doc.Samples();
    // What the user last chose in a previous run does not carry over: every run starts at row 0.
    g_userChoice = [](CrossfadeParams* p) { p->loopPercent = 100; };
    ASSERT_EQ(CrossfadeLoopProc(doc), 0);
    g_userChoice = nullptr;
    EXPECT_EQ(CrossfadeLoopProc(doc), 0);
    // The second run crossfaded 25 % of the loop over what the first had made.
    doc->updateFlags = 0;
    // Each run recorded its own undo step, so two are needed to get back to the original samples.
    ASSERT_EQ(ZkUndo(doc), 0);
    ASSERT_EQ(ZkUndo(doc), 0);
    EXPECT_TRUE(SamplesEqual(before, doc.Samples()));

    ASSERT_EQ(CrossfadeLoopProc(doc), 0);
    EXPECT_EQ(doc->updateFlags, 3u);
    std::map<int32_t, int> m;
    LoopQuarter(m);
    // Frame 180 tells the percentages apart: 400 * (25 - 5) = 8000 at 25 %, but 2000 at the 100 %
    // chosen in the first run.
    EXPECT_EQ(doc.At(180), m[180]);
    EXPECT_EQ(UndoText(doc), "Crossfade Loop");
    ASSERT_EQ(ZkUndo(doc), 0);
    EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
}

TEST_F(CrossfadeCommand, ValidatesWhatTheDialogLeft) {
    TestDoc doc(1, 400, Layout);
    SetLoops(doc, {{100, 199}});
    // Release on a file with one loop, and a percentage out of range.
    g_userChoice = [](CrossfadeParams* p) { *p = Params(0, 25, 1, 250, 101); };
    ASSERT_EQ(CrossfadeLoopProc(doc), 0);
    EXPECT_EQ(doc.At(200), 10000) << "the post-loop crossfade of the first loop";
    // Frame 299 is the last of 100 frames and becomes 100 - 9900 = -9800. At 25 % the crossfade
    // would end at frame 224 and leave -10000 here.
    EXPECT_EQ(doc.At(299), 10000 - 200 * 99) << "clamped to 100 %";
}

TEST_F(CrossfadeCommand, NothingChosenReturnsTheDialogResult) {
    TestDoc doc(1, 400, Layout);
    SetLoops(doc, {{100, 199}});
    doc->updateFlags = 0;
    g_userChoice = [](CrossfadeParams* p) { p->loopFade = 0, p->postFade = 0; };
    // An arbitrary value, to show that with both crossfades off the dialog's own result is passed
    // on, and that the file is neither marked as changed nor given an undo step.
    g_dialogAnswer = 5;
    EXPECT_EQ(CrossfadeLoopProc(doc), 5);
    EXPECT_EQ(doc->updateFlags, 0u);
    EXPECT_EQ(ZkUndoDepth(doc), 0);
}

TEST_F(CrossfadeCommand, FailuresOfUndoAndStream) {
    struct Case {
        // The number in a stream plan is the transfer that fails, counted over the whole command.
        // Call 3 is the first write and call 4 the first read of the second block. The loop
        // crossfade takes 4 blocks, 12 calls, so call 20 falls in the third block of the post-loop
        // crossfade.
        const char* plan;
        int result;
        bool changed;
        // A refused undo check stops the command before the stream is opened and leaves 0. With
        // the stream open the flags become 3, even if the very first read fails and no sample has
        // changed.
        uint32_t flags;
    };
    // Loop and post-loop at 25 % in transfers of 8 frames: each block is read A, read B, write.
    for (const Case c : {Case{"undo-check=2", -21, false, 0}, Case{"stream-short=1", -2, false, 3},
                         Case{"stream-short=3", -2, true, 3}, Case{"stream-fail=4", -3, true, 3},
                         Case{"stream-short=20", -2, true, 3}}) {
        SCOPED_TRACE(c.plan);
        TestDoc doc(1, 400, Layout, 16);
        SetLoops(doc, {{100, 199}});
        doc->updateFlags = 0;
        g_userChoice = [](CrossfadeParams* p) { p->postFade = 1; };
        ScopedFaults faults(c.plan);
        EXPECT_EQ(CrossfadeLoopProc(doc), c.result);
        EXPECT_EQ(doc->updateFlags, c.flags);
        EXPECT_EQ(doc.Samples() != TestDoc(1, 400, Layout).Samples(), c.changed);
    }
}

// One progress display per crossfade, updated once per block of the stream (8 frames here);
// undo covers the frames of both crossfades as one range: 25 before the loop end, 25 after it.
TEST(CrossfadeCommandCalls, UndoRangeAndProgressPerCrossfade) {
    // 32 bytes are 8 stereo frames of 4 bytes, so a 25-frame crossfade takes blocks of 8, 8, 8 and
    // 1.
    TestDoc doc(2, 400, Layout, 32);
    SetLoops(doc, {{100, 199}});
    HostCallLog log;
    calllog::DialogFake() = [](PresetDialogInfo* info) {
        static_cast<CrossfadeParams*>(info->params)->postFade = 1;
        return 0;
    };
    ASSERT_EQ(CrossfadeLoopProc(doc), 0);
    // Counted in samples: frames 175 to 224 are 50 stereo frames, hence 100 samples, starting at
    // sample 350. One range is enough because the two crossfades meet at frame 200.
    EXPECT_EQ(log.Matching("CheckUndoOK"), std::vector<std::string>{"CheckUndoOK(100)"});
    EXPECT_EQ(log.Matching("AddUndoOperation(2"),
              std::vector<std::string>{"AddUndoOperation(2 350 100, 350, ProgressCallback)"});
    std::vector<std::string> progress = log.Matching("Progress");
    const std::string title = "ProgressInitEx(\"Crossfade Loop\", 25)";
    // Calls logged before the first crossfade's own display are cut off. If the title is missing,
    // everything is erased and the comparison below fails.
    progress.erase(progress.begin(), std::find(progress.begin(), progress.end(), title));
    const std::vector<std::string> one = {title,
                                          "ProgressUpdateEx(0)",
                                          "ProgressUpdateEx(8)",
                                          "ProgressUpdateEx(16)",
                                          "ProgressUpdateEx(24)",
                                          "ProgressEnd"};
    // Both crossfades are 25 frames long, so the same sequence is expected twice. Each update
    // gives the frames finished before its block, which is why it ends at 24 and not 25. The
    // display is unprepared once, after both.
    std::vector<std::string> expected = one;
    expected.insert(expected.end(), one.begin(), one.end());
    expected.push_back("ProgressUnprepare");
    EXPECT_EQ(progress, expected);
}

} // namespace
