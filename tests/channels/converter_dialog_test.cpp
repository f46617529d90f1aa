// The Channel Converter dialog made from template 109 and driven by messages: which controls are
// enabled for each output, plain-conversion switch and channel count, the fader labels, reading
// the controls back, and the preview on a real preview copy.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "channels/channels.h"
#include "dialog_template.h"
#include "host_call_log.h"
#include "hosted_dialog.h"
#include "mix_spy.h"
#include "plugin.h"
#include "test_doc.h"

namespace {

// Controls by group, for the enabled-state checks.
const std::vector<int> kNewLeftFromLeft = {1006, 1008, 1012, 1016};
// The groups are split by source channel because each depends on different conditions. This one
// needs a two-channel file, kNewRightFromLeft needs stereo output, and kNewRightFromRight needs
// both.
const std::vector<int> kNewLeftFromRight = {1007, 1009, 1013};
// The invert switches 1016 and 1017 sit in the from-left groups because they stay usable with a
// mono file, where the from-right controls are off.
const std::vector<int> kNewRightFromLeft = {1003, 1010, 1014, 1017};
const std::vector<int> kNewRightFromRight = {1004, 1011, 1015};

// Fixture for the converter dialog. Open builds a document and the window, Show hands over block_
// as the dialog's parameter block, and Click then changes that same block through the dialog
// procedure, so tests read block_ to see what a click stored.
class ChannelDialog : public HostedDialog<ChannelParams> {
  protected:
    // Can be called again within one test. The old window is closed before doc_ is replaced, so no
    // open dialog is left holding a document that has been freed. The new document has 8 frames
    // with every sample at 100.
    void Open(int channels) {
        Close();
        doc_ = std::make_unique<TestDoc>(channels, std::vector<int16_t>(size_t(8) * channels, 100));
        HostedDialog::Open(109, ChannelConverterDlgProc, doc_->get(), g_channelPresets[0].values);
    }

    LONG Send(UINT message, WPARAM wParam, void* block, BOOL* handled = nullptr) {
        // A marker goes into the result slot first. A message that sets no result then returns
        // 12345 and can't be mistaken for the 0 or 1 that the tests expect.
        SetWindowLongA(window_, DWL_MSGRESULT, 12345);
        const BOOL h = BOOL(Raw(message, wParam, block));
        // The procedure's own return value tells whether it handled the message. It is separate
        // from the result in DWL_MSGRESULT, so both are made available.
        if (handled) *handled = h;
        return GetWindowLongA(window_, DWL_MSGRESULT);
    }
    void Show(const ChannelParams& p) {
        // The dialog gets the address of the member, not of p, because later clicks and scrolls
        // write to the block it was given and p may be a temporary. The ASSERT below leaves only
        // this helper; the calling test goes on.
        block_ = p;
        ASSERT_EQ(Send(PDM_SETPARAMS, 0, &block_), 1);
    }
    // What a click does: the button's new state, then the notification to the dialog.
    void Click(int id) {
        // Setting a check state from code sends no BN_CLICKED, so the notification has to be
        // delivered by hand. The state must change first, since the dialog takes the new setting
        // from the button.
        HWND button = GetDlgItem(window_, id);
        // The two output buttons exclude each other, so clicking one clears the other. Any other
        // id is treated as a check box and toggled, which means two clicks restore the first
        // state.
        if (id == 1018 || id == 1019)
            CheckRadioButton(window_, 1018, 1019, id);
        else
            CheckDlgButton(window_, id,
                           IsDlgButtonChecked(window_, id) ? BST_UNCHECKED : BST_CHECKED);
        ChannelConverterDlgProc(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(button));
    }
    void ExpectEnabled(const std::vector<int>& ids, bool enabled, const char* what) {
        // EXPECT rather than ASSERT, so that one wrong control doesn't hide the others in the
        // group. The comparison with 0 turns the BOOL into a plain bool that can be compared with
        // the expected one.
        for (int id : ids)
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(window_, id)) != 0, enabled)
                << what << ", control " << id;
    }
    int FaderPos(int id) { return int(SendDlgItemMessageA(window_, id, FCM_GETPOS, 0, 0)); }

    std::unique_ptr<TestDoc> doc_;
};

