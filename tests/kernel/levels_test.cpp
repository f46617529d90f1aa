// The kernel's level rule: the scale of ZmGetPercentFromdB at every call site, and the text of
// ZmFormatdBPercent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zelkrn32.h"

namespace {

TEST(Levels, PercentFromdBGivesEachCallSiteItsScale) {
    struct Case {
        const char* site;
        int level, unitDigits, scaleDigits, minimum;
        int percent;
    };
    // The level is in dB times 10^scaleDigits and the result in percent times 10^unitDigits: -600
    // with 2 is -6 dB, or 50.119 %, giving 501 with one digit and 50119 with three. A level at a
    // negative minimum gives 0. With minimum 0, level 0 still gives 1000, and -800 is 0.01 %,
    // which rounds to 0 in tenths.
    const Case cases[] = {
        {"Volume 0 dB", 0, 1, 2, -6000, 1000},
        {"Volume -6 dB", -600, 1, 2, -6000, 501},
        {"Volume +6 dB", 600, 1, 2, -6000, 1995},
        {"Volume +20 dB", 2000, 1, 2, -6000, 10000},
        {"Volume -0.01 dB", -1, 1, 2, -6000, 999},
        {"Volume bottom", -6000, 1, 2, -6000, 0},
        {"Volume below bottom", -7000, 1, 2, -6000, 0},
        {"Volume just above bottom", -5999, 1, 2, -6000, 1},
        {"Delay 0 dB", 0, 3, 1, -800, 100000},
        {"Delay -6 dB", -60, 3, 1, -800, 50119},
        {"Delay bottom", -800, 3, 1, -800, 0},
        {"Delay just above bottom", -799, 3, 1, -800, 10},
        {"Distortion 0 dB", 0, 1, 1, 0, 1000},
        {"Distortion +40 dB", 400, 1, 1, 0, 100000},
        {"Distortion +25 dB", 250, 1, 1, 0, 17783},
        {"Distortion bottom", -800, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZmGetPercentFromdB(c.level, c.unitDigits, c.scaleDigits, c.minimum), c.percent)
            << c.site;
    }
}

TEST(Levels, PercentRisesWithTheLevelAcrossTheVolumeFader) {
    int previous = -1;
    // Equal neighbours are allowed because near the bottom a step of 0.01 dB is smaller than one
    // unit of the result. Starting from -1 lets the first 0 pass.
    for (int gain = -6000; gain <= 2000; ++gain) {
        const int p = ZmGetPercentFromdB(gain, 1, 2, -6000);
        ASSERT_GE(p, previous) << "gain " << gain;
        previous = p;
    }
    EXPECT_EQ(ZmGetPercentFromdB(0x7FFFFFFF, 3, 1, -800), 0x7FFFFFFF) << "clamped, not wrapped";
}

TEST(Levels, FormatShowsDecibelsAndPercent) {
    struct Case {
        int level, unitDigits, scaleDigits, minimum;
        const char* text;
    };
    // At -5 the whole part is zero, yet the minus sign must still appear. Zero itself has no sign,
    // and the minimum gives a fixed text without decimals.
    const Case cases[] = {
        {2000, 2, 2, -6000, "+20.00 dB\n1000.00 %"}, {0, 2, 2, -6000, "0.00 dB\n100.00 %"},
        {-600, 2, 2, -6000, "-6.00 dB\n50.12 %"},    {-5, 2, 2, -6000, "-0.05 dB\n99.43 %"},
        {-6000, 2, 2, -6000, "-Inf. dB\n0 %"},       {-60, 2, 1, -800, "-6.0 dB\n50.12 %"},
        {-800, 2, 1, -800, "-Inf. dB\n0 %"},         {400, 2, 1, -800, "+40.0 dB\n10000.00 %"},
    };
    for (const Case& c : cases) {
        char text[40];
        ZmFormatdBPercent(text, c.level, c.unitDigits, c.scaleDigits, c.minimum);
        EXPECT_STREQ(text, c.text) << "level " << c.level;
    }
}

TEST(Levels, FormatStaysInsideFortyBytesForAnyInput) {
    for (int level : {0x7FFFFFFF, -0x7FFFFFFF - 1, 123456789}) {
        for (int digits : {-5, 0, 2, 9, 100}) {
            // The text may take 40 bytes with its terminator; the 8 spare ones hold filler, and
            // the last of them shows whether a write ran on to the end.
            char text[48];
            std::memset(text, '#', sizeof text);
            ZmFormatdBPercent(text, level, digits, digits, 0);
            EXPECT_LT(std::strlen(text), 40u);
            EXPECT_EQ(text[47], '#');
        }
    }
}

} // namespace
