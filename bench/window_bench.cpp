// The waveform view's own measurements, run by bench/window: how long a file takes to open with
// its peak pyramid built on the way, how long one redraw takes at each zoom (a 1920 x 600 view
// of both lanes with a selection, a loop band and a cue, into a memory bitmap), and how many
// bytes the pyramid holds.
//
//   window_bench.exe IN.wav [REPEATS]
//
// Each zoom is drawn REPEATS times (default 21), each time at another place in the file, so no
// two redraws show the same frames; prints the median, the fastest and the slowest.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "document/document_io.h"
#include "window/memory_bitmap.h"
#include "window/peaks.h"
#include "window/wave_render.h"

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

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_bench IN.wav [REPEATS]\n");
        return 2;
    }
    const std::string path = zm::Narrow(argv[1]);
    const int repeats = argc > 2 ? std::max(1, _wtoi(argv[2])) : 21;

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
