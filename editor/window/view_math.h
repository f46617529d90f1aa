// The arithmetic of the waveform view, kept apart from the window so it can be tested alone:
// which frame a pixel column shows, zooming around a point, scrolling within the sound, which
// lane a point lies in, and the access keys of menu texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zm {

// The visible part of a sound: `first` is the frame at the left edge (fractional while zoomed
// in beyond one frame a pixel), `perPixel` the frames per pixel column, `width` the columns.
struct ViewRange {
    double first = 0;
    double perPixel = 1;
    int width = 1;
    int32_t length = 0; // frames of the sound

    int32_t FrameAt(int x) const; // the frame under column x, clamped to 0 .. length
    double XOf(double frame) const { return (frame - first) / perPixel; }
    double VisibleFrames() const { return perPixel * width; }
};

// The closest zoom in is 1/16 frame a pixel; the widest shows the whole sound.
constexpr double kMinPerPixel = 1.0 / 16;

// Keeps `first` and `perPixel` inside the sound: never wider than the whole sound, never scrolled
// past either end.
void ClampView(ViewRange* view);
// The whole sound in the width.
void ShowAll(ViewRange* view);
// Zooms by `factor` (< 1 zooms in) keeping the frame under column `x` where it is.
void ZoomAround(ViewRange* view, double factor, int x);
// Shows frames first .. first + count - 1 across the width.
void ShowFrames(ViewRange* view, int32_t first, int32_t count);

// The lane of a stereo view that a y coordinate falls in: 0 top (left), 1 bottom (right); the
// lanes share `height` equally. A mono view has one lane, 0.
int LaneAt(int y, int top, int height, int channels);
// The channel choice of a drag from lane `from` to lane `to`: that lane's channel when both are
// the same one in a stereo sound, else both (2). A mono sound always gives 0.
int32_t ChannelOfDrag(int from, int to, int channels);

// Access keys for the items of one menu: `&` before the first letter (or digit) of each text not
// already taken by an earlier item, case-insensitive, in order; a text that has its `&` already
// keeps it and takes its letter. A text whose letters are all taken gets none. Everything after
// a tab (the shortcut shown beside the item) is left alone.
std::vector<std::string> WithAccessKeys(const std::vector<std::string>& texts);

} // namespace zm