TEST_F(ChannelDialog, MonoFileHasNoFromRightControls) {
    Open(1);
    // No parameters have been shown yet, so this state depends on the file's channel count alone.
    ExpectEnabled(kNewLeftFromRight, false, "after WM_INITDIALOG");
    ExpectEnabled(kNewRightFromRight, false, "after WM_INITDIALOG");

    Show(g_channelPresets[0].values); // stereo output, custom mixing
    ExpectEnabled(kNewLeftFromLeft, true, "stereo output");
    ExpectEnabled(kNewRightFromLeft, true, "stereo output");
    ExpectEnabled(kNewLeftFromRight, false, "stereo output");
    ExpectEnabled(kNewRightFromRight, false, "stereo output");

    // Mono output has no right channel to mix, so the whole right side goes off while the left
    // side keeps its from-left controls.
    Click(1018);
    EXPECT_EQ(block_.outputStereo, 0);
    ExpectEnabled(kNewRightFromLeft, false, "mono output");
    ExpectEnabled(kNewLeftFromLeft, true, "mono output");
    Click(1019);
    EXPECT_EQ(block_.outputStereo, 1);
    ExpectEnabled(kNewRightFromLeft, true, "stereo again");
    // Going back to stereo must not enable everything: the file still has one channel, so this
    // group stays off.
    ExpectEnabled(kNewRightFromRight, false, "stereo again");
}

TEST_F(ChannelDialog, StereoFileToMonoKeepsOnlyTheNewLeftGroup) {
    Open(2);
    ExpectEnabled(kNewLeftFromRight, true, "after WM_INITDIALOG");
    Show(g_channelPresets[3].values); // stereo to mono
    EXPECT_TRUE(IsDlgButtonChecked(window_, 1018));
    ExpectEnabled(kNewLeftFromLeft, true, "mono output");
    // Both source channels can feed the single output channel, so the from-right controls of the
    // left side stay on even though the output is mono.
    ExpectEnabled(kNewLeftFromRight, true, "mono output");
    ExpectEnabled(kNewRightFromLeft, false, "mono output");
    ExpectEnabled(kNewRightFromRight, false, "mono output");
    // With two source channels and stereo output nothing is ruled out, so the same click that left
    // one group off for a mono file enables both right groups here.
    Click(1019);
    ExpectEnabled(kNewRightFromLeft, true, "stereo output");
    ExpectEnabled(kNewRightFromRight, true, "stereo output");
}

TEST_F(ChannelDialog, PlainConversionDisablesEveryMixingControlAndUntickingRestores) {
    for (int channels : {1, 2}) {
        for (int output : {0, 1}) {
            SCOPED_TRACE(testing::Message() << channels << " channel(s), output " << output);
            Open(channels);
            ChannelParams p = g_channelPresets[0].values;
            // Preset 0 supplies custom mixing; only the output is overridden, so the four passes
            // cover each pairing of channel count and output.
            p.outputStereo = output;
            Show(p);
            Click(1020);
            EXPECT_EQ(block_.convertOnly, 1);
            for (const auto* group :
                 {&kNewLeftFromLeft, &kNewLeftFromRight, &kNewRightFromLeft, &kNewRightFromRight})
                ExpectEnabled(*group, false, "ticked");
            // Output 0 gives 1018 (Mono) and output 1 gives 1019 (Stereo). The output choice still
            // matters for a plain conversion, so the chosen button must stay enabled.
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, 1018 + output)));

            Click(1020);
            EXPECT_EQ(block_.convertOnly, 0);
            // Unticking has to work the state out again rather than enable all. For a mono file
            // with stereo output, both from-left groups come back and both from-right groups stay
            // off.
            ExpectEnabled(kNewLeftFromLeft, true, "unticked");
            ExpectEnabled(kNewLeftFromRight, channels == 2, "unticked");
            ExpectEnabled(kNewRightFromLeft, output == 1, "unticked");
            ExpectEnabled(kNewRightFromRight, output == 1 && channels == 2, "unticked");
            DestroyWindow(window_);
            // The handle is cleared so that nothing in the next pass, such as the Close at the
            // start of Open, works on a destroyed window.
            window_ = nullptr;
        }
    }
}

