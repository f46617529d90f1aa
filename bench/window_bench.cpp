// The waveform view's own measurements, run by bench/window: how long a file takes to open with
// its peak pyramid built on the way, how long one redraw takes at each zoom (a 1920 x 600 view
// of both lanes with a selection, a loop band and a cue, into a memory bitmap), and how many
// bytes the pyramid holds.
//
//   window_bench.exe IN.wav [REPEATS]
//
// Each zoom is drawn REPEATS times (default 21), each time at another place in the file, so no
// two redraws show the same frames; prints the median, the fastest and the slowest.
//
//   window_bench.exe IN.wav edits
//
// The Edit menu's work on the file instead, as the window does it (ApplyHostEdit, then the
// peak pyramid brought up to date), each followed by its undo: Delete of one second at 0:10,
// Crop to the minute in the middle, Paste of a ten-second clip (copied from 5:00) at 0:20. Each
// line gives the edit and its undo in seconds, the pyramid's share of them, and checks that the
// edit changed the length as it should and that the undo gave it back.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/document_io.h"
#include "run/host_ops.h"
#include "window/memory_bitmap.h"
#include "window/peaks.h"
#include "window/wave_render.h"
#include "zelkrn32_ext.h"

namespace {

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / frequency.QuadPart;
}

struct Zoom {
    const char* name;
    double seconds; // across the view; 0: the whole file
};

// The pyramid after an edit or an undo, as the window brings it up to date (all of it: the
// length changed).
double UpdatePeaks(SoundFile* sf, zm::PeakPyramid* peaks) {
    const double start = Now();
    std::string error;
    if (!peaks->Update(sf, kUpdateLength, 0, sf->lengthSamples - 1, &error)) {
        std::fprintf(stderr, "window_bench: %s\n", error.c_str());
        std::exit(1);
    }
    return Now() - start;
}

