// Positions as text, in the document's time format.
//
// Three formats, selected by the document's statusFormat (the same numbers as ZmPosFormat's
// `kind`; any other value is taken as 0):
//   0  hh:mm:ss.xxx   "00:01:05.250": hours (two digits or more), minutes, seconds, milliseconds
//   1  samples        "44100": the frame count
//   2  seconds        "65.250": seconds with three decimals
// Formatting rounds to the nearest millisecond (halves up). A rate of 0 or less formats as
// samples. The texts carry no unit words, so `withUnits` does not change them; every text fits
// in 20 bytes with its terminating zero.
//
// Parsing accepts what formatting writes and the shorter forms people type:
//   hh:mm:ss.xxx  "ss", "ss.x", "mm:ss", "mm:ss.xxx", "hh:mm:ss.xxx"; with a field before them,
//                 minutes and seconds are below 60; any number of decimals
//   samples       digits only
//   seconds       "ss", "ss.xxx"
// Either '.' or ',' marks the decimals; spaces and tabs around the text are ignored. Time is
// turned into frames with rounding to the nearest frame (halves up); a value above the 32-bit
// range gives 2147483647. Signs, other characters and empty texts do not parse.
#include <cstdint>

#include "zelkrn32.h"
#include "zelkrn32_ext.h"

namespace {

constexpr int kTextMax = 20; // bytes of the callers' buffers, terminating zero included

int32_t KindOf(int32_t statusFormat) {
    return statusFormat >= 0 && statusFormat <= 2 ? statusFormat : 0;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A run of digits as a number (saturating at 10^12, far above any field that can still fit).
const char* ReadNumber(const char* p, int64_t* value, int* digits) {
    int64_t v = 0;
    int n = 0;
    for (; IsDigit(*p); ++p, ++n)
        if (v < 1000000000000LL) v = v * 10 + (*p - '0');
    *value = v;
    *digits = n;
    return p;
}

// Reads ".xxx" (or ",xxx") as a fraction numerator / 10^digits, at most 9 digits kept.
const char* ReadFraction(const char* p, int64_t* numerator, int64_t* denominator) {
    *numerator = 0;
    *denominator = 1;
    if (*p != '.' && *p != ',') return p;
    ++p;
    if (!IsDigit(*p)) return nullptr;
    for (int kept = 0; IsDigit(*p); ++p)
        if (kept < 9) {
            *numerator = *numerator * 10 + (*p - '0');
            *denominator *= 10;
            ++kept;
        }
    return p;
}

int32_t Saturate(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// Frames of `seconds` + numerator / denominator seconds at `rate`, rounded.
int32_t FramesOf(int64_t seconds, int64_t numerator, int64_t denominator, int32_t rate) {
    if (seconds > int64_t{INT32_MAX}) return INT32_MAX;
    const int64_t whole = seconds * rate;
    const int64_t part = (numerator * rate + denominator / 2) / denominator;
    return Saturate(whole + part);
}

} // namespace

ZK_API void WINAPI ZmFormatStatusStringEx(SoundFile* sf, char* text, int samples, int format,
                                          int reserved, int withUnits) {
    if (text == nullptr) return;
    const int32_t kind = KindOf(format == -1 ? (sf != nullptr ? sf->statusFormat : 0) : format);
    const int32_t rate = sf != nullptr ? sf->samplesPerSec : 0;
    char out[32];
    if (kind == 1 || rate <= 0) {
        wsprintfA(out, "%d", samples);
    } else {
        const int64_t magnitude = samples < 0 ? -int64_t{samples} : int64_t{samples};
        const int64_t ms = (magnitude * 1000 + rate / 2) / rate;
        const char* sign = samples < 0 ? "-" : "";
        const int seconds = static_cast<int>(ms / 1000);
        const int millis = static_cast<int>(ms % 1000);
        if (kind == 2) {
            wsprintfA(out, "%s%d.%03d", sign, seconds, millis);
        } else {
            wsprintfA(out, "%s%02d:%02d:%02d.%03d", sign, seconds / 3600, seconds / 60 % 60,
                      seconds % 60, millis);
        }
    }
    lstrcpynA(text, out, kTextMax);
}

ZK_API int WINAPI ParsePositionStringEx(const char* text, const ZmPosFormat* fmt, int* samples,
                                        int one) {
    if (text == nullptr || fmt == nullptr || samples == nullptr) return -1;
    const int32_t kind = KindOf(fmt->kind);
    const int32_t rate = fmt->samplesPerSec;
    if (kind != 1 && rate <= 0) return -1;

    const char* p = text;
    while (IsBlank(*p))
        ++p;
    int64_t fields[3] = {0, 0, 0};
    int count = 0;
    int64_t numerator = 0, denominator = 1;
    for (;;) {
        int digits = 0;
        p = ReadNumber(p, &fields[count], &digits);
        if (digits == 0) return -1;
        ++count;
        if (*p == ':' && kind == 0 && count < 3) {
            ++p;
            continue;
        }
        break;
    }
    if (kind != 1) {
        p = ReadFraction(p, &numerator, &denominator);
        if (p == nullptr) return -1;
    }
    while (IsBlank(*p))
        ++p;
    if (*p != '\0') return -1;

    if (kind == 1) {
        *samples = Saturate(fields[0]);
        return 0;
    }
    // fields[0 .. count) are the most significant first: [hh:][mm:]ss.
    int64_t seconds = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && fields[i] >= 60) return -1;
        seconds = seconds * 60 + fields[i];
        if (seconds > int64_t{INT32_MAX}) seconds = int64_t{INT32_MAX} + 1;
    }
    *samples = FramesOf(seconds, numerator, denominator, rate);
    return 0;
}