TEST_F(ChannelDialog, LoadingThePlainMonoToStereoPreset) {
    Open(2);
    // A known text is put in first, so the comparison below proves that loading the preset also
    // wrote its name.
    std::strcpy(info_.presetName, "before");
    ChannelParams loaded{};
    // Here wParam is a preset index; the value 0xFFFF asks for the controls to be read instead.
    EXPECT_EQ(Send(PDM_GETPARAMS, 2, &loaded), 1);
    EXPECT_STREQ(info_.presetName, "Mono to Stereo - 100 % (no faders)");
    Show(loaded);
    EXPECT_TRUE(IsDlgButtonChecked(window_, 1019));
    EXPECT_TRUE(IsDlgButtonChecked(window_, 1020));
    for (int fader : {1003, 1004, 1006, 1007})
        EXPECT_EQ(FaderPos(fader), 100) << fader;
    for (int label : {1008, 1009, 1010, 1011})
        EXPECT_EQ(Text(label), "100 %\n(0.0 dB)") << label;
    // The faders and labels keep showing 100 % although a plain conversion ignores them, so only
    // the enabled state tells the user they have no effect.
    for (const auto* group :
         {&kNewLeftFromLeft, &kNewLeftFromRight, &kNewRightFromLeft, &kNewRightFromRight})
        ExpectEnabled(*group, false, "plain conversion");
}

TEST_F(ChannelDialog, PresetIndexesAndUnansweredMessages) {
    Open(1);
    struct Case {
        WPARAM wParam;
        LONG result;
    };
    // Index 15 is the last preset and 16 is already refused. 0xFFFE lies just below the value that
    // reads the controls and must not be taken for it.
    for (const Case& c : {Case{15, 1}, Case{16, 0}, Case{0xFFFE, 0}, Case{0x8000, 0}}) {
        // A block filled with 7 makes a refused index visible: the first percentage is still 7
        // afterwards.
        ChannelParams p{7, 7, 7, 7, 7, 7, 7, 7};
        EXPECT_EQ(Send(PDM_GETPARAMS, c.wParam, &p), c.result) << c.wParam;
        if (c.result == 0) {
            EXPECT_EQ(p.leftFromLeft, 7) << "nothing loaded";
        }
    }
    // Starts as TRUE so that the check below passes only if Send stored a FALSE from the
    // procedure.
    BOOL handled = TRUE;
    ChannelParams p = g_channelPresets[0].values;
    Send(0x603, 0, &p, &handled);
    EXPECT_FALSE(handled);
}

TEST_F(ChannelDialog, ReadingTheControlsThenValidating) {
    Open(2);
    // Four different percentages, so that a value read from the wrong fader would show up in the
    // comparison.
    Show(ChannelParams{1, 0, 0, 0, 10, 20, 30, 40});
    // The controls are changed without any notification, so block_ keeps its old values and the
    // new ones can only come from reading the controls.
    CheckRadioButton(window_, 1018, 1019, 1018);
    CheckDlgButton(window_, 1016, BST_CHECKED);
    CheckDlgButton(window_, 1020, BST_CHECKED);
    SendDlgItemMessageA(window_, 1007, FCM_SETPOS, 1, -150);
    ChannelParams read{};
    EXPECT_EQ(Send(PDM_GETPARAMS, 0xFFFF, &read), 1);
    // Against the values shown above, the output becomes 0, the left inversion and plain
    // conversion become 1, and the left-from-right fader becomes -150. The rest must come back
    // unchanged.
    const ChannelParams expected{0, 1, 0, 1, 10, -150, 30, 40};
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);

    // Validation works on the caller's own block: output 3 becomes 1, 250 is limited to 200 and
    // -999 to -200. The controls then show the limited values.
    ChannelParams wild{3, 0, 0, 0, 250, 0, 0, -999};
    EXPECT_EQ(Send(PDM_SETPARAMS, 0, &wild), 1);
    EXPECT_EQ(wild.outputStereo, 1);
    EXPECT_EQ(wild.leftFromLeft, 200);
    EXPECT_EQ(wild.rightFromRight, -200);
    EXPECT_EQ(FaderPos(1006), 200);
    EXPECT_EQ(Text(1008), "200 %\n(6.0 dB)");
    // The decibels come from the size of the percentage without its sign, so -200 % reads 6.0 dB
    // just as 200 % does.
    EXPECT_EQ(Text(1011), "-200 %\n(6.0 dB)");
}

