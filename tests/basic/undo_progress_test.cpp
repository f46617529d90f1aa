// The plug-in's undo helper and progress callback against the real undo store and progress
// display, with the kernel's fault plan standing in for a full disk or a refusing user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_call_log.h"
#include "test_doc.h"
#include "undo_progress.h"

namespace {

using Lines = std::vector<std::string>;

TEST(CreateSelectionUndo, RecordsTheRangeOfAStereoSelection) {
    // The second setup value is the sample width, which comes back in the log as "bits 8".
    TestDoc doc(TestDoc::Setup{2, 8, 64, 22050}, Ramp(300, 2));
    HostCallLog log;
    // The start is given in frames and the count in samples. Start 100 is therefore recorded as
    // 200 for two channels, while the count 200 is recorded as it is.
    EXPECT_EQ(CreateSelectionUndo(doc, "Volume", 100, 200), 0);
    // Comparing the whole list also fixes the order: the store is asked first, the range is saved
    // inside a progress display of its own, and the undo text is set last, once the save has
    // succeeded.
    EXPECT_EQ(log.Calls(), (Lines{
                               "CheckUndoOK(200)",
                               "AddUndoOperation(1, 0, none)",
                               "AddUndoOperation(6 bits 8, 0, none)",
                               "ProgressInitEx(\"Creating Undo\", 0)",
                               "AddUndoOperation(2 200 200, 200, ProgressCallback)",
                               "ProgressEnd",
                               "ZmSetUndoText(\"Volume\")",
                           }));
    // The three operations together make a single undo step.
    EXPECT_EQ(ZkUndoDepth(doc), 1);
    EXPECT_EQ(UndoText(doc), "Volume");
}

// An undo check of 1 skips saving but lets the command continue; 2 makes the helper return -1.
// When saving fails with -3, HandleUndoError is asked instead: answers 0 and 1 both continue, and
// 2 gives up.
TEST(CreateSelectionUndo, AnswersOfTheHostDecideWhetherTheCommandGoesOn) {
    struct Case {
        const char* faults;
        int result;
        bool saves;   // the code-2 operation was asked for
        bool handled; // HandleUndoError was asked
    };
    const Case cases[] = {
        {"undo-check=1", 0, false, false},           // go on without undo data
        {"undo-check=2", -1, false, false},          // give up
        {"undo-add=-3,undo-error=0", 0, true, true}, // saving failed, go on without text
        {"undo-add=-3,undo-error=1", 0, true, true},
        {"undo-add=-3,undo-error=2", -1, true, true}, // saving failed, give up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        TestDoc doc(1, Ramp(50, 1), 64);
        ScopedFaults faults(c.faults);
        HostCallLog log;
        EXPECT_EQ(CreateSelectionUndo(doc, "Mute", 0, 50), c.result);
        // No row ends with a complete undo entry, so the text must not be set in any of them, even
        // where the helper returns 0.
        EXPECT_TRUE(log.Matching("ZmSetUndoText").empty());
        EXPECT_EQ(log.Matching("AddUndoOperation(2 0 50, 0, ProgressCallback)").size(),
                  c.saves ? 1u : 0u);
        EXPECT_EQ(log.Matching("HandleUndoError(-3)").size(), c.handled ? 1u : 0u);
        // Preparing and unpreparing the display is the business of PrepareSelectionUndo, not of
        // this helper.
        EXPECT_TRUE(log.Matching("ProgressPrepare").empty());
        EXPECT_TRUE(log.Matching("ProgressUnprepare").empty());
    }
}

// The start of a command: the display is prepared before the undo entry, and unprepared again
// only when the command gives up (otherwise the command unprepares it when it ends).
TEST(PrepareSelectionUndo, UnpreparesTheDisplayOnlyWhenTheCommandGivesUp) {
    struct Case {
        const char* faults;
        int result;
    };
    const Case cases[] = {
        {"", 0},
        {"undo-check=1", 0},
        {"undo-check=2", -1},
        {"undo-add=-3,undo-error=1", 0},
        {"undo-add=-3,undo-error=2", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        TestDoc doc(1, Ramp(50, 1), 64);
        ScopedFaults faults(c.faults);
        HostCallLog log;
        EXPECT_EQ(PrepareSelectionUndo(doc, "Mute", 0, 50), c.result);
        const Lines calls = log.Calls();
        // Guards the call to front() below, which is undefined on an empty list.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "ProgressPrepare(0, 0x0)");
        EXPECT_EQ(log.Matching("ProgressUnprepare").size(), c.result == -1 ? 1u : 0u);
        // On success the display is still prepared. The test takes the place of the command and
        // releases it, so that the shared g_progress does not enter the next row prepared.
        if (c.result == 0) ProgressUnprepare(g_progress);
    }
}

// All three rows return 0, so the result alone can't tell whether the range was saved. The log
// can: the code-5 record and the undo text appear together or not at all.
TEST(CreateFormatUndo, AddsTheDataLengthOnlyAfterTheRangeWasSaved) {
    struct Case {
        const char* faults;
        bool lengthRecorded;
    };
    const Case cases[] = {
        {"", true},
        {"undo-check=1", false},
        {"undo-add=-3,undo-error=1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        TestDoc doc(2, Ramp(40, 2), 64);
        ScopedFaults faults(c.faults);
        HostCallLog log;
        // The count of 80 is in samples, which is all 40 stereo frames.
        EXPECT_EQ(CreateFormatUndo(doc, "Channel Converter", 0, 80), 0);
        const std::string record =
            "AddUndoOperation(5 0 " + std::to_string(doc->dataLength) + ", 0, none)";
        // Comparing the whole list of matches catches a repeated record as well as a wrong length.
        EXPECT_EQ(log.Matching("AddUndoOperation(5 "), c.lengthRecorded ? Lines{record} : Lines{});
        EXPECT_EQ(log.Matching("ZmSetUndoText").size(), c.lengthRecorded ? 1u : 0u);
    }
}

TEST(ProgressCallback, StartsAndAdvancesTheDisplay) {
    HostCallLog log;
    // The callback works on the shared g_progress, so the display must be prepared and started
    // first. Clearing the log afterwards leaves just the callback's own lines to compare.
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    ProgressInitEx(nullptr, g_progress, "Work", 10);
    log.Clear();

    // Phase 0 starts the display again with the given value as its total, so 500 replaces the 10
    // set above and the position goes back to 0.
    EXPECT_EQ(ProgressCallback(0, 500), 1);
    EXPECT_EQ(log.Lines(), (Lines{"ProgressInitEx(null, 500)"}));
    EXPECT_EQ(g_progress->total, 500);
    EXPECT_EQ(g_progress->position, 0);

    EXPECT_EQ(ProgressCallback(1, 120), 1);
    EXPECT_EQ(g_progress->position, 120);

    // Phases other than 0 and 1 must be answered with 1, so the operation goes on, and must cause
    // no host call.
    log.Clear();
    for (int phase : {2, 7, -1})
        EXPECT_EQ(ProgressCallback(phase, 99), 1);
    EXPECT_TRUE(log.Lines().empty());

    // Ends and unprepares in this order, leaving g_progress released for the tests that follow.
    ProgressEnd(g_progress);
    ProgressUnprepare(g_progress);
}

TEST(ProgressCallback, AnswersZeroOnceTheUserCancelled) {
    ScopedFaults faults("cancel-at=2");
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    ProgressInitEx(nullptr, g_progress, "Work", 10);
    EXPECT_EQ(ProgressCallback(1, 1), 1);
    // The second update is the one cancelled by the plan. The third must still answer 0: the
    // cancel has to last, or a routine that asks again later would carry on.
    EXPECT_EQ(ProgressCallback(1, 2), 0);
    EXPECT_EQ(ProgressCallback(1, 3), 0);
    ProgressEnd(g_progress);
    ProgressUnprepare(g_progress);
}

TEST(ProgressRecord, PositionStepsByOne) {
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    ProgressInitEx(nullptr, g_progress, "Steps", 3);
    EXPECT_EQ(g_progress->position, 0);
    for (int i = 0; i < 3; ++i)
        ProgressUpdateEx(g_progress, 0, g_progress->position + 1, 1);
    // Each update passes the stored position plus one, so reaching 3 needs every earlier update to
    // have been stored.
    EXPECT_EQ(g_progress->position, 3);
    ProgressEnd(g_progress);
    ProgressUnprepare(g_progress);
}

TEST(ReportLowTempDisk, WarnsWithoutOwnerAndClearsTheUndoText) {
    TestDoc doc(1, Ramp(10, 1), 64);
    ScopedOption quiet("quiet", 1);
    HostCallLog log;
    ReportLowTempDisk(doc);
    // The message must come first and the undo text be cleared after it; the exact list also rules
    // out any other recorded call.
    EXPECT_EQ(log.Calls(),
              (Lines{
                  "ZmMsgBox(0, 0x30, \"You don't have enough temporary disk space to complete the "
                  "operation.\")",
                  "ZmSetUndoText(null)",
              }));
}

} // namespace