int Edits(SoundFile* sf, zm::PeakPyramid* peaks) {
    const int32_t rate = sf->samplesPerSec, length = sf->lengthSamples;
    zm::DocumentHolder clip(ZkCopyFrames(sf, 300 * rate, 10 * rate, 2, nullptr));
    if (!clip.sf) {
        std::fprintf(stderr, "window_bench: %s\n", ZkLastError());
        return 1;
    }
    struct Case {
        const char* name;
        zm::HostEdit edit;
        int32_t lengthAfter;
        int32_t probeBefore, probeAfter; // these frames must agree: the edit moved the sound
    };
    zm::HostEdit del, crop, paste;
    del.kind = zm::HostEdit::Kind::Delete;
    del.first = 10 * rate;
    del.frames = rate;
    crop.kind = zm::HostEdit::Kind::Crop;
    crop.first = length / 2 - 30 * rate;
    crop.frames = 60 * rate;
    paste.kind = zm::HostEdit::Kind::Insert;
    paste.at = 20 * rate;
    paste.clip = clip.sf;
    const Case cases[] = {
        {"Delete 1 s at 0:10", del, length - rate, length - 1000, length - rate - 1000},
        {"Crop to the middle minute", crop, 60 * rate, length / 2 + 29 * rate, 59 * rate},
        {"Paste 10 s at 0:20", paste, length + 10 * rate, length - 1000,
         length + 10 * rate - 1000}};
    // 1000 frames at a place, read through the kernel.
    auto probe = [sf](int32_t at) {
        std::vector<int16_t> frames(size_t(1000) * sf->channels);
        ZkReadFrames(sf, at, 1000, frames.data());
        return frames;
    };
    std::printf("%-28s %10s %10s %10s %10s\n", "edit", "edit s", "peaks s", "undo s", "peaks s");
    for (const Case& c : cases) {
        std::vector<std::string> notes;
        std::string error;
        const std::vector<int16_t> before = probe(c.probeBefore);
        double start = Now();
        if (zm::ApplyHostEdit(sf, c.edit, &notes, &error) != zm::kExitOk) {
            std::fprintf(stderr, "window_bench: %s: %s\n", c.name, error.c_str());
            return 1;
        }
        const double edited = Now() - start;
        const double editPeaks = UpdatePeaks(sf, peaks);
        if (sf->lengthSamples != c.lengthAfter || probe(c.probeAfter) != before) {
            std::fprintf(stderr,
                         "window_bench: %s left %d frames (%d wanted), or not the sound "
                         "that was behind it\n",
                         c.name, sf->lengthSamples, c.lengthAfter);
            return 1;
        }
        start = Now();
        if (ZkUndo(sf) != 0 || sf->lengthSamples != length || probe(c.probeBefore) != before) {
            std::fprintf(stderr, "window_bench: undo of %s: %s\n", c.name, ZkLastError());
            return 1;
        }
        const double undone = Now() - start;
        const double undoPeaks = UpdatePeaks(sf, peaks);
        std::printf("%-28s %10.3f %10.3f %10.3f %10.3f\n", c.name, edited + editPeaks, editPeaks,
                    undone + undoPeaks, undoPeaks);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_bench IN.wav [REPEATS]\n");
        return 2;
    }
    const std::string path = zm::Narrow(argv[1]);
    const bool edits = argc > 2 && std::wstring(argv[2]) == L"edits";
    const int repeats = argc > 2 && !edits ? std::max(1, _wtoi(argv[2])) : 21;

    const double t0 = Now();
    zm::LoadedSound sound;
    zm::PeakPyramid peaks;
    std::string error;
    if (!zm::ScanInput(path, &sound, &error)) {
        std::fprintf(stderr, "window_bench: %s\n", error.c_str());
        return 1;
    }
    peaks.Begin(sound.layout.format.channels, sound.layout.frames);
    if (!zm::LoadDocument(&sound, 0, &error, [&](const int16_t* frames, int32_t count) {
            peaks.Append(frames, count);
        })) {
        std::fprintf(stderr, "window_bench: %s\n", error.c_str());
        return 1;
    }
    peaks.Finish();
    const double opened = Now() - t0;
    SoundFile* sf = sound.sf;
    std::printf("open %.3f s (%d frames, %d channels, load and peaks together)\n", opened,
                sf->lengthSamples, sf->channels);
    std::printf("pyramid %.2f MB\n", peaks.MemoryBytes() / 1048576.0);
    if (edits) return Edits(sf, &peaks);

    constexpr int kWidth = 1920, kHeight = 600;
    zm::MemoryBitmap picture(kWidth, kHeight);
    HDC dc = picture.dc();

    const Zoom zooms[] = {{"whole file", 0},        {"10 minutes", 600}, {"1 minute", 60},
                          {"10 seconds", 10},       {"1 second", 1},     {"100 ms", 0.1},
                          {"10 ms (samples)", 0.01}};
    std::printf("%-18s %12s %10s %10s %10s\n", "zoom", "frames/col", "median", "fastest",
                "slowest");
    const int64_t length = sf->lengthSamples;
    for (const Zoom& z : zooms) {
        zm::WaveView view;
        const int64_t count =
            z.seconds > 0
                ? std::max<int64_t>(1, static_cast<int64_t>(z.seconds * sf->samplesPerSec))
                : length;
        view.frameCount = static_cast<double>(count);
        view.area = RECT{0, 0, kWidth, kHeight};
        view.lanes = sf->channels;
        std::vector<double> times;
        for (int i = 0; i < repeats; ++i) {
            const int64_t room = std::max<int64_t>(length - count, 0);
            const int64_t first = repeats > 1 ? room * i / (repeats - 1) : 0;
            view.firstFrame = static_cast<double>(first);
            zm::ViewOverlays overlays;
            overlays.selFirst = first + count / 4;
            overlays.selLast = first + count / 2;
            overlays.loops = {zm::LoopMark{static_cast<int32_t>(first + count / 3),
                                           static_cast<int32_t>(first + count * 2 / 3)}};
            overlays.cues = {zm::CueMark{static_cast<int32_t>(first + count / 5), "Cue 1"}};
            overlays.playFrame = first + count / 3;
            const double start = Now();
            if (!zm::RenderView(dc, peaks, sf, view, overlays, zm::WaveColors{}, &error)) {
                std::fprintf(stderr, "window_bench: %s\n", error.c_str());
                return 1;
            }
            GdiFlush();
            times.push_back((Now() - start) * 1000);
            // A redraw that drew no wave is not counted as one.
            const COLORREF wave = zm::WaveColors{}.wave;
            bool drawn = false;
            for (int y = 0; y < kHeight && !drawn; ++y)
                for (int x = 0; x < kWidth && !drawn; x += 7)
                    drawn = picture.At(x, y) == wave;
            if (!drawn) {
                std::fprintf(stderr, "window_bench: the %s view drew no wave\n", z.name);
                return 1;
            }
        }
        std::sort(times.begin(), times.end());
        std::printf("%-18s %12.2f %8.2fms %8.2fms %8.2fms\n", z.name, view.framesPerColumn(),
                    times[times.size() / 2], times.front(), times.back());
    }
    return 0;
}
