// The waveform renderer: a function from (peaks, document, visible frames, size, lanes) to
// pixels on any device context, so the window paints through it into its off-screen bitmap and
// a test paints through it into a memory bitmap, with no window at all.
//
// Geometry: the view shows `frameCount` frames from `firstFrame` across the `area` rectangle;
// both may be fractional (zoomed in beyond a frame per column, the left edge falls inside a
// frame). FrameAtX(x) = floor(firstFrame + x * frameCount / width) is the frame under column
// x, the mapping a window uses for the mouse as well. With a frame or more per column, column
// x holds the frames [FrameAtX(x), FrameAtX(x + 1)); with less, a frame spans the columns
// FirstXOfFrame(f) to XOfFrame(f). One lane per channel, stacked from the top with a one-pixel
// gap; in a lane, sample v is drawn at row top + (32767 - v) * (height - 1) / 65535, so 32767
// is the top row and -32768 the bottom one.
//
// What a column shows, by zoom:
// - 256 frames or more per column: min/max from the coarsest pyramid level whose buckets fit in
//   a column, the buckets that hold any of the column's frames (never the samples);
// - fewer than 256 but at least one: the exact min/max of the column's samples, read from the
//   document (through ZkReadFrames, in one piece for the visible range: at most 256 frames per
//   column);
// - less than one frame per column: the single samples joined by lines, each at the column of
//   its frame; from kPointColumns columns a frame on (the closest zooms) each sample is also a
//   point, a square of 2 * kPointRadius + 1 pixels centred there.
// Where a column's range and the one before it do not meet (a steep edge), the column is drawn
// on to the row next to the other's, so the stroke stays unbroken.
//
// Layers, each a function of its own, drawn in this order by RenderView: the background with
// the loop bands, the waveform, loop and cue lines with their labels, the selection (a tint
// over what is there), the cursor (inverted), the play line. A caller may draw any of them alone
// (the play line over a cached picture).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sound_file.h"
#include "window/peaks.h"

namespace zm {

constexpr int kPointColumns = 8, kPointRadius = 2;

struct WaveView {
    double firstFrame = 0; // the frame position at the left edge
    double frameCount = 1; // frames across the area's width (more than 0)
    RECT area{};           // where the lanes are drawn
    int lanes = 1;         // one per channel (1 or 2)

    int width() const { return area.right - area.left; }
    double framesPerColumn() const;
    // The frame under column x (x from 0, relative to area.left); x = width() gives the end.
    int64_t FrameAtX(int x) const;
    // The last column (relative to area.left) whose FrameAtX is at most `frame`; may lie
    // outside 0..width()-1. Below a frame per column a frame covers several columns.
    int XOfFrame(int64_t frame) const;
    // The first column that holds `frame`: where its left edge is (the cursor's line before
    // it, a single sample's point).
    int FirstXOfFrame(int64_t frame) const;
    // Lane rectangle of channel `lane`.
    RECT LaneRect(int lane) const;
    // The lane at window row y: 0 or 1, or -1 outside the lanes (the gap counts as the lane
    // above). For a stereo drag: the same lane at both ends selects that channel, else both.
    int LaneAtY(int y) const;
    // The row of sample v in a lane.
    static int RowOf(const RECT& lane, int v);
};

struct WaveColors {
    COLORREF background = RGB(255, 255, 255);
    COLORREF wave = RGB(0, 96, 160);
    COLORREF centre = RGB(200, 200, 200); // the zero line of each lane
    COLORREF gap = RGB(128, 128, 128);    // the row between lanes
    COLORREF loopBand = RGB(255, 240, 200);
    COLORREF loopLine = RGB(200, 120, 0);
    COLORREF cueLine = RGB(0, 150, 0);
    COLORREF playLine = RGB(220, 0, 0);
    COLORREF selection = RGB(180, 205, 255); // multiplied into the selected columns
};

struct LoopMark {
    int32_t start = 0; // first and last frame of the loop, inclusive
    int32_t end = 0;
};

struct CueMark {
    int32_t position = 0;
    std::string label; // drawn beside the line at the top
};

// The document's sampler loops in order (the first is the sustaining loop), from sampleLoops.
std::vector<LoopMark> ReadLoops(SoundFile* sf);
// The document's cue points, labelled "Cue <id>" (the window may rename them).
std::vector<CueMark> ReadCues(SoundFile* sf);

// One column of one lane: the range drawn there (empty: nothing drawn, beyond the sound).
struct ColumnPeaks {
    std::vector<PeakRange> columns; // width() entries, per lane: lane * width() + x
};

// The ranges that DrawWaveform draws at this zoom (columns of 1 frame or more), for every lane.
// `sf` is read only below 256 frames per column. False with the reason when a read fails.
bool ComputeColumns(const PeakPyramid& peaks, SoundFile* sf, const WaveView& view, ColumnPeaks* out,
                    std::string* error);

// Background of the lanes (and the gap row between them), with every loop as a band.
void DrawBackground(HDC dc, const WaveView& view, const std::vector<LoopMark>& loops,
                    const WaveColors& colors);
// The waveform of every lane over what is already there (zero lines included). False with the
// reason when the samples could not be read (nothing is drawn for the lanes then).
bool DrawWaveform(HDC dc, const PeakPyramid& peaks, SoundFile* sf, const WaveView& view,
                  const WaveColors& colors, std::string* error);
// Start and end lines of each loop, the cue lines with their labels at the top.
void DrawMarkers(HDC dc, const WaveView& view, const std::vector<LoopMark>& loops,
                 const std::vector<CueMark>& cues, const WaveColors& colors);
// Tints the columns of the selection [first, last] in the lanes of `channelSelect` (0 left,
// 1 right, 2 both; a mono view has one lane): each pixel becomes itself AND colors.selection,
// so white turns light blue and the wave stays readable. Drawn over a clean picture (drawing
// it again changes nothing more); last < first draws nothing.
void DrawSelection(HDC dc, const WaveView& view, int64_t first, int64_t last, int channelSelect,
                   const WaveColors& colors = WaveColors{});
// The cursor: an inverted line across every lane at the left edge of `frame` (twice restores).
void DrawCursor(HDC dc, const WaveView& view, int64_t frame);
// A vertical line across every lane at the left edge of `frame`; nothing outside the view.
void DrawPlayLine(HDC dc, const WaveView& view, int64_t frame, const WaveColors& colors);

struct ViewOverlays {
    std::vector<LoopMark> loops;
    std::vector<CueMark> cues;
    int64_t selFirst = 0, selLast = -1; // last < first: no selection
    int channelSelect = 2;
    int64_t cursor = -1;    // -1: not drawn
    int64_t playFrame = -1; // -1: not playing
};
// Every layer in order.
bool RenderView(HDC dc, const PeakPyramid& peaks, SoundFile* sf, const WaveView& view,
                const ViewOverlays& overlays, const WaveColors& colors, std::string* error);

} // namespace zm
