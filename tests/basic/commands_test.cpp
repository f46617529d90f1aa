// Mute, Invert/Flip, Fade In and Fade Out against the real stand-in libraries: what they do to
// the samples, the undo entry they leave, the host calls they make, and every failure row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/basic.h"
#include "commands.h"
#include "host_call_log.h"
#include "test_doc.h"

namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kUntouched = 0xA5A5; // updateFlags before a run that must not set it

// A stereo ramp of 300 frames with frames 100..199 selected.
TestDoc StereoDoc(int channelSelect = 2, uint32_t blockSize = 64) {
    // Samples are interleaved, so frame f has its left sample at index 2f and its right at 2f + 1.
    // Select takes both end frames as part of the range; channel 0 is left, 1 is right and 2 is
    // both.
    TestDoc doc(2, Ramp(300, 2, -150, 3), blockSize);
    doc.Select(100, 199, channelSelect);
    doc->updateFlags = kUntouched;
    return doc;
}

// One row per command, so a test can loop over all four and still expect each one's own texts and
// results. Mute and Invert/Flip answer -21 when undo stops them, while the fade procedures answer
// -1 although FadeSelection itself answers -21.
struct Command {
    const char* name;
    EffectProc proc;
    const char* text; // undo text and progress title
    int noUndoResult; // result when undo data was not created
};
const Command kCommands[] = {
    {"Mute", MuteProc, "Mute", -21},
    {"Invert", InvertProc, "Invert/Flip", -21},
    {"FadeIn", FadeInProc, "Fade", -1},
    {"FadeOut", FadeOutProc, "Fade", -1},
};

// Pins the full order of host calls. Undo counts samples, 2 channels x 100 frames = 200, and
// starts at sample 2 x 100 = 200, whereas SampleModify takes the first frame and the frame count,
// 100 and 100. The undo text is set only after the range is saved.
TEST(BasicCommands, MuteSilencesTheSelectionWithUndoAndProgress) {
    TestDoc doc = StereoDoc();
    const std::vector<int16_t> before = doc.Samples();
    HostCallLog log;
    EXPECT_EQ(MuteProc(doc), 0);
    EXPECT_EQ(doc->updateFlags, 3u);
    EXPECT_EQ(log.Calls(), (Lines{
                               "ProgressPrepare(0, 0x0)",
                               "CheckUndoOK(200)",
                               "AddUndoOperation(1, 0, none)",
                               "AddUndoOperation(6 bits 16, 0, none)",
                               "ProgressInitEx(\"Creating Undo\", 0)",
                               "AddUndoOperation(2 200 200, 200, ProgressCallback)",
                               "ProgressEnd",
                               "ZmSetUndoText(\"Mute\")",
                               "ProgressInitEx(\"Mute\", 1)", // 100 frames / 64-byte blocks
                               "SampleModify(6, 100, 100, 2, 0, 0, ProgressCallback)",
                               "ProgressEnd",
                               "ProgressUnprepare",
                           }));
    std::vector<int16_t> expected = before;
    // Frames 100 to 199 of interleaved stereo are samples 200 to 399.
    for (size_t i = 200; i < 400; ++i)
        expected[i] = 0;
    EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));

    EXPECT_EQ(UndoText(doc), "Mute");
    // Undo must bring back the exact samples, which shows that the saved range covered everything
    // Mute overwrote.
    ASSERT_EQ(ZkUndo(doc), 0);
    EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
}

// Frames 1 and 2 are selected on the right channel, so only 32767 and 200 change sign. The undo
// entry still starts at sample 2 and holds 4 samples, both channels of both frames, because the
// saved range is one contiguous run of interleaved data.
TEST(BasicCommands, InvertNegatesOnlyTheChosenChannelButSavesBoth) {
    TestDoc doc(2, {5, -5, -32768, 32767, 100, 200, 7, 8}, 64);
    doc.Select(1, 2, 1);
    HostCallLog log;
    EXPECT_EQ(InvertProc(doc), 0);
    EXPECT_TRUE(SamplesEqual({5, -5, -32768, -32767, 100, -200, 7, 8}, doc.Samples()));
    EXPECT_EQ(log.Matching("AddUndoOperation(2"),
              (Lines{"AddUndoOperation(2 2 4, 2, ProgressCallback)"}));
    EXPECT_EQ(log.Matching("SampleModify"),
              (Lines{"SampleModify(8, 1, 2, 1, 0, 0, ProgressCallback)"}));
    EXPECT_EQ(UndoText(doc), "Invert/Flip");
}

TEST(BasicCommands, InvertTwiceRestoresAllButTheClampedMinimum) {
    const std::vector<int16_t> ramp = Ramp(500, 1, -250, 7);
    TestDoc doc(1, ramp, 32);
    doc.Select(0, 499);
    EXPECT_EQ(InvertProc(doc), 0);
    EXPECT_EQ(InvertProc(doc), 0);
    EXPECT_TRUE(SamplesEqual(ramp, doc.Samples()));

    // -32768 has no positive counterpart in 16 bits and becomes 32767. A second inversion would
    // give -32767, so this one value does not survive the round trip.
    TestDoc edge(1, {-32768, 32767}, 32);
    edge.Select(0, 1);
    EXPECT_EQ(InvertProc(edge), 0);
    EXPECT_TRUE(SamplesEqual({32767, -32767}, edge.Samples()));
}

