// The Smooth/Enhance command around its dialog: the record it opens, undo, the progress total,
// cancel from the dialog and from the progress display, and failed undo creation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "commands.h"
#include "dialog_user.h"
#include "import_slot.h"
#include "smooth/smooth.h"
#include "test_doc.h"
#include "undo_progress.h"
#include "zelkrn32_ext.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace {

std::string g_progressTitle;
int g_progressTotal = -1;
decltype(&ProgressInitEx) g_realInit = nullptr;
int WINAPI SpyInit(HWND w, ProgressRecord* p, const char* title, int total) {
    if (title && std::string(title) == "Smooth/Enhance") {
        g_progressTitle = title;
        g_progressTotal = total;
    }
    return g_realInit(w, p, title, total);
}

// Cancels at the given update of the filter's own progress display (0: never).
int g_cancelAtFilterUpdate = 0;
int g_filterUpdates = 0;
decltype(&ProgressUpdateEx) g_realUpdate = nullptr;
int WINAPI SpyUpdate(ProgressRecord* p, int r, int position, int one) {
    const int answer = g_realUpdate(p, r, position, one);
    if (g_progressTotal >= 0 && ++g_filterUpdates == g_cancelAtFilterUpdate) return 0;
    return answer;
}

class SmoothCommand : public testing::Test {
  protected:
    void SetUp() override {
        ZuSetProgressDisplay(0);
        g_progressTotal = -1;
        g_filterUpdates = 0;
        g_cancelAtFilterUpdate = 0;
        g_realInit = init_.original<decltype(&ProgressInitEx)>();
        g_realUpdate = update_.original<decltype(&ProgressUpdateEx)>();
        ASSERT_TRUE(dialog_.installed());
    }
    void Choose(int32_t operation, int answer = 0) {
        dialog_.answer = [=](PresetDialogInfo* info) {
            static_cast<SmoothParams*>(info->params)->operation = operation;
            return answer;
        };
    }
    DialogUser dialog_;
    ImportSlot init_{"ZELUSR32.dll", "ProgressInitEx", reinterpret_cast<void*>(&SpyInit)};
    ImportSlot update_{"ZELUSR32.dll", "ProgressUpdateEx", reinterpret_cast<void*>(&SpyUpdate)};
};

} // namespace

TEST_F(SmoothCommand, FiltersTheSelectionAndUndoRestores) {
    const auto in = Sine(3000, 2, 4, 12000);
    TestDoc doc(2, in, 1024); // a progress step per 1024 frames
    doc.Select(100, 2099, 2);
    doc->updateFlags = 0;
    Choose(-5);
    EXPECT_EQ(SmoothEnhanceProc(doc), 0);
    EXPECT_EQ(doc->updateFlags, 3u);
    EXPECT_EQ(g_progressTotal, 2); // 2000 frames in steps of 1024, rounded up
    const auto out = doc.Samples();
    EXPECT_EQ(out[2 * 99], in[2 * 99]);
    EXPECT_LT(std::abs(out[2 * 1001]), std::abs(in[2 * 1001]) / 4);
    EXPECT_EQ(UndoText(doc), "Smooth/Enhance");
    ASSERT_EQ(ZkUndo(doc), 0);
    EXPECT_TRUE(SamplesEqual(in, doc.Samples()));
}

// Operation 0 (the default) changes no sample but still records undo and reports 3.
TEST_F(SmoothCommand, OperationZeroStillRecordsUndo) {
    const auto in = Ramp(500, 1, -10000, 40);
    TestDoc doc(1, in);
    doc.Select(0, 499, 0);
    doc->updateFlags = 0;
    const int32_t depth = ZkUndoDepth(doc);
    EXPECT_EQ(SmoothEnhanceProc(doc), 0);
    EXPECT_EQ(doc->updateFlags, 3u);
    EXPECT_EQ(ZkUndoDepth(doc), depth + 1);
    EXPECT_TRUE(SamplesEqual(in, doc.Samples()));
}

TEST_F(SmoothCommand, FailuresChangeNothing) {
    struct Case {
        const char* faults;
        int dialogAnswer;
        int expected;
    };
    const Case cases[] = {{"", -1, -1}, {"undo-check=2", 0, -21}};
    const auto in = Sine(300, 1, 5, 9000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        ScopedFaults faults(c.faults);
        ScopedOption quiet("quiet", 1);
        Choose(4, c.dialogAnswer);
        TestDoc doc(1, in);
        doc.Select(0, 299, 0);
        doc->updateFlags = 0;
        EXPECT_EQ(SmoothEnhanceProc(doc), c.expected);
        EXPECT_EQ(doc->updateFlags, 0u);
        EXPECT_TRUE(SamplesEqual(in, doc.Samples()));
    }
}

// Cancel from the progress display stops at the next block with the frames so far filtered;
// the command still answers 0 and 3, and undo brings everything back.
TEST_F(SmoothCommand, CancelFromProgressKeepsPartAndUndo) {
    const auto in = Sine(4000, 1, 3, 9000);
    TestDoc doc(1, in, 512); // a progress step per 512 frames
    doc.Select(0, 3999, 0);
    Choose(-4);
    g_cancelAtFilterUpdate = 2;
    EXPECT_EQ(SmoothEnhanceProc(doc), 0);
    EXPECT_EQ(doc->updateFlags, 3u);
    const auto out = doc.Samples();
    EXPECT_NE(out[301], in[301]);
    EXPECT_NE(out[1023], in[1023]); // the frame that reached the second step
    EXPECT_EQ(out[1025], in[1025]);
    EXPECT_EQ(out[3001], in[3001]);
    ASSERT_EQ(ZkUndo(doc), 0);
    EXPECT_TRUE(SamplesEqual(in, doc.Samples()));
}

TEST_F(SmoothCommand, DialogRecord) {
    PresetDialogInfo seen{};
    dialog_.answer = [&](PresetDialogInfo* info) {
        seen = *info;
        return -1;
    };
    TestDoc doc(1, Ramp(10, 1));
    doc.Select(0, 9, 0);
    for (uint32_t fileFlags : {0u, 1u}) {
        doc->fileFlags = fileFlags;
        EXPECT_EQ(SmoothEnhanceProc(doc), -1);
        EXPECT_EQ(seen.dialogId, 108u);
        EXPECT_STREQ(seen.title, "Smooth/Enhance");
        EXPECT_STREQ(seen.format, "%d");
        EXPECT_EQ(seen.helpContext, 2119u);
        EXPECT_EQ(seen.paramsSize, 4u);
        EXPECT_EQ(seen.flags, fileFlags ? 0x08000008u : 0x8u);
        EXPECT_EQ(seen.dialogProc, SmoothEnhanceDlgProc);
    }
}
