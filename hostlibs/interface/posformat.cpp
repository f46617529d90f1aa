// Time positions for the dialogs: the document's position format, the names of the formats,
// and the spinner steps for a length shown in that format.
//
// The formats are the kernel's (ZmPosFormat `kind`): 0 hh:mm:ss.xxx, 1 samples, 2 seconds;
// statusFormat uses the same numbers, and any other value is taken as 0.
//
// Spinner steps follow the grid of what the edit shows. The small step is the distance to the
// next (or previous) whole millisecond in the two time formats, one sample in samples; a line
// step therefore lands on a value that the edit shows and reads back unchanged. The large step
// is the grid of a page step, which the spinner rounds to its multiples: one second of samples
// in the time formats, 1000 samples otherwise. So a length of 44110 samples at 44100 Hz pages up
// to 88200 and down to 44100.
#include <cstdint>

#include "zelkrn32.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace {

int32_t KindOf(int32_t statusFormat) {
    return statusFormat >= 0 && statusFormat <= 2 ? statusFormat : 0;
}

int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int64_t CeilDiv(int64_t a, int64_t b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// Distance from `current` to the nearest grid point above it (up) or below it (down), the grid
// being the multiples of num / den samples rounded to whole samples (halves up, as the kernel
// rounds a typed time), so that a stepped value reads back as itself. Going down stops at 0.
int32_t StepToGrid(int64_t current, int64_t num, int64_t den, bool up) {
    if (num <= 0) num = 1;
    auto point = [&](int64_t k) { return k <= 0 ? 0 : (k * num + den / 2) / den; };
    int64_t target;
    if (up) {
        int64_t k = FloorDiv(current * den, num) + 1;
        while ((target = point(k)) <= current)
            ++k;
    } else {
        if (current <= 0) return 0;
        int64_t k = CeilDiv(current * den, num) - 1;
        while ((target = point(k)) >= current && k > 0)
            --k;
        if (target >= current) target = 0;
    }
    const int64_t step = up ? target - current : current - target;
    return step > INT32_MAX ? INT32_MAX : static_cast<int32_t>(step);
}

} // namespace

ZU_API void WINAPI pcmFillPosFmt(SoundFile* sf, ZmPosFormat* fmt) {
    if (fmt == nullptr) return;
    fmt->kind = sf != nullptr ? KindOf(sf->statusFormat) : 0;
    fmt->samplesPerSec = sf != nullptr ? sf->samplesPerSec : 0;
    fmt->lengthSamples = sf != nullptr ? sf->lengthSamples : 0;
    fmt->reserved = 0;
}

// `direction` 2 steps down, any other value up (3 is what the dialogs pass for up).
ZU_API void WINAPI GetPositionIncValuesEx(const ZmPosFormat* fmt, int* smallInc, int* largeInc,
                                          int direction, int current, int reserved) {
    const bool up = direction != 2;
    const bool time = fmt != nullptr && KindOf(fmt->kind) != 1 && fmt->samplesPerSec > 0;
    int32_t s = time ? StepToGrid(current, fmt->samplesPerSec, 1000, up) : 1;
    if (s < 1) s = 1; // a step always moves, even at the bottom
    if (smallInc != nullptr) *smallInc = s;
    if (largeInc != nullptr) *largeInc = time ? fmt->samplesPerSec : 1000;
}

// The name of a format as the dialogs put it into their labels ("&Insert (%s):"); at most 13
// characters with the terminating zero.
ZU_API void WINAPI GetStatusFormatStrings(int statusFormat, int reserved, char* buffer) {
    static const char* const kNames[] = {"hh:mm:ss.xxx", "samples", "seconds"};
    if (buffer != nullptr) lstrcpyA(buffer, kNames[KindOf(statusFormat)]);
}