TEST_F(ChannelDialog, FaderScrollStoresAndShowsOnlyChanges) {
    Open(2);
    Show(ChannelParams{1, 0, 0, 0, 100, 100, 100, 100});
    // WM_VSCROLL names its control by the window handle in lParam, not by an id, so the handle is
    // needed for the direct calls below.
    HWND fader = GetDlgItem(window_, 1006);
    // A line step down from 100 (the small step is 1).
    EXPECT_TRUE(
        ChannelConverterDlgProc(window_, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), LPARAM(fader)));
    EXPECT_EQ(block_.leftFromLeft, 99);
    EXPECT_EQ(FaderPos(1006), 99);
    // 99 % is about -0.09 dB. The label cuts this to tenths toward zero and shows no minus sign,
    // so it reads 0.0 and not -0.1.
    EXPECT_EQ(Text(1008), "99 %\n(0.0 dB)");
    // A scroll that does not move the value rewrites nothing.
    SetDlgItemTextA(window_, 1008, "marker");
    EXPECT_TRUE(
        ChannelConverterDlgProc(window_, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), LPARAM(fader)));
    // The marker survives only if the handler compares the new position with the stored value
    // before it touches the label.
    EXPECT_EQ(Text(1008), "marker");
    // Not a fader: not handled.
    EXPECT_FALSE(ChannelConverterDlgProc(window_, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0),
                                         LPARAM(GetDlgItem(window_, 1016))));
}

TEST(ChannelTemplate, ControlsAsTabled) {
    const DialogTemplateData t = ReadDialogTemplate(109);
    EXPECT_EQ(t.style, 0x80C800C4u);
    EXPECT_EQ(t.w, 236);
    EXPECT_EQ(t.h, 169);
    EXPECT_EQ(t.caption, "Channel Converter");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.font, "MS Sans Serif");
    const char* fromLeft = "From left\n(-200 to 200 %)";
    const char* fromRight = "From right\n(-200 to 200 %)";
    // This is the text stored in the template, not a computed label: for 100 % FormatMixLabel
    // gives 0.0 dB. The dialog replaces it once parameters are shown.
    const char* value = "100 %\n(-96 dB)";
    // Each row gives id, class, text, x, y, width, height and style. The order counts as well,
    // because a dialog's tab order follows its template. 65535 is the id -1 in 16 bits, used for
    // controls the code never looks up.
    EXPECT_TRUE(TemplateMatches(
        t, {
               {65535, "STATIC", "&Output channels:", 6, 8, 60, 8, 0x50020000},
               {1018, "BUTTON", "Mono", 67, 8, 35, 10, 0x50020009},
               {1019, "BUTTON", "Stereo", 105, 8, 35, 10, 0x50000009},
               {65535, "BUTTON", "New &left channel", 6, 20, 109, 132, 0x50000007},
               {1012, "STATIC", fromLeft, 8, 118, 52, 16, 0x50020001},
               {1006, "ZmFader", "", 29, 47, 10, 70, 0x50011001},
               {1008, "STATIC", value, 8, 30, 52, 16, 0x50020001},
               {1013, "STATIC", fromRight, 61, 118, 52, 16, 0x50020001},
               {1007, "ZmFader", "", 82, 47, 10, 70, 0x50011001},
               {1009, "STATIC", value, 61, 30, 52, 16, 0x50020001},
               {1016, "BUTTON", "&Invert left channel mix", 12, 138, 100, 10, 0x50010003},
               {65535, "BUTTON", "New &right channel", 120, 20, 109, 132, 0x50000007},
               {1014, "STATIC", fromLeft, 122, 118, 52, 16, 0x50020001},
               {1003, "ZmFader", "", 143, 47, 10, 70, 0x50011001},
               {1010, "STATIC", value, 122, 30, 52, 16, 0x50020001},
               {1015, "STATIC", fromRight, 175, 118, 52, 16, 0x50020001},
               {1004, "ZmFader", "", 196, 47, 10, 70, 0x50011001},
               {1011, "STATIC", value, 175, 30, 52, 16, 0x50020001},
               {1017, "BUTTON", "In&vert right channel mix", 126, 138, 100, 10, 0x50010003},
               {1020, "BUTTON", "&Convert to specified output channels only (no custom mixing)", 6,
                156, 225, 10, 0x50030003},
           }));
}