// One frame divided by the block size of 64 rounds down to a total of 0. That must not be taken
// for an empty selection: the middle sample is still silenced and its neighbours are kept.
TEST(BasicCommands, OneFrameSelectionStillRunsWithAZeroProgressTotal) {
    TestDoc doc(1, {11, 22, 33}, 64);
    doc.Select(1, 1);
    HostCallLog log;
    EXPECT_EQ(MuteProc(doc), 0);
    EXPECT_TRUE(SamplesEqual({11, 0, 33}, doc.Samples()));
    EXPECT_EQ(log.Matching("ProgressInitEx(\"Mute\""), (Lines{"ProgressInitEx(\"Mute\", 0)"}));
}

TEST(BasicCommands, ZeroBlockSizeGivesAZeroProgressTotalNotAFault) {
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        TestDoc doc(1, {100, 200, 300, 400}, 64);
        doc.Select(0, 3);
        // The progress total is a division by the block size, so zero needs its own path in every
        // command; the expected total is then 0 and the command still succeeds.
        doc->blockSize = 0;
        HostCallLog log;
        EXPECT_EQ(c.proc(doc), 0);
        EXPECT_EQ(log.Matching("ProgressInitEx(\"" + std::string(c.text) + "\""),
                  (Lines{"ProgressInitEx(\"" + std::string(c.text) + "\", 0)"}));
        // The block size is put back before the document goes out of scope at the end of the pass.
        doc->blockSize = 64;
    }
}

// The gain runs linearly over five frames and reaches both ends exactly, so the step is 10000 / 4
// = 2500. Samples of 10000 make each result equal to its gain, and the 999 on either side shows
// that nothing outside the selection is touched.
TEST(BasicCommands, FadesRampFromTheFirstToTheLastSelectedFrame) {
    struct Case {
        EffectProc proc;
        std::vector<int16_t> expected;
    };
    const Case cases[] = {
        {FadeInProc, {999, 0, 2500, 5000, 7500, 10000, 999}},
        {FadeOutProc, {999, 10000, 7500, 5000, 2500, 0, 999}},
    };
    for (const Case& c : cases) {
        // A block size of 4 bytes holds two 16-bit samples, so the ramp has to carry on correctly
        // across block borders.
        TestDoc doc(1, std::vector<int16_t>{999, 10000, 10000, 10000, 10000, 10000, 999}, 4);
        doc.Select(1, 5);
        EXPECT_EQ(c.proc(doc), 0);
        EXPECT_EQ(doc->updateFlags, 3u);
        EXPECT_TRUE(SamplesEqual(c.expected, doc.Samples()));
        EXPECT_EQ(UndoText(doc), "Fade");
    }
}

// The fades count bytes for their progress total, 2 x 100 x 2 / 100 = 4, even with one channel
// chosen; Mute counts frames. FlushBuffer comes last, after the progress display is released.
TEST(BasicCommands, FadeCallsSampleFadeWithByteBasedProgressAndFlushes) {
    TestDoc doc = StereoDoc(0, 100);
    HostCallLog log;
    EXPECT_EQ(FadeOutProc(doc), 0);
    const Lines calls = log.Calls();
    const Lines tail(calls.end() - 5, calls.end());
    EXPECT_EQ(tail, (Lines{
                        "ProgressInitEx(\"Fade\", 4)", // 2 channels x 100 frames x 2 bytes / 100
                        "SampleFade(100, 100, 10000, 0, 0, 0, ProgressCallback)",
                        "ProgressEnd",
                        "ProgressUnprepare",
                        "FlushBuffer",
                    }));
    const std::vector<int16_t> right = doc.Channel(1);
    const std::vector<int16_t> ramp = Ramp(300, 2, -150, 3);
    // The fade was given channel 0, so the right samples must still equal the source ramp.
    for (int f = 100; f < 200; ++f)
        EXPECT_EQ(right[f], ramp[2 * f + 1]) << "frame " << f;
    // The last selected frame gets the end gain of 0.
    EXPECT_EQ(doc.At(199, 0), 0);
}

// FadeSelection passes on SampleFade's own code, here -9, which the fade procedures turn into -1.
// When CheckUndoOK answers 2 it gives -21 instead. Each fault has its own scope, so it has ended
// before the next call; the last call runs without faults and equal gains succeed.
TEST(BasicCommands, FadeSelectionAnswersSampleFadesResult) {
    TestDoc doc = StereoDoc();
    {
        ScopedFaults faults("fade-fail=-9");
        EXPECT_EQ(FadeSelection(doc, 0, 10000), -9);
    }
    {
        ScopedFaults faults("undo-check=2");
        EXPECT_EQ(FadeSelection(doc, 0, 10000), -21);
    }
    EXPECT_EQ(FadeSelection(doc, 10000, 10000), 0);
}

