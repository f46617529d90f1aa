// The Convert to 8-Bit command around its dialog, and the dialog driven for real through
// template 105.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "commands.h"
#include "convert8/convert8.h"
#include "dialog_user.h"
#include "hosted_dialog.h"
#include "import_slot.h"
#include "test_doc.h"
#include "undo_progress.h"
#include "zelkrn32_ext.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace {

// Runs the whole command with dialog_ in place of the real dialog: each test's answer function
// fills in the parameters and returns what the dialog would have returned.
class Convert8Command : public testing::Test {
  protected:
    void SetUp() override {
        ZuSetProgressDisplay(0);
        // A fatal failure in SetUp skips the test body, so the command never runs against a real
        // dialog that would wait for input.
        ASSERT_TRUE(dialog_.installed());
    }
    DialogUser dialog_;
};

class Convert8Dialog : public HostedDialog<Convert8Params> {
  protected:
    void SetUp() override {
        ZuSetProgressDisplay(0);
        // The tests start from rounding with an amount of 0.75 bits. doc_ already exists here,
        // because members are built before SetUp runs.
        Open(IDD_CONVERT8, ConvertTo8BitDlgProc, doc_, Convert8Params{1, 75});
    }
    bool Checked(int id) { return IsDlgButtonChecked(window_, id) == BST_CHECKED; }
    TestDoc doc_{1, Ramp(100, 1)};
};

} // namespace

// Undo brings back the 16-bit data and format of the whole file; the undo range is the whole
// file whatever the selection.
TEST_F(Convert8Command, UndoRestoresSixteenBits) {
    const auto in = Ramp(2000, 2, -32768, 33);
    TestDoc doc(2, in, 256);
    doc.Select(0, 1999, 2);
    // Cleared so that the flags checked after the command can only come from the command itself.
    doc->updateFlags = 0;
    dialog_.answer = [](PresetDialogInfo* info) {
        *static_cast<Convert8Params*>(info->params) = Convert8Params{2, 150};
        return 0;
    };
    EXPECT_EQ(ConvertTo8BitProc(doc), 0);
    EXPECT_EQ(doc->bitsPerSample, 8);
    EXPECT_EQ(doc->updateFlags, 7u);
    EXPECT_EQ(UndoText(doc), "Convert to 8-Bit");
    ASSERT_EQ(ZkUndo(doc), 0);
    EXPECT_EQ(doc->bitsPerSample, 16);
    EXPECT_TRUE(SamplesEqual(in, doc.Samples()));
}

TEST_F(Convert8Command, FailuresChangeNothing) {
    struct Case {
        const char* faults;
        int dialogAnswer;
        int expected;
    };
    // In the first case the dialog returns -1 and the command passes that on. In the second the
    // dialog accepts, but the injected undo failure stops the command with -21 before any sample
    // changes.
    const Case cases[] = {{"", -1, -1}, {"undo-check=2", 0, -21}};
    const auto in = Ramp(300, 1, 5, 77);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        // Created inside the loop so that one case's fault is gone before the next case starts.
        ScopedFaults faults(c.faults);
        ScopedOption quiet("quiet", 1);
        dialog_.answer = [&](PresetDialogInfo*) { return c.dialogAnswer; };
        TestDoc doc(1, in);
        doc.Select(0, 299, 0);
        doc->updateFlags = 0;
        EXPECT_EQ(ConvertTo8BitProc(doc), c.expected);
        // A command that changed nothing must not ask for an update either.
        EXPECT_EQ(doc->updateFlags, 0u);
        EXPECT_EQ(doc->bitsPerSample, 16);
        EXPECT_TRUE(SamplesEqual(in, doc.Samples()));
    }
}

// Every run seeds the generator from the tick count before the dialog opens; previews inside
// the dialog continue the sequence and the conversion goes on from where they left it.
TEST_F(Convert8Command, SeedBeforeTheDialogAndContinuedAfterIt) {
    uint32_t seedAtDialog = 0;
    // A known start value, so that the seed seen by the dialog must have been set by this run and
    // not left by an earlier test.
    g_ditherSeed = 0;
    dialog_.answer = [&](PresetDialogInfo* info) {
        seedAtDialog = g_ditherSeed;
        *static_cast<Convert8Params*>(info->params) = Convert8Params{2, 100};
        DitherRandom(256); // as a preview would
        return 0;
    };
    const DWORD before = GetTickCount();
    TestDoc doc(1, Ramp(10, 1));
    doc.Select(0, 9, 0);
    EXPECT_EQ(ConvertTo8BitProc(doc), 0);
    // The seed must lie between tick counts taken before and after the command, which shows that
    // it came from the clock.
    EXPECT_GE(seedAtDialog, before);
    EXPECT_LE(seedAtDialog, GetTickCount());
    const uint32_t after = g_ditherSeed;
    // Replays the sequence from the seed the dialog saw: 1 draw for the preview plus 2 for each of
    // 10 mono frames, 21 in all. Equal end states show that the command didn't seed again after
    // the dialog and made exactly the expected number of draws.
    g_ditherSeed = seedAtDialog;
    for (int i = 0; i < 1 + 2 * 10; ++i)
        DitherRandom(256); // the preview's, then 2 per frame
    EXPECT_EQ(g_ditherSeed, after);
}

