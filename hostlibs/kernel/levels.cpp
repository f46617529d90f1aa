// Levels: decibel values of the faders turned into linear factors, and their display text.
//
// One rule serves every caller. A level is an integer in units of 10^-scaleDigits dB (tenths
// for scaleDigits 1, hundredths for 2). The factor comes back as a percentage written with
// unitDigits decimals, i.e. scaled so that 0 dB gives 100 * 10^unitDigits:
//
//     ZmGetPercentFromdB(level, u, s, minimum)
//         = 0                                                   when minimum < 0, level <= minimum
//         = round(100 * 10^u * 10^(level / (20 * 10^s)))        otherwise (halves away from zero)
//
// clamped to 0 .. 2^31 - 1. `minimum` is the level that stands for -Inf (the bottom of the
// fader); a minimum of 0 or above means the scale has no -Inf point. So:
//     Volume      (gain, 1, 2, -6000): 0 dB -> 1000,   -6 dB -> 501,  -60 dB (-Inf) -> 0
//     Delay/Echo  (level, 3, 1, -800): 0 dB -> 100000, -80 dB (-Inf) -> 0
//     Distortion  (level, 1, 1, 0):    0 dB -> 1000,   +40 dB -> 100000, -80 dB -> 0 (by rounding)
//
// ZmFormatdBPercent writes the same level as two lines, the decibels with s decimals and the
// percentage with u decimals: "+6.00 dB\n199.53 %", "0.0 dB\n100.00 %"; a level at the -Inf
// point reads "-Inf. dB\n0 %". Digit counts are taken from 0 to 6, which keeps the text inside
// the callers' 40-byte buffers.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "zelkrn32.h"
#include "zelkrn32_ext.h"

namespace {

constexpr int kMaxDigits = 6;

int ClampDigits(int digits) {
    return digits < 0 ? 0 : (digits > kMaxDigits ? kMaxDigits : digits);
}

int64_t PowerOfTen(int digits) {
    int64_t p = 1;
    for (int i = 0; i < digits; ++i)
        p *= 10;
    return p;
}

bool IsMinusInfinity(int level, int minimum) {
    return minimum < 0 && level <= minimum;
}

// "+6.00", "-0.50", "0.00": an integer count of 10^-digits units written exactly.
int FormatFixed(char* out, size_t size, int64_t value, int digits, bool withPlus) {
    const char* sign = value < 0 ? "-" : (value > 0 && withPlus ? "+" : "");
    const int64_t magnitude = value < 0 ? -value : value;
    const int64_t unit = PowerOfTen(digits);
    if (digits == 0) return snprintf(out, size, "%s%lld", sign, static_cast<long long>(magnitude));
    return snprintf(out, size, "%s%lld.%0*lld", sign, static_cast<long long>(magnitude / unit),
                    digits, static_cast<long long>(magnitude % unit));
}

} // namespace

ZK_API int WINAPI ZmGetPercentFromdB(int level, int unitDigits, int scaleDigits, int minimum) {
    if (IsMinusInfinity(level, minimum)) return 0;
    const double unity = 100.0 * static_cast<double>(PowerOfTen(ClampDigits(unitDigits)));
    const double dB = level / static_cast<double>(PowerOfTen(ClampDigits(scaleDigits)));
    const double factor = std::pow(10.0, dB / 20.0); // exactly 1 at 0 dB
    const double value = std::floor(unity * factor + 0.5);
    if (!(value < 2147483647.0)) return 2147483647;
    return static_cast<int>(value);
}

ZK_API void WINAPI ZmFormatdBPercent(char* buffer, int level, int unitDigits, int scaleDigits,
                                     int minimum) {
    constexpr size_t kSize = 40;
    if (IsMinusInfinity(level, minimum)) {
        snprintf(buffer, kSize, "-Inf. dB\n0 %%");
        return;
    }
    const int u = ClampDigits(unitDigits);
    const int s = ClampDigits(scaleDigits);
    char dB[20];
    char percent[20];
    FormatFixed(dB, sizeof dB, level, s, true);
    FormatFixed(percent, sizeof percent, ZmGetPercentFromdB(level, u, s, minimum), u, false);
    snprintf(buffer, kSize, "%s dB\n%s %%", dB, percent);
}
