// The DC Offset command around its dialog (both modes, the no-offset message, undo), and the
// dialog driven for real through template 102.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "dcoffset/dcoffset.h"
#include "dialog_user.h"
#include "hosted_dialog.h"
#include "import_slot.h"
#include "test_doc.h"
#include "undo_progress.h"
#include "zelkrn32_ext.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace {

struct Message {
    UINT style;
    std::string text;
};
std::vector<Message> g_messages;
// Unlike a recorder that keeps the raw format, this one expands the arguments, so tests compare
// the final text. Text beyond 511 characters is cut to fit the buffer.
int __cdecl FakeMsgBox(HWND, UINT style, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_messages.push_back({style, text});
    return IDOK;
}

// What SampleModify was asked to add.
struct Seen {
    int calls = 0;
    int frame = 0, frames = 0, channelSelect = 0, a = 0, b = 0;
};
Seen g_seen;
// The function that SpyModify passes its calls on to. SetUp fills it before a test body runs,
// because a call through a null pointer would crash.
decltype(&SampleModify) g_realModify = nullptr;
int WINAPI SpyModify(SoundFile* sf, int op, int frame, int frames, int cs, INT_PTR a, int b,
                     ZmProgressCallback cb) {
    // The count is carried over from the old record while the other fields are replaced, so g_seen
    // holds the number of calls but only the last call's arguments.
    g_seen = Seen{g_seen.calls + 1, frame, frames, cs, static_cast<int>(a), b};
    // The real function still runs, so the samples do change and the tests can check the result
    // and its undo.
    return g_realModify(sf, op, frame, frames, cs, a, b, cb);
}

// Runs the whole command with the dialog answered by DialogUser, message boxes recorded and
// SampleModify spied on. The hooks are members, so they are in place before SetUp and last until
// the test object is destroyed.
class DcOffsetRun : public testing::Test {
  protected:
    void SetUp() override {
        ZuSetProgressDisplay(0);
        g_messages.clear();
        // The records are globals that outlive a test, so what an earlier test left must be
        // cleared here.
        g_seen = Seen{};
        g_realModify = modify_.original<decltype(&SampleModify)>();
        ASSERT_TRUE(dialog_.installed());
        ASSERT_TRUE(box_.installed());
    }
    void Choose(const DcOffsetParams& p) { dialog_.Choose(p); }
    DialogUser dialog_;
    ImportSlot box_{"ZELKRN32.dll", "ZmMsgBox", reinterpret_cast<void*>(&FakeMsgBox)};
    ImportSlot modify_{"ZELKRN32.dll", "SampleModify", reinterpret_cast<void*>(&SpyModify)};
};

class DcOffsetDialog : public HostedDialog<DcOffsetParams> {
  protected:
    // Opens the dialog on a fresh mono document of the given sample size, in automatic mode with
    // the five-second box set. The document is an optional member so that it can be made late,
    // outlive this call and be replaced on the next one.
    void OpenFor(int bits) {
        TestDoc::Setup setup;
        setup.bitsPerSample = bits;
        doc_.emplace(setup, Ramp(100, 1));
        Open(IDD_DCOFFSET, DcOffsetDlgProc, *doc_, DcOffsetParams{1, 0, 0, 1});
    }
    bool Checked(int id) { return IsDlgButtonChecked(window_, id) == BST_CHECKED; }
    std::optional<TestDoc> doc_;
};

} // namespace

