// The window's arithmetic: access keys of menu texts, zoom and scroll limits, the frame under a
// column, lanes and the channel of a drag.
#include <gtest/gtest.h>

#include "window/view_math.h"

namespace zm {
namespace {

TEST(AccessKeys, FirstFreeLetterInOrder) {
    struct Case {
        std::vector<std::string> in, out;
    } cases[] = {
        // The plug-in's Effects menu in table order, Repeat Last Command taking its key last.
        {{"Volume...", "Insert Silence...", "DC Offset...", "Delay/Echo", "Distortion...",
          "Invert/Flip", "Mute", "Reverse", "Smooth/Enhance...", "Fade", "Crossfade Loop...",
          "Channel Converter...", "Convert to 8-Bit...", "Repeat Last Command\tCtrl+R"},
         {"&Volume...", "&Insert Silence...", "&DC Offset...", "D&elay/Echo", "Di&stortion...",
          "I&nvert/Flip", "&Mute", "&Reverse", "Sm&ooth/Enhance...", "&Fade", "&Crossfade Loop...",
          "C&hannel Converter...", "Conver&t to 8-Bit...", "Re&peat Last Command\tCtrl+R"}},
        // A letter after the tab is not a key; an item with its own & keeps it and its letter
        // is taken for the others; digits count.
        {{"Open...\tCtrl+O", "&Save", "Save As...", "1 song.wav", "Exit"},
         {"&Open...\tCtrl+O", "&Save", "S&ave As...", "&1 song.wav", "&Exit"}},
        // All letters taken: no key rather than a wrong one.
        {{"ab", "ab", "ab"}, {"&ab", "a&b", "ab"}},
        {{"", "x"}, {"", "&x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithAccessKeys(c.in), c.out);
}

TEST(View, ZoomAroundKeepsThePointerFrameAndStaysInside) {
    ViewRange v;
    v.length = 132300;
    v.width = 1000;
    ShowAll(&v);
    EXPECT_DOUBLE_EQ(v.first, 0);
    EXPECT_DOUBLE_EQ(v.perPixel, 132.3);
    const int32_t under = v.FrameAt(250);
    ZoomAround(&v, 0.5, 250);
    EXPECT_NEAR(v.FrameAt(250), under, 1);
    EXPECT_DOUBLE_EQ(v.perPixel, 66.15);
    // Zooming out past the whole sound stops at the whole sound, scrolled to its start.
    ZoomAround(&v, 100, 900);
    EXPECT_DOUBLE_EQ(v.perPixel, 132.3);
    EXPECT_DOUBLE_EQ(v.first, 0);
    // Zooming in stops at 16 columns a frame.
    for (int i = 0; i < 40; ++i)
        ZoomAround(&v, 0.5, 999);
    EXPECT_DOUBLE_EQ(v.perPixel, kMinPerPixel);
    EXPECT_LE(v.first + v.VisibleFrames(), v.length);
}

TEST(View, ScrollAndFramesAreClampedToTheSound) {
    ViewRange v;
    v.length = 1000;
    v.width = 100;
    ShowFrames(&v, 950, 100); // would run past the end: pulled back
    EXPECT_DOUBLE_EQ(v.perPixel, 1);
    EXPECT_DOUBLE_EQ(v.first, 900);
    EXPECT_EQ(v.FrameAt(0), 900);
    EXPECT_EQ(v.FrameAt(99), 999);
    EXPECT_EQ(v.FrameAt(500), 1000); // past the right edge: the end of the sound
    EXPECT_EQ(v.FrameAt(-50), 850);
    v.first = -40;
    ClampView(&v);
    EXPECT_DOUBLE_EQ(v.first, 0);
    EXPECT_EQ(v.FrameAt(-5), 0);
    ViewRange empty; // a sound without frames must not divide by zero
    empty.width = 50;
    ShowAll(&empty);
    EXPECT_EQ(empty.FrameAt(10), 0);
}

TEST(View, LanesAndTheChannelOfADrag) {
    struct Case {
        int y, channels, lane;
    } lanes[] = {{10, 2, 0}, {49, 2, 0}, {50, 2, 1}, {99, 2, 1}, {80, 1, 0}};
    for (const Case& c : lanes)
        EXPECT_EQ(LaneAt(c.y, 0, 100, c.channels), c.lane) << c.y;
    EXPECT_EQ(ChannelOfDrag(0, 0, 2), 0);
    EXPECT_EQ(ChannelOfDrag(1, 1, 2), 1);
    EXPECT_EQ(ChannelOfDrag(0, 1, 2), 2);
    EXPECT_EQ(ChannelOfDrag(1, 0, 2), 2);
    EXPECT_EQ(ChannelOfDrag(0, 0, 1), 0);
}

} // namespace
} // namespace zm
