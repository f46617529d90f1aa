// The Distortion dialog driven for real through template 104.
#include <gtest/gtest.h>

#include <cstring>

#include "distortion/distortion.h"
#include "hosted_dialog.h"
#include "test_doc.h"
#include "zelkrn32.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace {

// Runs DistortionDlgProc in a real window over a mono document of 100 frames. The tests drive it
// through dialog messages, fader positions and scrolls, then compare its controls with the
// parameter block it edits.
class DistortionDialog : public HostedDialog<DistortionParams> {
  protected:
    void SetUp() override {
        ZuSetProgressDisplay(0);
        Open(IDD_DISTORTION, DistortionDlgProc, doc_, g_distortionPresets[0].values);
    }
    // The expected label comes from the host's own formatter rather than a literal, so a test
    // checks which level is shown, not how it is spelled. Levels are tenths of a decibel, and -800
    // is the faders' floor.
    std::string LevelText(int level) {
        char text[64] = {};
        ZmFormatdBPercent(text, level, 2, 1, -800);
        return text;
    }
    TestDoc doc_{1, Ramp(100, 1)};
};

} // namespace

TEST_F(DistortionDialog, ShowsFadersLabelsAndTheClampCaption) {
    // Only the curvature is in range here. The other fields must be pulled in before they are
    // shown: -1000 to -800, 5 to 0, 500 to 400, and a hardClip of 2 to a ticked box.
    DistortionParams p{-1000, -260, 5, 500, 2};
    EXPECT_EQ(Send(PDM_SETPARAMS, 0, &p), 1);
    const struct {
        int fader, label, value;
    } faders[] = {{IDC_DISTORTION_THRESHOLD, IDC_DISTORTION_THRESHOLD_VALUE, -800},
                  {IDC_DISTORTION_CURVATURE, IDC_DISTORTION_CURVATURE_VALUE, -260},
                  {IDC_DISTORTION_DRY, IDC_DISTORTION_DRY_VALUE, 0},
                  {IDC_DISTORTION_DISTORTED, IDC_DISTORTION_DISTORTED_VALUE, 400}};
    for (const auto& f : faders) {
        EXPECT_EQ(Item(f.fader, FCM_GETPOS), f.value) << f.fader;
        EXPECT_EQ(Text(f.label), LevelText(f.value)) << f.fader;
    }
    EXPECT_EQ(IsDlgButtonChecked(window_, IDC_DISTORTION_HARD_CLIP), BST_CHECKED);
    EXPECT_EQ(Text(IDC_DISTORTION_CURVATURE_CAPTION), "&Clamp level\n(-Inf. to 0 dB)");

    // Ticking the box off changes only the caption; the fourth fader keeps its value.
    block_ = p;
    // CheckDlgButton sets the tick without sending WM_COMMAND, so the click has to be delivered
    // separately or the dialog would not react to it.
    CheckDlgButton(window_, IDC_DISTORTION_HARD_CLIP, BST_UNCHECKED);
    Command(IDC_DISTORTION_HARD_CLIP);
    EXPECT_EQ(block_.hardClip, 0);
    EXPECT_EQ(block_.curvature, -260);
    EXPECT_EQ(Text(IDC_DISTORTION_CURVATURE_CAPTION), "&Curvature\n(-Inf. to 0 dB)");
}

TEST_F(DistortionDialog, ReadsControlsAndLoadsPresets) {
    Item(IDC_DISTORTION_THRESHOLD, FCM_SETPOS, 1, -123);
    Item(IDC_DISTORTION_CURVATURE, FCM_SETPOS, 1, -45);
    Item(IDC_DISTORTION_DRY, FCM_SETPOS, 1, -800);
    Item(IDC_DISTORTION_DISTORTED, FCM_SETPOS, 1, 321);
    CheckDlgButton(window_, IDC_DISTORTION_HARD_CLIP, BST_UNCHECKED);
    DistortionParams p{};
    // Index 0xFFFF asks for what the controls hold now instead of a preset row.
    EXPECT_EQ(Send(PDM_GETPARAMS, 0xFFFF, &p), 1);
    EXPECT_EQ(p.threshold, -123);
    EXPECT_EQ(p.curvature, -45);
    EXPECT_EQ(p.dryOut, -800);
    EXPECT_EQ(p.distortedOut, 321);
    EXPECT_EQ(p.hardClip, 0);

    EXPECT_EQ(Send(PDM_GETPARAMS, 6, &p), 1);
    EXPECT_STREQ(info_.presetName, "Soft clip");
    EXPECT_EQ(p.threshold, -259);
    // Row 0 has no name, so loading it changes the values but leaves the name of the row loaded
    // before it.
    EXPECT_EQ(Send(PDM_GETPARAMS, 0, &p), 1);
    EXPECT_STREQ(info_.presetName, "Soft clip");
    const DistortionParams before = p;
    // 7 is one past the last row. A refused index answers 0 and must leave p as it was.
    for (WPARAM index : {7, 0xFFFE})
        EXPECT_EQ(Send(PDM_GETPARAMS, index, &p), 0);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    EXPECT_FALSE(Raw(0x603, 0, &p));
}

TEST_F(DistortionDialog, FaderScrollsUpdateTheLiveBlock) {
    Send(PDM_SETPARAMS, 0, &block_);
    Scroll(WM_VSCROLL, IDC_DISTORTION_DISTORTED, SB_TOP);
    EXPECT_EQ(block_.distortedOut, 400);
    EXPECT_EQ(Text(IDC_DISTORTION_DISTORTED_VALUE), LevelText(400));
    Scroll(WM_VSCROLL, IDC_DISTORTION_THRESHOLD, SB_BOTTOM);
    EXPECT_EQ(block_.threshold, -800);
    // One line up is one tenth of a decibel louder: -60 becomes -59.
    Scroll(WM_VSCROLL, IDC_DISTORTION_DRY, SB_LINEUP);
    EXPECT_EQ(block_.dryOut, -59);
    EXPECT_EQ(block_.curvature, -400);

    // A scroll that lands on the stored value rewrites nothing.
    SetText(IDC_DISTORTION_DRY_VALUE, "untouched");
    Scroll(WM_VSCROLL, IDC_DISTORTION_DRY, SB_THUMBPOSITION, -59);
    EXPECT_EQ(Text(IDC_DISTORTION_DRY_VALUE), "untouched");
    Scroll(WM_VSCROLL, IDC_DISTORTION_DRY, SB_TOP);
    EXPECT_EQ(block_.dryOut, 0);
    EXPECT_EQ(Text(IDC_DISTORTION_DRY_VALUE), LevelText(0));
}

// The preview distorts the copy; the dialog's block keeps its levels in tenths of a decibel.
TEST_F(DistortionDialog, PreviewLeavesTheBlockUnchanged) {
    const auto in = Sine(300, 1, 30, 20000);
    TestDoc preview(1, in);
    preview.Select(0, 299, 0);
    info_.previewFile = preview;
    DistortionParams p = g_distortionPresets[5].values;
    const DistortionParams before = p;
    EXPECT_EQ(Send(PDM_PREVIEW, 0, &p), 1);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    EXPECT_NE(preview.At(7), in[7]);
    EXPECT_TRUE(SamplesEqual(Ramp(100, 1), doc_.Samples()));
    {
        // When the host operation fails the preview answers 0, yet p must still come back in
        // tenths of a decibel, so restoring it cannot depend on success.
        ScopedFaults faults("modify-fail=-3");
        EXPECT_EQ(Send(PDM_PREVIEW, 0, &p), 0);
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    }
}
