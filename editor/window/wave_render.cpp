// The waveform renderer. Each lane's columns go to GDI in one PolyPolyline call (a vertical
// segment per column), so a redraw costs a few thousand peak look-ups and a handful of GDI
// calls whatever the length of the sound.
#include "window/wave_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/bytes.h"
#include "document/document_io.h"
#include "zelkrn32_ext.h"

namespace zm {
namespace {

// Paints a waveform view in layers, from the lane backgrounds up to the play line, in the order
// RenderView calls them; later layers draw over or combine with earlier ones. WaveView supplies
// the shared geometry, turning columns into frames and back and placing samples vertically in
// their lanes. DrawWaveform works in two ways: with a frame or more per column it draws
// minimum-to-maximum segments from ComputeColumns, which uses the peak pyramid or reads the
// samples, and closer in it joins single samples by lines. Loops and cues are read separately and
// passed in as overlays.
constexpr int kLaneGap = 1;

// A pen or brush selected for a scope.
class Selected {
  public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
    ~Selected() {
        // The old object goes back first: GDI does not delete a pen or brush still selected in a
        // DC.
        SelectObject(dc_, old_);
        DeleteObject(object_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

  private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ old_;
};

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The columns [x0, x1] (relative to the area) clipped to the area, as window x coordinates;
// false when nothing is left.
bool ClipColumns(const WaveView& view, int64_t x0, int64_t x1, int* left, int* right) {
    // With 100 columns and the area starting at 10, columns -5 to 3 become left 10 and right 14;
    // right is exclusive, as FillRect and the PatBlt width need it.
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, view.width() - 1);
    if (x0 > x1) return false;
    *left = view.area.left + static_cast<int>(x0);
    *right = view.area.left + static_cast<int>(x1) + 1;
    return true;
}

void VerticalLine(HDC dc, const WaveView& view, int x, COLORREF colour) {
    if (x < 0 || x >= view.width()) return;
    Selected pen(dc, CreatePen(PS_SOLID, 1, colour));
    MoveToEx(dc, view.area.left + x, view.area.top, nullptr);
    // LineTo leaves out its end point, so the exclusive bottom gives a line of the full height.
    LineTo(dc, view.area.left + x, view.area.bottom);
}

// Samples of frames [first, end) of the document, clipped to the sound; `got` tells where they
// start.
bool ReadVisible(SoundFile* sf, int64_t first, int64_t end, std::vector<int16_t>* samples,
                 int64_t* got, std::string* error) {
    first = std::max<int64_t>(first, 0);
    end = std::min<int64_t>(end, sf->lengthSamples);
    *got = first;
    samples->clear();
    if (first >= end) return true;
    const int32_t count = static_cast<int32_t>(end - first);
    samples->resize(static_cast<size_t>(count) * sf->channels);
    if (ZkReadFrames(sf, static_cast<int32_t>(first), count, samples->data()) != count)
        return Fail(error, "cannot read the samples to draw: " + KernelError());
    return true;
}

} // namespace

double WaveView::framesPerColumn() const {
    return width() > 0 ? frameCount / width() : 0.0;
}

int64_t WaveView::FrameAtX(int x) const {
    // The product first: whole numbers stay exact, so integer views have integer columns.
    return static_cast<int64_t>(std::floor(firstFrame + x * frameCount / std::max(width(), 1)));
}

int WaveView::XOfFrame(int64_t frame) const {
    // The largest x with FrameAtX(x) <= frame: estimated, then settled against FrameAtX itself
    // so that the two never disagree by a rounding.
    const double perColumn = std::max(frameCount, 1e-9) / std::max(width(), 1);
    // At 10 frames a column from frame 0, frame 25 gives ceil(26 / 10) - 1 = 2, the column of
    // frames 20 to 29.
    double estimate = std::ceil((static_cast<double>(frame) + 1 - firstFrame) / perColumn) - 1;
    // Bounded before the cast, as converting a double outside the range of int is undefined. The
    // loops below stop at the same limits.
    estimate = std::clamp(estimate, -1e6, 1e9);
    int x = static_cast<int>(estimate);
    while (x < 1000000000 && FrameAtX(x + 1) <= frame)
        ++x;
    while (x > -1000000 && FrameAtX(x) > frame)
        --x;
    return x;
}

int WaveView::FirstXOfFrame(int64_t frame) const {
    // Below a frame per column the columns after the previous frame's show this one.
    return std::min(XOfFrame(frame - 1) + 1, XOfFrame(frame));
}

RECT WaveView::LaneRect(int lane) const {
    const int n = std::max(lanes, 1);
    const int height = area.bottom - area.top;
    // A height of 101 gives two lanes of 50 rows around one gap row. With 100 the lanes get 49
    // rows each and the last row of the area stays in the gap colour.
    const int laneHeight = std::max((height - kLaneGap * (n - 1)) / n, 1);
    RECT r = area;
    r.top = area.top + lane * (laneHeight + kLaneGap);
    r.bottom = r.top + laneHeight;
    return r;
}

int WaveView::LaneAtY(int y) const {
    if (y < area.top || y >= area.bottom) return -1;
    // Searched from the bottom, so the gap row belongs to the lane above it and spare rows below
    // the last lane belong to that lane.
    for (int lane = std::max(lanes, 1) - 1; lane >= 0; --lane)
        if (y >= LaneRect(lane).top) return lane;
    return 0;
}

int WaveView::RowOf(const RECT& lane, int v) {
    const int64_t height = lane.bottom - lane.top;
    // Rows grow downward: 32767 lands on the lane's top row and -32768 on its last, height - 1
    // below. In a lane of 101 rows, value 0 falls on row 49.
    return lane.top + static_cast<int>((32767 - static_cast<int64_t>(v)) * (height - 1) / 65535);
}

std::vector<LoopMark> ReadLoops(SoundFile* sf) {
    std::vector<LoopMark> loops;
    const void* data = nullptr;
    const uint32_t size = ZkGetSamplerChunk(sf, &data);
    if (size < 36 || data == nullptr) return loops;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t count = 0;
    std::memcpy(&count, bytes + 28, 4);
    // The stored count is held to the bytes present: a chunk of 84 bytes has room for (84 - 36) /
    // 24 = 2 loops even if it names more. The size check above keeps the subtraction from
    // wrapping.
    count = std::min<uint32_t>(count, (size - 36) / 24);
    for (uint32_t i = 0; i < count; ++i) {
        LoopMark loop;
        std::memcpy(&loop.start, bytes + 36 + 24 * i + 8, 4);
        std::memcpy(&loop.end, bytes + 36 + 24 * i + 12, 4);
        loops.push_back(loop);
    }
    return loops;
}

std::vector<CueMark> ReadCues(SoundFile* sf) {
    std::vector<CueMark> marks;
    // A first call without a buffer asks for the number; the second result is clamped, so the loop
    // stays inside the vector whatever comes back.
    const int32_t n = ZkGetCues(sf, nullptr, 0);
    if (n <= 0) return marks;
    std::vector<ZkCue> cues(static_cast<size_t>(n));
    const int32_t got = std::clamp(ZkGetCues(sf, cues.data(), n), 0, n);
    for (int32_t i = 0; i < got; ++i)
        marks.push_back(CueMark{cues[i].position, "Cue " + std::to_string(cues[i].id)});
    return marks;
}

bool ComputeColumns(const PeakPyramid& peaks, SoundFile* sf, const WaveView& view, ColumnPeaks* out,
                    std::string* error) {
    const int width = std::max(view.width(), 0);
    const int lanes = std::min(view.lanes, peaks.channels());
    // Sized for the lanes asked for, so lanes beyond the sound's channels keep a default range.
    // Columns lie lane after lane, at lane * width + x.
    out->columns.assign(static_cast<size_t>(width) * std::max(view.lanes, 1), PeakRange{});
    const int level = PeakPyramid::LevelFor(view.framesPerColumn());
    if (level >= 0) {
        for (int lane = 0; lane < lanes; ++lane)
            for (int x = 0; x < width; ++x)
                out->columns[static_cast<size_t>(lane) * width + x] =
                    peaks.Span(level, view.FrameAtX(x), view.FrameAtX(x + 1), lane);
        return true;
    }
    std::vector<int16_t> samples;
    int64_t from = 0;
    if (!ReadVisible(sf, view.FrameAtX(0), view.FrameAtX(width), &samples, &from, error))
        return false;
    const int ch = sf->channels;
    const int64_t have = static_cast<int64_t>(samples.size()) / ch;
    for (int x = 0; x < width; ++x) {
        // Made relative to the first frame read and held to the frames there are; a column outside
        // the sound gets f0 >= f1 and keeps its default range.
        const int64_t f0 = std::max(view.FrameAtX(x), from) - from;
        const int64_t f1 = std::min(view.FrameAtX(x + 1) - from, have);
        for (int lane = 0; lane < lanes && lane < ch; ++lane) {
            PeakRange& r = out->columns[static_cast<size_t>(lane) * width + x];
            for (int64_t f = f0; f < f1; ++f)
                r.Add(samples[static_cast<size_t>(f * ch + lane)]);
        }
    }
    return true;
}

void DrawBackground(HDC dc, const WaveView& view, const std::vector<LoopMark>& loops,
                    const WaveColors& colors) {
    Fill(dc, view.area, colors.gap);
    for (int lane = 0; lane < std::max(view.lanes, 1); ++lane) {
        const RECT r = view.LaneRect(lane);
        Fill(dc, r, colors.background);
        for (const LoopMark& loop : loops) {
            int left = 0, right = 0;
            if (ClipColumns(view, view.FirstXOfFrame(loop.start), view.XOfFrame(loop.end), &left,
                            &right))
                Fill(dc, RECT{left, r.top, right, r.bottom}, colors.loopBand);
        }
        RECT zero = r;
        // Drawn after the loop bands so that they do not cover the centre row.
        zero.top = WaveView::RowOf(r, 0);
        zero.bottom = zero.top + 1;
        Fill(dc, zero, colors.centre);
    }
}

bool DrawWaveform(HDC dc, const PeakPyramid& peaks, SoundFile* sf, const WaveView& view,
                  const WaveColors& colors, std::string* error) {
    const int width = view.width();
    if (width <= 0 || view.area.bottom <= view.area.top) return true;
    Selected pen(dc, CreatePen(PS_SOLID, 1, colors.wave));
    const int lanes = std::min(std::max(view.lanes, 1), static_cast<int>(sf->channels));
    if (view.frameCount >= width) { // a frame or more per column
        ColumnPeaks columns;
        if (!ComputeColumns(peaks, sf, view, &columns, error)) return false;
        std::vector<POINT> points;
        std::vector<DWORD> counts;
        points.reserve(static_cast<size_t>(width) * 2);
        counts.reserve(static_cast<size_t>(width));
        for (int lane = 0; lane < lanes; ++lane) {
            const RECT r = view.LaneRect(lane);
            points.clear();
            counts.clear();
            int prevTop = -1, prevBottom = -1; // rows of the column before; -1: none
            for (int x = 0; x < width; ++x) {
                const PeakRange& c = columns.columns[static_cast<size_t>(lane) * width + x];
                if (c.empty()) {
                    // Breaks the joining, so no segment bridges columns without samples.
                    prevTop = -1;
                    continue;
                }
                const int top = WaveView::RowOf(r, c.max), bottom = WaveView::RowOf(r, c.min);
                const int px = view.area.left + x;
                int from = top, to = bottom;
                // Neighbouring columns are joined without a hole: after rows 30 to 40, a column of
                // 10 to 20 is stretched down to 29; after 10 to 20, one of 30 to 40 starts at 21.
                // Both cannot apply at once.
                if (prevTop >= 0 && prevTop > bottom) to = prevTop - 1;      // rose from below
                if (prevTop >= 0 && prevBottom < top) from = prevBottom + 1; // fell from above
                points.push_back(POINT{px, from});
                // One row further, because GDI leaves out the end point of a line.
                points.push_back(POINT{px, to + 1});
                counts.push_back(2);
                // The column's own rows are kept, not the stretched ones, so one jump does not
                // carry into the next column.
                prevTop = top;
                prevBottom = bottom;
            }
            if (!counts.empty())
                PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
        }
        return true;
    }
    // Less than a frame per column: every sample a point, joined by lines; one frame beyond
    // each edge so the lines run out of the view.
    std::vector<int16_t> samples;
    int64_t from = 0;
    if (!ReadVisible(sf, view.FrameAtX(0) - 1, view.FrameAtX(width) + 2, &samples, &from, error))
        return false;
    const int ch = sf->channels;
    const int64_t have = static_cast<int64_t>(samples.size()) / ch;
    if (have == 0) return true;
    HRGN clip = CreateRectRgnIndirect(&view.area);
    // The saved state brings back the caller's clipping afterwards; without the clip, the points
    // beyond the edges would paint outside the area.
    const int saved = SaveDC(dc);
    ExtSelectClipRgn(dc, clip, RGN_AND);
    std::vector<POINT> points(static_cast<size_t>(have));
    for (int lane = 0; lane < lanes; ++lane) {
        const RECT r = view.LaneRect(lane);
        for (int64_t i = 0; i < have; ++i)
            points[static_cast<size_t>(i)] =
                POINT{view.area.left + view.FirstXOfFrame(from + i),
                      WaveView::RowOf(r, samples[static_cast<size_t>(i * ch + lane)])};
        Polyline(dc, points.data(), static_cast<int>(have));
        // A polyline leaves out its last point.
        const POINT& last = points.back();
        MoveToEx(dc, last.x, last.y, nullptr);
        LineTo(dc, last.x + 1, last.y);
        // Zoomed in to kPointColumns columns a frame or closer, every sample is a point of its
        // own on the line.
        if (view.framesPerColumn() <= 1.0 / kPointColumns) {
            HBRUSH brush = CreateSolidBrush(colors.wave);
            for (const POINT& p : points) {
                const RECT dot{p.x - kPointRadius, p.y - kPointRadius, p.x + kPointRadius + 1,
                               p.y + kPointRadius + 1};
                FillRect(dc, &dot, brush);
            }
            DeleteObject(brush);
        }
    }
    RestoreDC(dc, saved);
    DeleteObject(clip);
    return true;
}

void DrawMarkers(HDC dc, const WaveView& view, const std::vector<LoopMark>& loops,
                 const std::vector<CueMark>& cues, const WaveColors& colors) {
    for (const LoopMark& loop : loops) {
        // The start line stands at its frame's first column and the end line at the last one,
        // matching the edges of the band in DrawBackground.
        VerticalLine(dc, view, view.FirstXOfFrame(loop.start), colors.loopLine);
        VerticalLine(dc, view, view.XOfFrame(loop.end), colors.loopLine);
    }
    if (cues.empty()) return;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, colors.cueLine);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (const CueMark& cue : cues) {
        const int x = view.FirstXOfFrame(cue.position);
        if (x < 0 || x >= view.width()) continue;
        VerticalLine(dc, view, x, colors.cueLine);
        TextOutA(dc, view.area.left + x + 2, view.area.top + 1, cue.label.c_str(),
                 static_cast<int>(cue.label.size()));
    }
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
}

void DrawSelection(HDC dc, const WaveView& view, int64_t first, int64_t last, int channelSelect,
                   const WaveColors& colors) {
    if (last < first) return;
    int left = 0, right = 0;
    if (!ClipColumns(view, view.FirstXOfFrame(first), view.XOfFrame(last), &left, &right)) return;
    const int lanes = std::max(view.lanes, 1);
    RECT r = view.area;
    // A single channel of a stereo view marks its own lane; otherwise the selection covers the
    // whole area, gap included.
    if (lanes == 2 && channelSelect != 2) r = view.LaneRect(channelSelect == 1 ? 1 : 0);
    constexpr DWORD kPatternAndDestination = 0x00A000C9;
    // The AND keeps a dark waveform visible: white under it takes the selection colour, black
    // stays black.
    Selected brush(dc, CreateSolidBrush(colors.selection));
    PatBlt(dc, left, r.top, right - left, r.bottom - r.top, kPatternAndDestination);
}

void DrawCursor(HDC dc, const WaveView& view, int64_t frame) {
    const int x = view.FirstXOfFrame(frame);
    if (x < 0 || x >= view.width()) return;
    // Inverting needs no colour, and a second call at the same place undoes the first.
    PatBlt(dc, view.area.left + x, view.area.top, 1, view.area.bottom - view.area.top, DSTINVERT);
}

void DrawPlayLine(HDC dc, const WaveView& view, int64_t frame, const WaveColors& colors) {
    VerticalLine(dc, view, view.FirstXOfFrame(frame), colors.playLine);
}

bool RenderView(HDC dc, const PeakPyramid& peaks, SoundFile* sf, const WaveView& view,
                const ViewOverlays& overlays, const WaveColors& colors, std::string* error) {
    DrawBackground(dc, view, overlays.loops, colors);
    // A failed read does not end the picture: the remaining layers are still drawn and the failure
    // is returned at the end.
    const bool drawn = DrawWaveform(dc, peaks, sf, view, colors, error);
    DrawMarkers(dc, view, overlays.loops, overlays.cues, colors);
    DrawSelection(dc, view, overlays.selFirst, overlays.selLast, overlays.channelSelect, colors);
    if (overlays.cursor >= 0) DrawCursor(dc, view, overlays.cursor);
    if (overlays.playFrame >= 0) DrawPlayLine(dc, view, overlays.playFrame, colors);
    return drawn;
}

} // namespace zm
