// Lengths as text in the document's time format (kernel) and the spinner steps and format names
// (interface library): worked texts, what parses and what does not, and steps that land on
// values the edit shows and reads back unchanged.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "sound_file.h"
#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

// Checks the conversions between sample counts and the texts a user sees and types: formatting,
// parsing, spinner steps and format names. Formatting starts from a small document record, while
// parsing and stepping take a ZmPosFormat with the kind and the rate; the enum's values serve as
// the kind in both. Tables pin single conversions, and two tests chain them, since a count shown
// as text and parsed again must come back unchanged. That holds only for counts that are the
// rounded position of a whole millisecond.
enum : int32_t { kTime = 0, kSamples = 1, kSeconds = 2 };

// Fields not set here stay zero. The length of 1000 has no bearing on the count being formatted;
// the last test reads it back through pcmFillPosFmt.
SoundFile MakeRecord(int32_t rate, int32_t statusFormat) {
    SoundFile sf{};
    sf.samplesPerSec = rate;
    sf.statusFormat = statusFormat;
    sf.channels = 1;
    sf.lengthSamples = 1000;
    return sf;
}

// With format left at -1 the record's statusFormat decides; another value passed here overrides
// it.
std::string Format(int32_t rate, int32_t statusFormat, int32_t samples, int32_t format = -1) {
    SoundFile sf = MakeRecord(rate, statusFormat);
    char text[20];
    // The filler makes a missing terminator visible: without it, stray zeros in the buffer could
    // hide one. strnlen then keeps the returned string inside the 20 bytes even when that check
    // has failed.
    std::memset(text, 'x', sizeof text);
    ZmFormatStatusStringEx(&sf, text, samples, format, 0, 1);
    EXPECT_NE(std::memchr(text, '\0', sizeof text), nullptr) << "text must end inside 20 bytes";
    return std::string(text, strnlen(text, sizeof text));
}

TEST(PositionText, FormatsInTheDocumentsTimeFormat) {
    struct Case {
        int32_t rate, statusFormat, samples;
        const char* text;
    };
    // Hours grow beyond two digits instead of wrapping: 2147483647 s is 596523 h and 847 s, thus
    // 14 min 7 s, and that text of 16 characters still fits the buffer. The same count gives
    // different times at different rates: 26460000 samples are 600 s at 44100 Hz but 2400 s at
    // 11025 Hz.
    const Case cases[] = {
        {44100, kTime, 44100, "00:00:01.000"},
        {44100, kTime, 0, "00:00:00.000"},
        {44100, kTime, 26460000, "00:10:00.000"},
        {11025, kTime, 26460000, "00:40:00.000"},
        {44100, kTime, 22, "00:00:00.000"},      // 0.499 ms
        {44100, kTime, 23, "00:00:00.001"},      // 0.522 ms
        {8000, kTime, 29800004, "01:02:05.001"}, // 3725.0005 s: the half rounds up
        {44100, kTime, -44100, "-00:00:01.000"},
        {1, kTime, INT_MAX, "596523:14:07.000"},
        // The lowest and highest rates a file may have.
        {1, kSeconds, INT_MAX, "2147483647.000"},
        {1, kTime, 1, "00:00:01.000"},
        {INT_MAX, kTime, INT_MAX, "00:00:01.000"},
        {INT_MAX, kSeconds, 1073741824, "0.500"},
        {INT_MAX, kTime, 1073742, "00:00:00.001"}, // 0.50000002 ms rounds up
        {INT_MAX, kTime, 1073741, "00:00:00.000"}, // 0.49999955 ms rounds down
        {44100, kSamples, 44100, "44100"},
        {44100, kSeconds, 66150, "1.500"},
        {48000, kSeconds, 28800000, "600.000"},
        {44100, 7, 44100, "00:00:01.000"}, // an unknown format is hh:mm:ss.xxx
        {0, kTime, 123, "123"},            // no rate: samples
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, format " << c.statusFormat << ", " << c.samples);
        EXPECT_EQ(Format(c.rate, c.statusFormat, c.samples), c.text);
    }
    EXPECT_EQ(Format(44100, kTime, 44100, kSamples), "44100") << "an explicit format wins";
}