TEST_F(Convert8Dialog, MethodAndAmountShownAndRead) {
    // Method 0 truncates, 1 rounds and 2 dithers. The amount is stored in hundredths of a bit, so
    // 75 is shown as 0.75.
    Convert8Params p{2, 75};
    EXPECT_EQ(Send(PDM_SETPARAMS, 0, &p), 1);
    EXPECT_TRUE(Checked(IDC_CONVERT8_DITHER));
    EXPECT_FALSE(Checked(IDC_CONVERT8_ROUND));
    EXPECT_EQ(Text(IDC_CONVERT8_AMOUNT), "0.75");
    EXPECT_TRUE(Enabled(IDC_CONVERT8_AMOUNT));
    EXPECT_TRUE(Enabled(IDC_CONVERT8_SPINNER));
    EXPECT_EQ(Item(IDC_CONVERT8_SPINNER, FCM_GETPOS), 75);

    Convert8Params q{0, 200};
    EXPECT_EQ(Send(PDM_SETPARAMS, 0, &q), 1);
    EXPECT_TRUE(Checked(IDC_CONVERT8_TRUNCATE));
    EXPECT_EQ(Text(IDC_CONVERT8_AMOUNT), "2.00");
    // Truncation uses no dither, so the amount is still displayed but can't be edited.
    EXPECT_FALSE(Enabled(IDC_CONVERT8_AMOUNT));
    EXPECT_FALSE(Enabled(IDC_CONVERT8_SPINNER));

    // Reading: typed amounts in bits, redisplayed with two decimals; unparsable text reverts;
    // validation brings 5 bits down to 2.
    struct Case {
        const char* typed;
        uint32_t dither;
        const char* shown;
    };
    // The order matters, since r carries over from row to row: "junk" keeps the 1 that "0.01"
    // left. "0" follows 200 and still gives 1, so it is raised to the minimum and not reverted.
    const Case cases[] = {{"1.5", 150, "1.50"}, {"1.2", 120, "1.20"}, {"0.01", 1, "0.01"},
                          {"junk", 1, "0.01"},  {"5", 200, "2.00"},   {"0", 1, "0.01"},
                          {"-1", 1, "0.01"}};
    Convert8Params r{2, 1};
    for (const Case& c : cases) {
        CheckRadioButton(window_, IDC_CONVERT8_TRUNCATE, IDC_CONVERT8_DITHER, IDC_CONVERT8_ROUND);
        SetText(IDC_CONVERT8_AMOUNT, c.typed);
        // r is input as well as output: its old amount is what unparsable text falls back to. The
        // limits are applied during this read, before the values are shown again.
        EXPECT_EQ(Send(PDM_GETPARAMS, 0xFFFF, &r), 1) << c.typed;
        EXPECT_EQ(r.method, 1u);
        EXPECT_EQ(r.dither, c.dither) << c.typed;
        Send(PDM_SETPARAMS, 0, &r);
        EXPECT_EQ(Text(IDC_CONVERT8_AMOUNT), c.shown) << c.typed;
    }
}

TEST_F(Convert8Dialog, PresetsRadioClicksAndSpinner) {
    Convert8Params p{};
    EXPECT_EQ(Send(PDM_GETPARAMS, 3, &p), 1);
    EXPECT_EQ(p.method, 2u);
    EXPECT_STREQ(info_.presetName, "Dither (0.75 bits)");
    // Index 3 is the last preset, so 4 is refused.
    EXPECT_EQ(Send(PDM_GETPARAMS, 4, &p), 0);

    // Hands over block_ itself, so the click and the spinner steps below store their results where
    // the test can read them.
    Send(PDM_SETPARAMS, 0, &block_);
    CheckRadioButton(window_, IDC_CONVERT8_TRUNCATE, IDC_CONVERT8_DITHER, IDC_CONVERT8_DITHER);
    Command(IDC_CONVERT8_DITHER);
    EXPECT_EQ(block_.method, 2u);
    EXPECT_TRUE(Enabled(IDC_CONVERT8_AMOUNT));

    Scroll(WM_VSCROLL, IDC_CONVERT8_SPINNER, SB_LINEUP);
    EXPECT_EQ(block_.dither, 76u);
    EXPECT_EQ(Text(IDC_CONVERT8_AMOUNT), "0.76");
    // The typed text has not been stored yet. The step has to read it first, giving 120 + 1 = 121;
    // counting from the stored 76 would give 77.
    SetText(IDC_CONVERT8_AMOUNT, "1.2");
    Scroll(WM_VSCROLL, IDC_CONVERT8_SPINNER, 8); // a step after typing: the text counts
    EXPECT_EQ(block_.dither, 121u);
}

TEST_F(Convert8Dialog, PreviewConvertsTheCopy) {
    TestDoc preview(1, Ramp(300, 1, 1, 3));
    preview.Select(0, 10, 0);
    info_.previewFile = preview;
    Convert8Params p{1, 75};
    EXPECT_EQ(Send(PDM_PREVIEW, 0, &p), 1);
    EXPECT_EQ(preview->bitsPerSample, 8);
    // All samples are checked, not just the selected frames 0 to 10, because the conversion covers
    // the whole file. An 8-bit value sits in the high byte of the 16-bit sample, so the low byte
    // must be 0.
    for (int16_t v : preview.Samples())
        ASSERT_EQ(v & 0xFF, 0);
    EXPECT_EQ(doc_->bitsPerSample, 16);
}
