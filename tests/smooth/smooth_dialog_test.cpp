// The Smooth/Enhance dialog driven for real through template 108.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hosted_dialog.h"
#include "smooth/smooth.h"
#include "test_doc.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace {

// Opens the dialog over a one-channel ramp document before each test, starting from operation 0.
// The tests then send it preset, scroll and preview messages and compare the places where the
// setting appears: the trackbar, the text beside it and the parameter block. Preview gets a second
// document, so changes to the dialog's own one would show.
class SmoothDialog : public HostedDialog<SmoothParams> {
  protected:
    void SetUp() override {
        ZuSetProgressDisplay(0);
        Open(IDD_SMOOTH, SmoothEnhanceDlgProc, doc_, SmoothParams{0});
    }
    TestDoc doc_{1, Ramp(100, 1)};
};

} // namespace

TEST_F(SmoothDialog, ShowsReadsAndLoadsPresets) {
    SmoothParams p{9};
    EXPECT_EQ(Send(PDM_SETPARAMS, 0, &p), 1);
    EXPECT_EQ(p.operation, 5); // clamped, then shown clamped
    EXPECT_EQ(Text(IDC_SMOOTH_VALUE), "5");
    EXPECT_EQ(Item(IDC_SMOOTH_TRACKBAR, FCM_GETPOS), 5);

    Item(IDC_SMOOTH_TRACKBAR, FCM_SETPOS, 1, -4);
    SmoothParams read{0};
    // With 0xFFFF the answer comes from the trackbar, moved just above; smaller numbers pick a
    // preset row.
    EXPECT_EQ(Send(PDM_GETPARAMS, 0xFFFF, &read), 1);
    EXPECT_EQ(read.operation, -4);

    SmoothParams loaded{-2};
    EXPECT_EQ(Send(PDM_GETPARAMS, 1, &loaded), 1);
    EXPECT_EQ(loaded.operation, 3);
    EXPECT_STREQ(info_.presetName, "Boost high frequencies");
    EXPECT_EQ(Send(PDM_GETPARAMS, 0, &loaded), 1);
    EXPECT_EQ(loaded.operation, 0);
    EXPECT_STREQ(info_.presetName, "Boost high frequencies"); // row 0 has no name
    // Only rows 0 and 1 exist, so this fails and operation keeps the 0 loaded from row 0.
    EXPECT_EQ(Send(PDM_GETPARAMS, 2, &loaded), 0);
    EXPECT_EQ(Send(PDM_GETPARAMS, 0xFFFE, &loaded), 0);
    EXPECT_EQ(loaded.operation, 0);
    EXPECT_FALSE(Raw(0x603, 0, &loaded));
    EXPECT_FALSE(Raw(WM_COMMAND, IDC_SMOOTH_VALUE, nullptr));
    EXPECT_TRUE(Raw(PDM_VALIDATE, 0, &loaded));
}

TEST_F(SmoothDialog, TrackbarRangeAndScrollUpdateTheLiveBlock) {
    Scroll(WM_HSCROLL, IDC_SMOOTH_TRACKBAR, SB_LEFT);
    EXPECT_EQ(block_.operation, -5);
    EXPECT_EQ(Text(IDC_SMOOTH_VALUE), "-5");
    Scroll(WM_HSCROLL, IDC_SMOOTH_TRACKBAR, SB_RIGHT);
    EXPECT_EQ(block_.operation, 5);
    // One step left of the maximum: 5 becomes 4.
    Scroll(WM_HSCROLL, IDC_SMOOTH_TRACKBAR, SB_LINELEFT);
    EXPECT_EQ(block_.operation, 4);
    EXPECT_EQ(Item(IDC_SMOOTH_TRACKBAR, FCM_GETPOS), 4);
}

TEST_F(SmoothDialog, PreviewFiltersTheCopyOnly) {
    const auto in = Sine(400, 1, 3, 10000);
    TestDoc preview(1, in);
    preview.Select(0, 399, 0);
    info_.previewFile = preview;
    SmoothParams p{-5};
    for (WPARAM w : {0, 1})
        EXPECT_EQ(Send(PDM_PREVIEW, w, &p), 1);
    // Frame 200 is far from the 16-frame border ramps, which mix the unfiltered signal back in.
    EXPECT_LT(std::abs(preview.At(200)), std::abs(in[200]) / 4);
    EXPECT_TRUE(SamplesEqual(Ramp(100, 1), doc_.Samples()));
}