TEST(PositionText, ParsesTypedLengths) {
    struct Case {
        int32_t rate, kind;
        const char* text;
        bool parses;
        int32_t samples;
    };
    // Time fields are read from the right, so "90" is 90 seconds, or 3969000 samples at 44100 Hz.
    // Seconds may pass 59 only when they stand alone: "1:60" fails. Point and comma both work as
    // decimal mark, and colons are refused outside the time format. Too large a count is clamped,
    // not refused: 99 hours would be 15717240000 samples.
    const Case cases[] = {
        {44100, kTime, "00:00:01.000", true, 44100},
        {44100, kTime, "1", true, 44100},
        {44100, kTime, "90", true, 3969000},
        {44100, kTime, "1:30", true, 3969000},
        {44100, kTime, "01:00:00", true, 158760000},
        {44100, kTime, "0.5", true, 22050},
        {44100, kTime, "0,5", true, 22050},
        {44100, kTime, "  2.25\t", true, 99225},
        {44100, kTime, "00:00:00.001", true, 44},
        {11025, kTime, "00:40:00.000", true, 26460000},
        {44100, kTime, "99:00:00", true, INT_MAX}, // beyond 32 bits: the largest count
        {44100, kTime, "1:60", false, 0},
        {44100, kTime, "1:2:3:4", false, 0},
        {44100, kTime, "1.", false, 0},
        {44100, kTime, "-1", false, 0},
        {44100, kTime, "1 2", false, 0},
        {44100, kTime, "", false, 0},
        {44100, kTime, "abc", false, 0},
        {0, kTime, "1", false, 0},
        {44100, kSamples, "44100", true, 44100},
        {44100, kSamples, " 7 ", true, 7},
        {44100, kSamples, "0", true, 0},
        {44100, kSamples, "99999999999", true, INT_MAX},
        {44100, kSamples, "4.5", false, 0},
        {44100, kSamples, "1:00", false, 0},
        {44100, kSeconds, "1.5", true, 66150},
        {48000, kSeconds, "600", true, 28800000},
        {44100, kSeconds, "1:00", false, 0},
        {1, kTime, "596523:14:07", true, INT_MAX},
        {1, kTime, "1.5", true, 2}, // halves up
        {1, kSeconds, "2147483647", true, INT_MAX},
        {INT_MAX, kTime, "1", true, INT_MAX},
        {INT_MAX, kTime, "1.000000001", true, INT_MAX},
        {INT_MAX, kSeconds, "0.5", true, 1073741824},
        {INT_MAX, kTime, "00:00:00.001", true, 2147484},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, kind " << c.kind << ", \"" << c.text << "\"");
        // The length of 1000 does not cap the result; rows expect counts far above it.
        const ZmPosFormat fmt{c.kind, c.rate, 1000, 0};
        // No row expects a negative count, so this value shows whether a failed parse wrote
        // anything.
        int samples = -12345;
        const int result = ParsePositionStringEx(c.text, &fmt, &samples, 1);
        if (c.parses) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(samples, c.samples);
        } else {
            EXPECT_NE(result, 0);
            EXPECT_EQ(samples, -12345) << "a failed parse leaves the count alone";
        }
    }
}

TEST(PositionText, WholeMillisecondsReadBackExactly) {
    // Rounding to a whole sample moves a position by at most half a sample, 0.0625 ms at 8000 Hz.
    // That is below the half millisecond at which the shown text would change, so the same
    // millisecond is read back.
    for (int32_t rate : {8000, 11025, 44100, 48000}) {
        const ZmPosFormat fmt{kTime, rate, 0, 0};
        for (int32_t ms : {0, 1, 999, 1000, 61001, 3599999, 3600000}) {
            // The product needs 64 bits: 3600000 * 48000 is 172800000000. Adding 500 before the
            // division rounds to the nearest sample: 1 ms at 44100 Hz gives 44600 / 1000 = 44.
            const int32_t samples = int32_t((int64_t(ms) * rate + 500) / 1000);
            const std::string text = Format(rate, kTime, samples);
            int back = -1;
            ASSERT_EQ(ParsePositionStringEx(text.c_str(), &fmt, &back, 1), 0) << text;
            EXPECT_EQ(back, samples) << rate << " Hz, " << text;
        }
    }
}