// Adjust mode: the amount in the file's own sample size; both channels get it when both are
// selected, and a single selected channel of a stereo file is handed the same value twice.
TEST_F(DcOffsetRun, AdjustMode) {
    struct Case {
        const char* what;
        int bits, channels, channelSelect;
        // Each row gives the field of the other sample size a different small value (5 or 9), so
        // reading the wrong field shows up in a and b.
        int32_t adjust8, adjust16;
        int a, b;
    };
    // 8-bit amounts reach SampleModify scaled by 256: -128 becomes -32768 and 127 becomes 32512.
    // 16-bit amounts pass unchanged, and a mono file gets 0 as its second value.
    const Case cases[] = {
        {"8-bit -128", 8, 1, 0, -128, 5, -32768, 0},
        {"8-bit 127", 8, 1, 0, 127, 5, 32512, 0},
        {"16-bit mono", 16, 1, 0, 9, -300, -300, 0},
        {"16-bit stereo both", 16, 2, 2, 9, 1234, 1234, 1234},
        {"16-bit stereo right", 16, 2, 1, 9, -77, -77, -77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDoc::Setup setup;
        setup.bitsPerSample = c.bits;
        setup.channels = c.channels;
        const auto in = Ramp(200, c.channels, -100, 1);
        TestDoc doc(setup, in);
        doc.Select(20, 179, c.channelSelect);
        // Cleared so that the 3 expected below can only come from the command.
        doc->updateFlags = 0;
        Choose(DcOffsetParams{0, c.adjust8, c.adjust16, 1});
        // SetUp runs once for the whole table, so without this reset the second row would see two
        // calls.
        g_seen = Seen{};
        EXPECT_EQ(DcOffsetProc(doc), 0);
        EXPECT_EQ(doc->updateFlags, 3u);
        ASSERT_EQ(g_seen.calls, 1);
        EXPECT_EQ(g_seen.frame, 20);
        // Both ends of the selection are included: 179 - 20 + 1 = 160 frames.
        EXPECT_EQ(g_seen.frames, 160);
        EXPECT_EQ(g_seen.channelSelect, c.channelSelect);
        EXPECT_EQ(g_seen.a, c.a);
        EXPECT_EQ(g_seen.b, c.b);
        EXPECT_TRUE(g_messages.empty());
        ASSERT_EQ(ZkUndo(doc), 0);
        EXPECT_TRUE(SamplesEqual(in, doc.Samples()));
    }
}

TEST_F(DcOffsetRun, AdjustByZeroDoesNothing) {
    TestDoc doc(1, Ramp(100, 1));
    doc.Select(0, 99, 0);
    doc->updateFlags = 0;
    // The depth is compared before and after, so the test does not depend on how many undo steps a
    // new document starts with.
    const int32_t depth = ZkUndoDepth(doc);
    Choose(DcOffsetParams{0, 0, 0, 0});
    EXPECT_EQ(DcOffsetProc(doc), 0);
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_EQ(ZkUndoDepth(doc), depth);
    EXPECT_EQ(doc->updateFlags, 0u);
    EXPECT_TRUE(g_messages.empty());
}

// No significant offset: the information message, unless fileFlags has 0x100 without 0x080.
TEST_F(DcOffsetRun, NoOffsetMessageAndItsCondition) {
    const std::vector<int16_t> in(100, 1); // mean 1 in a stereo file is below 2
    const struct {
        uint32_t flags;
        // Only the two bits count: 0x300 has 0x100 without 0x080 and stays silent, while 0x180 has
        // both and shows the message.
        bool message;
    } cases[] = {{0x000, true}, {0x100, false}, {0x180, true}, {0x080, true}, {0x300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        g_messages.clear();
        TestDoc doc(2, in);
        // The 100 samples are 50 stereo frames, so 0 to 49 with channel choice 2 covers the whole
        // file.
        doc.Select(0, 49, 2);
        doc->fileFlags = c.flags;
        const int32_t depth = ZkUndoDepth(doc);
        EXPECT_EQ(DcOffsetProc(doc), 0);
        EXPECT_EQ(ZkUndoDepth(doc), depth);
        EXPECT_EQ(g_seen.calls, 0);
        // This must be an ASSERT, since the next lines read g_messages[0] and that would be out of
        // bounds on an empty list.
        ASSERT_EQ(g_messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(g_messages[0].style, 0x40u);
            EXPECT_EQ(g_messages[0].text,
                      "No significant DC Offset was detected. No changes have been made to the "
                      "sound file.");
        }
    }
}

// Checks automatic mode on a constant signal, then two ways to stop early. Every sample is -9, so
// the mean is -9 and removing it leaves 0 throughout; frame 150 stands for the rest.
TEST_F(DcOffsetRun, AutomaticModeUndoAndFailures) {
    const auto in = std::vector<int16_t>(300, -9);
    {
        TestDoc doc(1, in);
        doc.Select(0, 299, 0);
        EXPECT_EQ(DcOffsetProc(doc), 0);
        EXPECT_EQ(doc.At(150), 0);
        EXPECT_EQ(UndoText(doc), "DC Offset");
        ASSERT_EQ(ZkUndo(doc), 0);
        EXPECT_TRUE(SamplesEqual(in, doc.Samples()));
    }
    struct Case {
        const char* faults;
        int dialogAnswer;
        int expected;
    };
    // In the first row the dialog returns -1 and the command passes it on. In the second the
    // dialog accepts, and the injected fault must bring back -21. Either way the samples and
    // update flags stay untouched.
    const Case cases[] = {{"", -1, -1}, {"undo-check=2", 0, -21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        // Both scoped objects belong to one round of the loop, so a fault set for one row is gone
        // before the next.
        ScopedFaults faults(c.faults);
        ScopedOption quiet("quiet", 1);
        dialog_.answer = [&](PresetDialogInfo*) { return c.dialogAnswer; };
        TestDoc doc(1, in);
        doc.Select(0, 299, 0);
        doc->updateFlags = 0;
        EXPECT_EQ(DcOffsetProc(doc), c.expected);
        EXPECT_EQ(doc->updateFlags, 0u);
        EXPECT_TRUE(SamplesEqual(in, doc.Samples()));
    }
}

// Captures the record that the command hands to the dialog. Answering -1 ends the command there,
// so the same document serves both rounds.
TEST_F(DcOffsetRun, DialogRecord) {
    PresetDialogInfo seen{};
    dialog_.answer = [&](PresetDialogInfo* info) {
        seen = *info;
        return -1;
    };
    TestDoc doc(1, Ramp(10, 1));
    for (uint32_t fileFlags : {0u, 1u}) {
        doc->fileFlags = fileFlags;
        EXPECT_EQ(DcOffsetProc(doc), -1);
        EXPECT_EQ(seen.dialogId, 102u);
        EXPECT_STREQ(seen.title, "DC Offset");
        EXPECT_STREQ(seen.format, "%d%d%d%d");
        EXPECT_EQ(seen.helpContext, 2105u);
        // Four 32-bit fields, matching the four %d of the format: 4 * 4 = 16 bytes. A field added
        // to the block changes both.
        EXPECT_EQ(seen.paramsSize, 16u);
        EXPECT_EQ(seen.flags, fileFlags ? 0x08000000u : 0u);
    }
}

TEST_F(DcOffsetDialog, CaptionRangeAndAmountFollowTheSampleSize) {
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        OpenFor(bits);
        // The window text keeps the ampersand that marks the access key, so it belongs in the
        // expected string.
        EXPECT_EQ(Text(IDC_DCOFFSET_ADJUST), bits == 8
                                                 ? "Adjust &DC offset by (-128 to 127):"
                                                 : "Adjust &DC offset by (-32,768 to 32,767):");
        // One block carries the lowest amount of both sizes, so the dialog has to pick the right
        // field in each round.
        DcOffsetParams p{0, -128, -32768, 0};
        EXPECT_EQ(Send(PDM_SETPARAMS, 0, &p), 1);
        EXPECT_EQ(Text(IDC_DCOFFSET_AMOUNT), bits == 8 ? "-128" : "-32,768");
        EXPECT_TRUE(Checked(IDC_DCOFFSET_ADJUST));
        EXPECT_TRUE(Enabled(IDC_DCOFFSET_AMOUNT));
        EXPECT_FALSE(Enabled(IDC_DCOFFSET_FIVE_SECONDS));

        // Reading goes to the field of the file's sample size; the other keeps its value.
        SetText(IDC_DCOFFSET_AMOUNT, "100");
        // With 0xFFFF the block is read from the controls; small numbers, as in the next test, ask
        // for a preset by its index.
        EXPECT_EQ(Send(PDM_GETPARAMS, 0xFFFF, &p), 1);
        EXPECT_EQ(p.autoRemove, 0);
        EXPECT_EQ(p.adjust8, bits == 8 ? 100 : -128);
        EXPECT_EQ(p.adjust16, bits == 8 ? -32768 : 100);
        // Text that is not a number must not reach the block: the read puts the last good amount,
        // 100, back into the edit field.
        SetText(IDC_DCOFFSET_AMOUNT, "oops");
        Send(PDM_GETPARAMS, 0xFFFF, &p);
        EXPECT_EQ(Text(IDC_DCOFFSET_AMOUNT), "100");

        // The spinner's range is the sample size's: a step up from the top stays there.
        p.adjust8 = 127;
        p.adjust16 = 32767;
        Send(PDM_SETPARAMS, 0, &p);
        // The spinner works on the dialog's own block, so that is brought in step with the
        // controls before scrolling.
        block_ = p;
        Scroll(WM_VSCROLL, IDC_DCOFFSET_SPINNER, SB_LINEUP);
        EXPECT_EQ(bits == 8 ? block_.adjust8 : block_.adjust16, bits == 8 ? 127 : 32767);
        Scroll(WM_VSCROLL, IDC_DCOFFSET_SPINNER, SB_LINEDOWN);
        EXPECT_EQ(bits == 8 ? block_.adjust8 : block_.adjust16, bits == 8 ? 126 : 32766);
        // Ends this round before OpenFor replaces the document. The framework calls TearDown again
        // after the test body, so it has to bear being run twice in a row.
        TearDown();
    }
}

TEST_F(DcOffsetDialog, ModeCheckBoxPresetsAndNoPreview) {
    OpenFor(16);
    DcOffsetParams p{1, 0, 0, 1};
    Send(PDM_SETPARAMS, 0, &p);
    EXPECT_TRUE(Checked(IDC_DCOFFSET_AUTO));
    EXPECT_TRUE(Checked(IDC_DCOFFSET_FIVE_SECONDS));
    EXPECT_TRUE(Enabled(IDC_DCOFFSET_FIVE_SECONDS));
    EXPECT_FALSE(Enabled(IDC_DCOFFSET_AMOUNT));
    EXPECT_FALSE(Enabled(IDC_DCOFFSET_SPINNER));

    // CheckRadioButton changes only the check marks and sends no click notice to the dialog, so
    // the Command below delivers it; that is what updates block_ and enables the amount field.
    CheckRadioButton(window_, IDC_DCOFFSET_AUTO, IDC_DCOFFSET_ADJUST, IDC_DCOFFSET_ADJUST);
    Command(IDC_DCOFFSET_ADJUST);
    EXPECT_EQ(block_.autoRemove, 0);
    EXPECT_TRUE(Enabled(IDC_DCOFFSET_AMOUNT));
    CheckDlgButton(window_, IDC_DCOFFSET_FIVE_SECONDS, BST_UNCHECKED);
    Command(IDC_DCOFFSET_FIVE_SECONDS);
    EXPECT_EQ(block_.firstFiveSeconds, 0);

    DcOffsetParams q{};
    EXPECT_EQ(Send(PDM_GETPARAMS, 2, &q), 1);
    EXPECT_EQ(q.firstFiveSeconds, 0);
    EXPECT_STREQ(info_.presetName, "Remove DC offset (scan entire sound file)");
    // Index 3 lies past the last preset and must be refused with 0.
    EXPECT_EQ(Send(PDM_GETPARAMS, 3, &q), 0);
    EXPECT_FALSE(Raw(PDM_PREVIEW, 0, &q));
}