// With these file flags each command must answer -1 before its first host call, so the log stays
// empty and neither the samples nor updateFlags change.
TEST(BasicCommands, BatchModeDoesNothing) {
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        TestDoc doc = StereoDoc();
        doc->fileFlags = 0x200 | 0x1;
        const std::vector<int16_t> before = doc.Samples();
        HostCallLog log;
        EXPECT_EQ(c.proc(doc), -1);
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(doc->updateFlags, kUntouched);
        EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
    }
}

TEST(BasicCommands, UndoRefusedLeavesEverythingAsItWas) {
    // CheckUndoOK says give up, or saving the data failed and the host says give up.
    for (const char* plan : {"undo-check=2", "undo-add=-3,undo-error=2"}) {
        for (const Command& c : kCommands) {
            SCOPED_TRACE(std::string(c.name) + " with " + plan);
            TestDoc doc = StereoDoc();
            const std::vector<int16_t> before = doc.Samples();
            ScopedFaults faults(plan);
            HostCallLog log;
            EXPECT_EQ(c.proc(doc), c.noUndoResult);
            EXPECT_EQ(doc->updateFlags, kUntouched);
            EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
            EXPECT_TRUE(log.Matching("SampleModify").empty());
            EXPECT_TRUE(log.Matching("SampleFade").empty());
            EXPECT_TRUE(log.Matching("ZmSetUndoText").empty());
            const Lines calls = log.Calls();
            // Stops here on an empty log, since front and back need at least one call.
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.front(), "ProgressPrepare(0, 0x0)");
            EXPECT_EQ(calls.back(), "ProgressUnprepare");
        }
    }
}

TEST(BasicCommands, WithoutUndoDataTheCommandsStillRun) {
    // No undo kept (CheckUndoOK 1), or saving failed and the host lets the command go on.
    struct Plan {
        const char* faults;
        bool saves; // the code-2 operation was attempted
    };
    // With answer 1 from CheckUndoOK no undo operation is added at all. In the second plan the
    // code-2 save is tried and fails, and HandleUndoError answers 1, which is not the give-up
    // value 2. Neither path reaches ZmSetUndoText, so no undo text is set for data that was not
    // kept.
    for (const Plan& plan : {Plan{"undo-check=1", false}, Plan{"undo-add=-3,undo-error=1", true}}) {
        for (const Command& c : kCommands) {
            SCOPED_TRACE(std::string(c.name) + " with " + plan.faults);
            TestDoc doc = StereoDoc();
            const std::vector<int16_t> before = doc.Samples();
            ScopedFaults faults(plan.faults);
            HostCallLog log;
            EXPECT_EQ(c.proc(doc), 0);
            EXPECT_EQ(doc->updateFlags, 3u);
            EXPECT_FALSE(SamplesEqual(before, doc.Samples()));
            EXPECT_TRUE(log.Matching("ZmSetUndoText").empty());
            EXPECT_EQ(log.Matching("AddUndoOperation(2").size(), plan.saves ? 1u : 0u);
        }
    }
}

TEST(BasicCommands, FailuresInsideTheHostOperation) {
    // Mute and Invert/Flip report nothing; the fades answer -1; all say the data changed.
    struct Case {
        const char* command;
        EffectProc proc;
        const char* faults;
        int result;
    };
    // The cancel rows also switch undo off. Saving the undo range reports through the same
    // ProgressCallback, so otherwise the cancel could strike there and not in the operation under
    // test.
    const Case cases[] = {
        {"Mute", MuteProc, "modify-fail=-7", 0},
        {"Invert", InvertProc, "modify-fail=-7", 0},
        {"Mute", MuteProc, "undo-check=1,cancel-at=1", 0},
        {"Invert", InvertProc, "undo-check=1,cancel-at=1", 0},
        {"FadeIn", FadeInProc, "fade-fail=-7", -1},
        {"FadeOut", FadeOutProc, "fade-fail=-7", -1},
        {"FadeIn", FadeInProc, "undo-check=1,cancel-at=1", -1},
        {"FadeOut", FadeOutProc, "undo-check=1,cancel-at=1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " with " + c.faults);
        // Blocks of 16 bytes give Mute a total of 100 / 16 = 6, so there are progress steps at
        // which to cancel.
        TestDoc doc = StereoDoc(2, 16);
        ScopedFaults faults(c.faults);
        HostCallLog log;
        EXPECT_EQ(c.proc(doc), c.result);
        EXPECT_EQ(doc->updateFlags, 3u);
        const Lines calls = log.Calls();
        // Cleanup must run on failure too: the progress display is released in each case, and the
        // fades still flush after it.
        EXPECT_EQ(calls.back(),
                  c.proc == MuteProc || c.proc == InvertProc ? "ProgressUnprepare" : "FlushBuffer");
    }
}

} // namespace
