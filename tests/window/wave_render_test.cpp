// The waveform renderer on its own: a known sound drawn into a memory bitmap at several zooms,
// each column's topmost and bottommost wave pixels checked against the min/max the samples
// give; the selection, loop bands and play line at the columns of their frames.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "test_doc.h"
#include "window/memory_bitmap.h"
#include "window/peaks.h"
#include "window/wave_render.h"

namespace {

using zm::PeakPyramid;
using zm::PeakRange;
using zm::WaveView;

// Pixels as the renderer left them, compared whole.
std::vector<uint32_t> Snapshot(const zm::MemoryBitmap& b) {
    return std::vector<uint32_t>(b.Pixels(), b.Pixels() + size_t(b.width()) * b.height());
}

// A slow sweep in the left channel, a square-ish wave with a growing level in the right, a
// full-scale spike in each, so columns at every zoom differ; and a stretch that jumps between
// two levels every two frames, where neighbouring columns do not meet.
int16_t Known(int32_t frame, int channel) {
    if (frame == 123457) return channel ? -32768 : 32767;
    if (frame >= 200000 && frame < 201000) return (frame / 2) % 2 ? -30000 : 30000;
    if (channel == 0) return static_cast<int16_t>((frame * 37) % 50000 - 25000);
    const int level = std::min(30000, frame / 10);
    return static_cast<int16_t>((frame / 700) % 2 ? level : -level);
}

constexpr int32_t kFrames = 300000;

PeakRange Brute(const std::vector<int16_t>& s, int channel, int64_t first, int64_t end) {
    PeakRange r;
    for (int64_t f = std::max<int64_t>(first, 0); f < std::min<int64_t>(end, kFrames); ++f)
        r.Add(s[static_cast<size_t>(f * 2 + channel)]);
    return r;
}

// What a column must show: the exact samples below 256 frames per column, else whole buckets of
// the coarsest level that fits.
PeakRange Expected(const std::vector<int16_t>& s, const WaveView& view, int x, int channel) {
    const int64_t f0 = view.FrameAtX(x), f1 = view.FrameAtX(x + 1);
    const int level = PeakPyramid::LevelFor(view.framesPerColumn());
    if (level < 0) return Brute(s, channel, f0, f1);
    const int64_t size = PeakPyramid::kBucketFrames[level];
    const int64_t end = std::min<int64_t>(f1, kFrames);
    if (f0 >= end) return PeakRange{};
    return Brute(s, channel, f0 / size * size, (end + size - 1) / size * size);
}

const zm::WaveColors kColors{};

struct Zoom {
    int64_t first, count;
    int width;
};

class RenderZoom : public ::testing::TestWithParam<Zoom> {};

TEST_P(RenderZoom, ColumnsShowTheMinAndMaxOfTheirFrames) {
    const Zoom& z = GetParam();
    TestDoc doc(2, kFrames, Known);
    const std::vector<int16_t> samples = doc.Samples();
    PeakPyramid peaks;
    std::string error;
    ASSERT_TRUE(peaks.Build(doc, &error)) << error;
    constexpr int kHeight = 201;
    zm::MemoryBitmap bitmap(z.width + 20, kHeight + 10);
    WaveView view;
    view.firstFrame = z.first;
    view.frameCount = z.count;
    view.area = RECT{10, 5, 10 + z.width, 5 + kHeight};
    view.lanes = 2;
    zm::DrawBackground(bitmap.dc(), view, {}, kColors);
    ASSERT_TRUE(zm::DrawWaveform(bitmap.dc(), peaks, doc, view, kColors, &error)) << error;
    int checked = 0;
    for (int lane = 0; lane < 2; ++lane) {
        const RECT r = view.LaneRect(lane);
        PeakRange before; // the column to the left
        for (int x = 0; x < z.width; ++x) {
            const PeakRange want = Expected(samples, view, x, lane);
            int top = -1, bottom = -1;
            for (int y = r.top; y < r.bottom; ++y)
                if (bitmap.At(view.area.left + x, y) == kColors.wave) {
                    if (top < 0) top = y;
                    bottom = y;
                }
            const PeakRange left = before;
            before = want;
            if (want.empty()) {
                ASSERT_EQ(top, -1) << "lane " << lane << " column " << x << " beyond the sound";
                continue;
            }
            // The column's own rows, drawn on to meet the column before where they do not.
            int wantTop = WaveView::RowOf(r, want.max), wantBottom = WaveView::RowOf(r, want.min);
            if (!left.empty()) {
                const int leftTop = WaveView::RowOf(r, left.max);
                const int leftBottom = WaveView::RowOf(r, left.min);
                if (leftTop > wantBottom) wantBottom = leftTop - 1;
                if (leftBottom < wantTop) wantTop = leftBottom + 1;
            }
            ASSERT_EQ(top, wantTop) << "lane " << lane << " column " << x;
            ASSERT_EQ(bottom, wantBottom) << "lane " << lane << " column " << x;
            for (int y = top; y <= bottom; ++y)
                ASSERT_EQ(bitmap.At(view.area.left + x, y), kColors.wave)
                    << "gap in lane " << lane << " column " << x << " row " << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    // Nothing outside the area.
    for (int y = 0; y < kHeight + 10; ++y)
        for (int x : {0, 9, 10 + z.width, z.width + 19})
            ASSERT_EQ(bitmap.At(x, y), RGB(0, 0, 0)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, RenderZoom,
    ::testing::Values(Zoom{0, kFrames, 300},     // 1000 frames a column: 256-frame buckets
                      Zoom{0, kFrames, 60},      // 5000: 4096-frame buckets
                      Zoom{0, 4 * 65536, 2},     // 131072: 65536-frame buckets
                      Zoom{100000, 3000, 300},   // 10: the samples themselves
                      Zoom{123000, 1000, 333},   // 3.003, the spike inside
                      Zoom{200000, 1000, 500},   // 2: columns that do not meet
                      Zoom{250000, 100000, 250}, // beyond the end: empty columns
                      Zoom{-5000, 40000, 160})); // before the start

// Both lanes of a 150-row view of `count` frames from `first` across `width` columns.
WaveView StereoView(double first, double count, int width) {
    WaveView view;
    view.firstFrame = first;
    view.frameCount = count;
    view.area = RECT{0, 0, width, 150};
    view.lanes = 2;
    return view;
}

// The background and the waveform of `view` into `bitmap`.
bool DrawLanes(zm::MemoryBitmap& bitmap, const PeakPyramid& peaks, SoundFile* sf,
               const WaveView& view, std::string* error) {
    zm::DrawBackground(bitmap.dc(), view, {}, kColors);
    return zm::DrawWaveform(bitmap.dc(), peaks, sf, view, kColors, error);
}

TEST(WaveRender, SingleSamplesAreJoinedByLines) {
    TestDoc doc(2, kFrames, Known);
    const std::vector<int16_t> samples = doc.Samples();
    PeakPyramid peaks;
    std::string error;
    ASSERT_TRUE(peaks.Build(doc, &error)) << error;
    const struct {
        double first, count;
        int width;
    } zooms[] = {{123440, 40, 320}, {0, 75, 300}, {kFrames - 30, 30, 90}, {123440.75, 40.5, 324}};
    for (const auto& z : zooms) {
        zm::MemoryBitmap bitmap(z.width, 150);
        const WaveView view = StereoView(z.first, z.count, z.width);
        ASSERT_TRUE(DrawLanes(bitmap, peaks, doc, view, &error)) << error;
        for (int lane = 0; lane < 2; ++lane) {
            const RECT r = view.LaneRect(lane);
            const int64_t end = std::min<int64_t>(view.FrameAtX(z.width), kFrames);
            for (int64_t f = view.FrameAtX(0); f < end; ++f) {
                const int x = view.FirstXOfFrame(f);
                if (x < 0) continue; // the frame's point lies left of the view
                const int16_t v = samples[static_cast<size_t>(f * 2 + lane)];
                ASSERT_EQ(bitmap.At(x, WaveView::RowOf(r, v)), kColors.wave)
                    << "frame " << f << " lane " << lane;
            }
        }
    }
}

// At the closest zooms every sample is a point: a filled square around its place on the line
// (the line alone is one pixel wide); a little farther out only the line is drawn.
TEST(WaveRender, SamplesArePointsAtTheClosestZooms) {
    TestDoc doc(2, kFrames, Known);
    const std::vector<int16_t> samples = doc.Samples();
    PeakPyramid peaks;
    std::string error;
    ASSERT_TRUE(peaks.Build(doc, &error)) << error;
    const struct {
        double first, count;
        int width;
        bool points;
    } zooms[] = {{123440, 20, 320, true},   // 16 columns a frame, the closest the window goes
                 {200000, 40, 320, true},   // 8 a frame, samples jumping between two levels
                 {200000, 80, 320, false}}; // 4 a frame
    for (const auto& z : zooms) {
        zm::MemoryBitmap bitmap(z.width, 150);
        const WaveView view = StereoView(z.first, z.count, z.width);
        ASSERT_TRUE(DrawLanes(bitmap, peaks, doc, view, &error)) << error;
        int squares = 0, frames = 0;
        for (int lane = 0; lane < 2; ++lane) {
            const RECT r = view.LaneRect(lane);
            for (int64_t f = view.FrameAtX(0); f < view.FrameAtX(z.width); ++f) {
                const int x = view.FirstXOfFrame(f);
                const int y = WaveView::RowOf(r, samples[static_cast<size_t>(f * 2 + lane)]);
                if (x - zm::kPointRadius < 0 || x + zm::kPointRadius >= z.width ||
                    y - zm::kPointRadius < r.top || y + zm::kPointRadius >= r.bottom)
                    continue;
                ++frames;
                bool whole = true;
                for (int dy = -zm::kPointRadius; dy <= zm::kPointRadius; ++dy)
                    for (int dx = -zm::kPointRadius; dx <= zm::kPointRadius; ++dx)
                        whole = whole && bitmap.At(x + dx, y + dy) == kColors.wave;
                squares += whole;
            }
        }
        ASSERT_GT(frames, 10) << z.count;
        if (z.points)
            EXPECT_EQ(squares, frames) << z.count << " frames in " << z.width << " columns";
        else
            EXPECT_LT(squares, frames / 2) << z.count << " frames in " << z.width << " columns";
    }
}

TEST(WaveView, FractionalViewsKeepColumnsAndFramesTogether) {
    // Zoomed in beyond a frame per column the left edge falls inside a frame.
    const struct {
        double first, count;
        int width;
    } views[] = {
        {100.5, 62.5, 1000}, {0.25, 3.75, 60}, {44099.9375, 120.0625, 1921}, {7.3, 10000.7, 333}};
    for (const auto& v : views) {
        WaveView view;
        view.firstFrame = v.first;
        view.frameCount = v.count;
        view.area = RECT{0, 0, v.width, 10};
        for (int x = -2; x <= v.width + 2; ++x) {
            const int64_t f = view.FrameAtX(x);
            ASSERT_EQ(f, static_cast<int64_t>(std::floor(v.first + x * v.count / v.width))) << x;
            ASSERT_GE(view.FrameAtX(x + 1), f);
            ASSERT_LE(view.FirstXOfFrame(f), x) << v.first << " column " << x;
            ASSERT_GE(view.XOfFrame(f), x) << v.first << " column " << x;
        }
    }
}

TEST(WaveView, ColumnsAndFramesAgree) {
    const Zoom zooms[] = {
        {0, 1000, 300}, {0, 300, 1000}, {17, 1, 640}, {-40, 99999, 7}, {1000000, 44100 * 60, 1920}};
    for (const Zoom& z : zooms) {
        WaveView view;
        view.firstFrame = z.first;
        view.frameCount = z.count;
        view.area = RECT{3, 0, 3 + z.width, 10};
        for (int64_t f = z.first - 3; f < z.first + std::min<int64_t>(z.count, 5000) + 3; ++f) {
            const int x = view.XOfFrame(f);
            ASSERT_LE(view.FrameAtX(x), f) << z.first << "+" << z.count << " frame " << f;
            ASSERT_GT(view.FrameAtX(x + 1), f) << z.first << "+" << z.count << " frame " << f;
            const int x0 = view.FirstXOfFrame(f);
            ASSERT_LE(x0, x);
            ASSERT_LE(view.FrameAtX(x0 - 1), f - 1);
        }
    }
}

TEST(WaveView, LanesSplitTheAreaAndAnswerForRows) {
    WaveView view;
    view.area = RECT{0, 20, 100, 221};
    view.lanes = 2;
    const RECT left = view.LaneRect(0), right = view.LaneRect(1);
    EXPECT_EQ(left.top, 20);
    EXPECT_EQ(left.bottom, 120);
    EXPECT_EQ(right.top, 121);
    EXPECT_EQ(right.bottom, 221);
    const struct {
        int y, lane;
    } rows[] = {{19, -1}, {20, 0}, {119, 0}, {120, 0}, {121, 1}, {220, 1}, {221, -1}};
    for (const auto& r : rows)
        EXPECT_EQ(view.LaneAtY(r.y), r.lane) << r.y;
    EXPECT_EQ(WaveView::RowOf(left, 32767), 20);
    EXPECT_EQ(WaveView::RowOf(left, -32768), 119);
}

TEST(WaveRender, SelectionTintsItsColumnsInItsLanes) {
    const struct {
        int channelSelect;
        bool lane0, lane1;
    } cases[] = {{2, true, true}, {0, true, false}, {1, false, true}};
    for (const auto& c : cases) {
        zm::MemoryBitmap bitmap(100, 61);
        WaveView view;
        view.frameCount = 1000;
        view.area = RECT{0, 0, 100, 61};
        view.lanes = 2;
        zm::DrawBackground(bitmap.dc(), view, {}, kColors);
        const std::vector<uint32_t> before = Snapshot(bitmap);
        zm::DrawSelection(bitmap.dc(), view, 250, 509, c.channelSelect, kColors);
        const std::vector<uint32_t> after = Snapshot(bitmap);
        const COLORREF t = kColors.selection;
        const uint32_t tint = (GetRValue(t) << 16) | (GetGValue(t) << 8) | GetBValue(t);
        const RECT left = view.LaneRect(0), right = view.LaneRect(1);
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool inLane = c.channelSelect == 2 ||
                                    (c.lane0 && y >= left.top && y < left.bottom) ||
                                    (c.lane1 && y >= right.top && y < right.bottom);
                // Frames 250..509 are columns 25..50 (column 50 holds 500..509).
                const bool selected = inLane && x >= 25 && x <= 50;
                const uint32_t was = before[y * 100 + x] & 0xFFFFFF;
                ASSERT_EQ(after[y * 100 + x] & 0xFFFFFF, selected ? (was & tint) : was)
                    << "channel " << c.channelSelect << " at " << x << "," << y;
            }
    }
}

TEST(WaveRender, LoopBandCueAndPlayLineAtTheirFrames) {
    TestDoc doc(1, 2000, [](int32_t, int) { return int16_t(0); });
    PeakPyramid peaks;
    std::string error;
    ASSERT_TRUE(peaks.Build(doc, &error));
    zm::MemoryBitmap bitmap(200, 50);
    WaveView view;
    view.frameCount = 2000; // 10 frames a column
    view.area = RECT{0, 0, 200, 50};
    zm::ViewOverlays overlays;
    overlays.loops = {zm::LoopMark{400, 899}};
    overlays.cues = {zm::CueMark{1500, ""}};
    overlays.playFrame = 1200;
    ASSERT_TRUE(zm::RenderView(bitmap.dc(), peaks, doc, view, overlays, kColors, &error));
    const int row = 45; // below any label, away from the zero line
    for (int x = 0; x < 200; ++x) {
        COLORREF want = kColors.background;
        if (x >= 40 && x <= 89) want = kColors.loopBand;
        if (x == 40 || x == 89) want = kColors.loopLine;
        if (x == 150) want = kColors.cueLine;
        if (x == 120) want = kColors.playLine;
        ASSERT_EQ(bitmap.At(x, row), want) << "column " << x;
    }
}

} // namespace