TEST(ChannelLabels, WorkedLabels) {
    struct Case {
        int32_t percent;
        const char* text;
    };
    // The value is 20 * log10(|percent| / 100), cut to one decimal: 150 % gives 3.52 and shows
    // 3.5, 95 % gives -0.445 and shows -0.4. Zero has no logarithm and gets its own text.
    const Case cases[] = {
        {100, "100 %\n(0.0 dB)"},   {-100, "-100 %\n(0.0 dB)"}, {200, "200 %\n(6.0 dB)"},
        {-200, "-200 %\n(6.0 dB)"}, {150, "150 %\n(3.5 dB)"},   {50, "50 %\n(-6.0 dB)"},
        {-50, "-50 %\n(-6.0 dB)"},  {25, "25 %\n(-12.0 dB)"},   {95, "95 %\n(-0.4 dB)"},
        {99, "99 %\n(0.0 dB)"},     {1, "1 %\n(-40.0 dB)"},     {-10, "-10 %\n(-20.0 dB)"},
        {0, "0 %\n(-Inf. dB)"},
    };
    for (const Case& c : cases) {
        char text[64];
        // The buffer holds no zero byte beforehand, so the comparison succeeds only if the
        // function ends the string itself.
        std::memset(text, 'x', sizeof text);
        FormatMixLabel(text, c.percent);
        EXPECT_STREQ(text, c.text) << c.percent;
    }
}

TEST_F(ChannelDialog, PreviewMixesThePreviewCopyOnly) {
    Open(2);
    TestDoc preview(2, {1, 2, 3, 4});
    // Both frames of the copy are selected, (1, 2) and (3, 4), so a swap must give 2, 1, 4, 3.
    preview.Select(0, 1);
    info_.previewFile = preview.get();
    const std::vector<int16_t> documentBefore = doc_->Samples();
    HostCallLog log;
    ChannelParams swap = g_channelPresets[9].values;
    EXPECT_EQ(Send(PDM_PREVIEW, 1, &swap), 1);
    EXPECT_TRUE(SamplesEqual({2, 1, 4, 3}, preview.Samples()));
    EXPECT_TRUE(SamplesEqual(documentBefore, doc_->Samples()));
    // The kernel's weights count in 1/10000, so 100 % is passed on as 10000. That scaling must not
    // reach the caller's block, or the next preview would start from scaled values.
    EXPECT_EQ(swap.leftFromRight, 100) << "the block keeps its percentages";
    EXPECT_EQ(log.Matching("ProgressPrepare"),
              std::vector<std::string>{"ProgressPrepare(window, 0x11)"});
    EXPECT_EQ(log.Matching("ProgressInitEx(\"Channel"),
              std::vector<std::string>{"ProgressInitEx(\"Channel Converter\", 2)"});

    // Cleared so that the next lookup sees only the second preview; wParam 1 led to 0x11 and 0
    // leads to 0x12.
    log.Clear();
    EXPECT_EQ(Send(PDM_PREVIEW, 0, &swap), 1);
    EXPECT_EQ(log.Matching("ProgressPrepare"),
              std::vector<std::string>{"ProgressPrepare(window, 0x12)"});

    // A plain conversion that keeps the channel count previews as success without a routine.
    MixSpy spy;
    // Preset 2 converts mono to stereo without faders, and the preview copy is stereo already, so
    // there is nothing to convert.
    ChannelParams keep = g_channelPresets[2].values;
    EXPECT_EQ(Send(PDM_PREVIEW, 0, &keep), 1);
    // Creating the spy emptied the list, so the two swaps previewed earlier don't count here.
    EXPECT_TRUE(MixSpy::Calls().empty());

    // Makes the mixing routine fail with -3 until the end of the scope. The dialog reports that as
    // result 0, not as the error code.
    ScopedFaults faults("channel-mix=-3");
    EXPECT_EQ(Send(PDM_PREVIEW, 0, &swap), 0) << "a failing routine";
}

} // namespace