TEST(PositionSteps, LineStepsReachTheNextShownValue) {
    struct Case {
        int32_t kind, rate, current, direction;
        int smallStep, largeStep;
    };
    // Direction 3 steps up and 2 steps down. The small step depends on where the count stands:
    // 44110 is shown as 1.000 s, so going up needs 34 samples to reach 44144 and going down needs
    // 10 to reach 44100. The large step is one second, or 1000 in the samples format.
    const Case cases[] = {
        {kSamples, 44100, 500, 3, 1, 1000},
        {kSamples, 44100, 500, 2, 1, 1000},
        {kTime, 44100, 44100, 3, 44, 44100}, // 1.001 s is 44144 samples
        {kTime, 44100, 44110, 3, 34, 44100},
        {kTime, 44100, 44110, 2, 10, 44100}, // down to 1.000 s
        {kSeconds, 48000, 48000, 3, 48, 48000},
        {kSeconds, 48000, 48000, 2, 48, 48000},
        {kTime, 44100, 0, 2, 1, 44100}, // at the bottom a step still moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << ", " << c.current << ", dir " << c.direction);
        const ZmPosFormat fmt{c.kind, c.rate, 0, 0};
        int smallStep = -1, largeStep = -1;
        GetPositionIncValuesEx(&fmt, &smallStep, &largeStep, c.direction, c.current, 0);
        EXPECT_EQ(smallStep, c.smallStep);
        EXPECT_EQ(largeStep, c.largeStep);
    }
}

TEST(PositionSteps, SteppedLengthsReadBackAsThemselves) {
    // A length reached by spinner steps is shown as text and read back when the edit is read:
    // it must not drift by a sample.
    const int32_t rate = 44100;
    const ZmPosFormat fmt{kTime, rate, 0, 0};
    // One sample is shown as 00:00:00.000 and would read back as 0, so the check comes only after
    // a step has been taken.
    int32_t value = 1;
    // 150 steps up and then 50 down, so the way down stays clear of zero, where the step is a
    // special case.
    for (int i = 0; i < 200; ++i) {
        int smallStep = 0, largeStep = 0;
        GetPositionIncValuesEx(&fmt, &smallStep, &largeStep, i < 150 ? 3 : 2, value, 0);
        // Steps come back as positive sizes in both directions; the caller supplies the sign.
        value += i < 150 ? smallStep : -smallStep;
        const std::string text = Format(rate, kTime, value);
        int back = -1;
        ASSERT_EQ(ParsePositionStringEx(text.c_str(), &fmt, &back, 1), 0);
        ASSERT_EQ(back, value) << text;
    }
}

TEST(PositionFormats, NamesAndTheDocumentsFormat) {
    struct Case {
        int32_t statusFormat;
        const char* name;
        int32_t kind;
    };
    // An unknown format such as -3 falls back to the time format in both the name and the kind.
    const Case cases[] = {
        {kTime, "hh:mm:ss.xxx", kTime},
        {kSamples, "samples", kSamples},
        {kSeconds, "seconds", kSeconds},
        {-3, "hh:mm:ss.xxx", kTime},
    };
    for (const Case& c : cases) {
        char name[64] = "";
        GetStatusFormatStrings(c.statusFormat, 0, name);
        EXPECT_STREQ(name, c.name);
        SoundFile sf = MakeRecord(22050, c.statusFormat);
        // The -1 values cannot pass for results, so the fields checked below must have been filled
        // by the call.
        ZmPosFormat fmt{-1, -1, -1, -1};
        pcmFillPosFmt(&sf, &fmt);
        EXPECT_EQ(fmt.kind, c.kind);
        EXPECT_EQ(fmt.samplesPerSec, 22050);
        EXPECT_EQ(fmt.lengthSamples, 1000);
    }
}

} // namespace
