// Positions and ranges as sox users write them, parsed once and placed on sounds at 8 kHz and
// 44.1 kHz: times (a bare number is seconds) rounded to the nearest frame with halves up, "Ns"
// frames, "end", counting back with '-', FROM..TO without TO and FROM+LENGTH; the old FIRST:LAST
// form refused with its one line, ranges outside the sound refused, and the warning for a range
// that mixes a time and frames and comes out shorter than a millisecond.
#include <gtest/gtest.h>

#include <string>

#include "run/positions.h"

namespace zm {
namespace {

// 125 seconds at 8 kHz, about 22.7 seconds at 44.1 kHz. Several positions in the table lie beyond
// it on purpose.
constexpr int32_t kLength = 1000000; // the sound of the position table, at either rate

// PlacePosition only turns a position into a frame number; it neither clips nor refuses. "1:00:00"
// gives 28800000 in a sound of 1000000 frames, and a count back from the end may go below zero.
// Whether the point lies in the sound is decided later, by PlaceRange and PlacePoint.
TEST(Positions, EveryFormPlacedAtBothRates) {
    const struct {
        const char* text;
        // 64 bits wide because the results leave the 32-bit range. For a usual row, "1:30.5" is
        // 90.5 seconds: 90.5 * 8000 = 724000 and 90.5 * 44100 = 3991050.
        int64_t at8k, at44k; // the point in a sound of kLength frames
    } cases[] = {
        {"0", 0, 0},
        {"2", 16000, 88200}, // a bare number is seconds
        {"2.0", 16000, 88200},
        {".5", 4000, 22050},
        {"1:30.5", 724000, 3991050},
        {"01:30.5", 724000, 3991050},
        {"1:00:00", 28800000, 158760000},
        {"0s", 0, 0},
        {"12345s", 12345, 12345},
        {"0.00001", 0, 0},   // 0.08 and 0.441 frames: down
        {"0.0000114", 0, 1}, // 0.09 and 0.503 frames
        {"0.0000625", 1, 3}, // exactly half a frame at 8 kHz: up
        {"0.005", 40, 221},  // exactly 220.5 frames at 44.1 kHz: up
        {"0.999999999999", 8000, 44100},
        {"59:59.999999999999", 28800000, 158760000},
        {"end", kLength, kLength},
        {"-0", kLength, kLength},
        {"-5", kLength - 40000, kLength - 220500},
        {"-0:05", kLength - 40000, kLength - 220500},
        {"-100s", kLength - 100, kLength - 100},
        {"-0.005", kLength - 40, kLength - 221},
        // Far past any sound at the highest rate: placed past the end, not wrapped around.
        {"999999999999:00:00", kPastAnySound, kPastAnySound},
        {"999999999999.999999999999", 8000000000000000, 44100000000000000},
        {"-999999999999:00:00", kLength - kPastAnySound, kLength - kPastAnySound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Position p;
        std::string why;
        ASSERT_TRUE(ParsePosition(c.text, &p, &why)) << why;
        EXPECT_EQ(PlacePosition(p, 8000, kLength), c.at8k);
        // For a position counted back, the distance is rounded first and then subtracted. "-0.005"
        // is 220.5 frames, rounded up to 221, which gives 999779; rounding after the subtraction
        // would turn 999779.5 into 999780.
        EXPECT_EQ(PlacePosition(p, 44100, kLength), c.at44k);
    }
    // The highest rate, where a product of the fraction and the rate needs more than 64 bits.
    Position p;
    std::string why;
    ASSERT_TRUE(ParsePosition("0.999999999999", &p, &why));
    // 999999999999 * 2147483647 is about 2.1e21, beyond even an unsigned 64-bit integer. The exact
    // result lies about 0.002 frames below 2147483647 and so rounds up to it.
    EXPECT_EQ(PlacePosition(p, 0x7FFFFFFF, kLength), 0x7FFFFFFF);
}

// The list marks the edges of the grammar. ".5" is accepted elsewhere but "2." is not, twelve
// digits are accepted but thirteen are not, minutes and seconds after a colon stay below 60, frame
// counts take no fraction, "end" is lower case only, and spaces are not skipped.
TEST(Positions, BadPositionsAreRefusedWithTheForms) {
    for (const char* text : {"",   "-",   "--5",  "-end",          "+5",    "abc", "1e3", "12x",
                             "s",  "5 s", "1:60", "1:2:3:4",       "1.2.3", "1:",  ":5",  "1.5:30",
                             "2.", "END", "0x10", "1234567890123", " 5",    "1.5s"}) {
        SCOPED_TRACE(text);
        Position p;
        std::string why;
        EXPECT_FALSE(ParsePosition(text, &p, &why));
        // The whole message is compared, with the refused text quoted at its end exactly as given,
        // even when it is empty.
        EXPECT_EQ(why, std::string("wants a time [[hh:]mm:]ss[.frac] (90, 1:30.5), frames "
                                   "(12345s) or end, counted back from the end after '-' (-5, "
                                   "-100s), not \"") +
                           text + "\"");
    }
}

// Sounds of three seconds: 24000 frames at 8 kHz, 132300 at 44.1 kHz.
TEST(Positions, RangesPlacedAtBothRates) {
    const struct {
        const char* text;
        // The last values are included in the range while TO is not, so "0..2" at 8 kHz runs up to
        // point 16000 and its last frame is 15999. A first of -1 marks a range that must be
        // refused at that rate: "0s..24001s" is one frame too long for the 8 kHz sound but fits
        // the 44.1 kHz one.
        int32_t first8k, last8k, first44k, last44k;
    } cases[] = {
        {"0..2", 0, 15999, 0, 88199}, // exactly two seconds: TO is not included
        {"0s..100s", 0, 99, 0, 99},
        {"0s..1s", 0, 0, 0, 0},
        {"0..end", 0, 23999, 0, 132299},
        {"1..end", 8000, 23999, 44100, 132299},
        {"0:01.5..0:02", 12000, 15999, 66150, 88199},
        {"2.5..3", 20000, 23999, 110250, 132299},
        {"0..0.001", 0, 7, 0, 43}, // 44.1 frames: 44
        {"-1..end", 16000, 23999, 88200, 132299},
        {"-100s..end", 23900, 23999, 132200, 132299},
        {"-1s..end", 23999, 23999, 132299, 132299},
        {"-0:01..-0:00.5", 16000, 19999, 88200, 110249},
        {"0.5+1", 4000, 11999, 22050, 66149},
        {"100s+50s", 100, 149, 100, 149},
        {"-2+1", 8000, 15999, 44100, 88199},
        {"0s..24000s", 0, 23999, 0, 23999},
        {"0s..24001s", -1, -1, 0, 24000},
        {"0s..132300s", -1, -1, 0, 132299},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Parsed once and placed on both sounds: the parsed range holds no frame numbers that
        // depend on a rate or a length. "-2+1" becomes 8000 to 15999 in the first sound and 44100
        // to 88199 in the second.
        PositionRange r;
        std::string why;
        ASSERT_TRUE(ParseRange(c.text, &r, &why)) << why;
        const struct {
            int32_t rate, frames, first, last;
        } sounds[] = {{8000, 24000, c.first8k, c.last8k}, {44100, 132300, c.first44k, c.last44k}};
        for (const auto& s : sounds) {
            SCOPED_TRACE(s.rate);
            int32_t first = -1, last = -1;
            std::string error, warning;
            const bool placed =
                PlaceRange(r, "--select", s.rate, s.frames, &first, &last, &error, &warning);
            EXPECT_EQ(placed, s.first >= 0) << error;
            if (placed) {
                EXPECT_EQ(first, s.first);
                EXPECT_EQ(last, s.last);
                // Short ranges are no reason for a warning by themselves. "0..0.001" is 44 frames
                // at 44.1 kHz, just under a millisecond, but both its ends are times; "0s..1s" is
                // a single frame, but both its ends are frame counts.
                EXPECT_EQ(warning, "");
            }
        }
    }
}

// Refusals come at two stages. The first table holds texts that ParseRange turns down without
// knowing the sound; the second holds well-formed ranges that only PlaceRange can refuse, once the
// rate and the length are known.
TEST(Positions, BadRangesAreRefusedWithOneLine) {
    const struct {
        const char* text;
        // LAST was included in the old form and TO is not, so the suggested frame range ends one
        // higher: "0:2" becomes 0s..3s. A LAST that can only be a time is kept as it stands, as in
        // "0:2.5", which becomes 0s..2.5.
        const char* why;
    } parse[] = {
        // The old form, with the range it meant and, where a bare number is seconds to a sox
        // user, that reading too.
        {"0:2", "no longer takes FIRST:LAST (0:2): write 0s..3s for frames 0 to 2, or 0..2 for "
                "two seconds"},
        {"100:199", "no longer takes FIRST:LAST (100:199): write 100s..200s for frames 100 to "
                    "199, or 100..199 for 100 s to 199 s"},
        {"0:30", "no longer takes FIRST:LAST (0:30): write 0s..31s for frames 0 to 30, or 0..30 "
                 "for 30 seconds"},
        {"1:30.5", "no longer takes FIRST:LAST (1:30.5): write 1s..30.5 for frame 1 to 30.5 s, "
                   "or 1..30.5 for 1 s to 30.5 s"},
        {"10s:20s", "no longer takes FIRST:LAST (10s:20s): write 10s..21s for frames 10 to 20"},
        {"0s:2", "no longer takes FIRST:LAST (0s:2): write 0s..3s for frames 0 to 2, or 0s..2 for "
                 "two seconds"},
        {"10s:20", "no longer takes FIRST:LAST (10s:20): write 10s..21s for frames 10 to 20, or "
                   "10s..20 for frame 10 to 20 s"},
        {"0:2.5", "no longer takes FIRST:LAST (0:2.5): write 0s..2.5 for frame 0 to 2.5 s"},
        {"1.0:2.0", "no longer takes FIRST:LAST (1.0:2.0): write 1.0..2.0 for 1.0 s to 2.0 s"},
        {"0:01.5:0:02", "no longer takes FIRST:LAST (0:01.5:0:02): write 0:01.5..0:02 for 0:01.5 "
                        "to 0:02"},
        {"0:end", "no longer takes FIRST:LAST (0:end): write 0s..end for frame 0 to the end"},
        {"2.0:end", "no longer takes FIRST:LAST (2.0:end): write 2.0..end for 2.0 s to the end"},
        {"end:end", "no longer takes FIRST:LAST (end:end): write -1s..end for the last frame to "
                    "the end"},
        {"1:30.5:end", "no longer takes FIRST:LAST (1:30.5:end): write 1:30.5..end"},
        {"10", "wants a range, FROM..TO (TO not included) or FROM+LENGTH, not the position \"10\" "
               "(10..end runs from it to the end)"},
        {"1:x:2", "wants FROM..TO (TO not included) or FROM+LENGTH, not \"1:x:2\""},
        {"a..b", "wants FROM..TO (TO not included) or FROM+LENGTH, each a time [[hh:]mm:]ss[.frac] "
                 "(90, 1:30.5), frames (12345s) or end, counted back from the end after '-' (-5, "
                 "-100s), not \"a..b\""},
        {"..5", "not \"..5\""},
        {"+5", "not \"+5\""},
        {"1..2+3", "not \"1..2+3\""},
        {"5+end", "wants a length after '+' (a time or frames), not \"end\""},
        {"5+-1", "wants a length after '+' (a time or frames), not \"-1\""},
    };
    for (const auto& c : parse) {
        SCOPED_TRACE(c.text);
        PositionRange r;
        std::string why;
        EXPECT_FALSE(ParseRange(c.text, &r, &why));
        // A row that begins with "not " gives only the tail of its message and is searched for;
        // the others must match in full. Calling rfind with position 0 tests the prefix alone.
        if (std::string(c.why).rfind("not ", 0) == 0)
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        else
            EXPECT_EQ(why, c.why);
    }
    const struct {
        const char* text;
        // The order of the checks shows here. "9..3" is both backwards and outside the sound and
        // is reported as past the end, while "end..end" starts exactly at frame 132300 and is
        // reported as empty.
        const char* error; // at 44.1 kHz, 132300 frames
    } place[] = {
        {"2..1", "--select 2..1 is empty: it runs from 88200s up to 44100s, which is not "
                 "included"},
        {"9..3", "--select 9..3 reaches past the end of the sound: it starts at 396900s, the "
                 "sound is 132300s long (00:00:03.000)"},
        {"5..end", "reaches past the end of the sound: it starts at 220500s"},
        {"3s..3s", "--select 3s..3s is empty: it runs from 3s up to 3s, which is not included"},
        {"end..end", "is empty"},
        {"1+0", "is empty"},
        {"1+0s", "is empty"},
        {"0..3.5", "--select 0..3.5 reaches past the end of the sound: it ends at 154350s, the "
                   "sound is 132300s long (00:00:03.000)"},
        {"0s..132301s", "reaches past the end of the sound: it ends at 132301s"},
        {"2.0+1.5", "reaches past the end"},
        {"-4..end", "--select -4..end starts before the start of the sound: at -44100s, the sound "
                    "is 132300s long (00:00:03.000)"},
        // Times whose frame does not fit a 64-bit count stay past the end, never frame 0.
        {"999999999999:00:00..999999999999:00:01", "reaches past the end"},
        {"0+999999999999:00:00", "reaches past the end"},
        {"999999999999:00:00+1", "reaches past the end"},
        {"-999999999999:00:00..end", "starts before the start"},
    };
    for (const auto& c : place) {
        SCOPED_TRACE(c.text);
        PositionRange r;
        std::string why;
        ASSERT_TRUE(ParseRange(c.text, &r, &why)) << why;
        int32_t first = 0, last = 0;
        // The warning argument is left out, as it may be. The string that ParseRange left alone or
        // filled is used again for the placing error, so the comparison below sees PlaceRange's
        // message.
        EXPECT_FALSE(PlaceRange(r, "--select", 44100, 132300, &first, &last, &why));
        // Rows that begin with the option's name hold the full message, the others a part of it.
        if (std::string(c.error).rfind("--select", 0) == 0)
            EXPECT_EQ(why, c.error);
        else
            EXPECT_NE(why.find(c.error), std::string::npos) << why;
    }
}

// Two conditions must meet: one side is a time and the other a frame count, and the range is
// shorter than rate / 1000 frames. That limit is 44.1 at 44100 Hz, so 44 frames warn and 45 do
// not; at 8000 Hz it is 8, and exactly 8 frames do not warn. For "1..44140s" the length is 44140 -
// 44100 = 40. "end" does not count as a time, so "-10s..end" stays quiet.
TEST(Positions, ATimeAndFramesShorterThanAMillisecondAreWarnedOf) {
    const struct {
        const char* text;
        int32_t rate;
        bool warned;
    } cases[] = {
        {"1+44s", 44100, true}, // 44 frames, under 44.1
        {"1+45s", 44100, false},      {"1+7s", 8000, true},
        {"1+8s", 8000, false},        {"1..44140s", 44100, true}, // 40 frames
        {"1..44150s", 44100, false},  {"0s+0.0005", 44100, true}, // 22 frames
        {"1+0.0005", 44100, false},                               // two times: meant so
        {"44100s+10s", 44100, false},                             // two counts of frames
        {"-10s..end", 44100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PositionRange r;
        std::string why, warning;
        ASSERT_TRUE(ParseRange(c.text, &r, &why)) << why;
        int32_t first = 0, last = 0;
        // A warning does not refuse the range: placing still succeeds and sets both ends.
        ASSERT_TRUE(PlaceRange(r, "--loop", c.rate, 132300, &first, &last, &why, &warning)) << why;
        EXPECT_EQ(!warning.empty(), c.warned) << warning;
    }
    PositionRange r;
    std::string why, warning;
    ASSERT_TRUE(ParseRange("1+10s", &r, &why));
    int32_t first = 0, last = 0;
    ASSERT_TRUE(PlaceRange(r, "--select", 44100, 132300, &first, &last, &why, &warning));
    // 10 frames / 44100 Hz is 0.2268 ms, shown with three decimals. The range is named as the user
    // typed it, after the option it came from.
    EXPECT_EQ(warning, "--select 1+10s is 10 frames long (0.227 ms at 44100 Hz), from a time and a "
                       "count of frames: a bare number is seconds, 12345s is frames");
}

// A point may equal the sound's length, unlike the first frame of a range: 132300 stands after the
// last frame, 132299. So "3" is accepted here, three seconds being exactly the length, while "3.5"
// at 154350 is refused.
TEST(Positions, PointsStandBetweenFramesUpToTheEnd) {
    const struct {
        const char* text;
        // -1 marks a position that must be refused; the error is compared only for those rows.
        int32_t at;
        const char* error;
    } cases[] = {
        {"0", 0, ""},
        {"end", 132300, ""}, // after the last frame
        {"-1s", 132299, ""},
        {"3", 132300, ""},
        {"3.5", -1,
         "--cursor 3.5 is at 154350s, past the end of the sound: the sound is 132300s "
         "long (00:00:03.000)"},
        {"-4", -1,
         "--cursor -4 is at -44100s, before the start of the sound: the sound is "
         "132300s long (00:00:03.000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Position p;
        std::string why;
        ASSERT_TRUE(ParsePosition(c.text, &p, &why)) << why;
        int32_t at = -1;
        EXPECT_EQ(PlacePoint(p, "--cursor", 44100, 132300, &at, &why), c.at >= 0);
        if (c.at >= 0)
            EXPECT_EQ(at, c.at);
        else
            EXPECT_EQ(why, c.error);
    }
}

// What the journal and the summary write reads back as the same frames at any rate.
TEST(Positions, FramesRangesReadBackExactly) {
    // Takes an included last frame and writes the excluded TO, hence 200 for 199. PlaceRange takes
    // the one off again, which makes the round trip exact.
    EXPECT_EQ(FramesRange(100, 199), "100s..200s");
    // Frame counts are not scaled by the rate, so even 1 Hz and the highest rate must give back
    // the same numbers. The pairs cover a single frame, written "0s..1s", a stretch in the middle,
    // and the whole sound of 132300 frames, whose TO equals the length.
    for (int32_t rate : {1, 8000, 44100, 0x7FFFFFFF})
        for (const auto& [a, b] : {std::pair{0, 0}, {33075, 66149}, {0, 132299}}) {
            PositionRange r;
            std::string why;
            ASSERT_TRUE(ParseRange(FramesRange(a, b), &r, &why)) << why;
            int32_t first = -1, last = -1;
            ASSERT_TRUE(PlaceRange(r, "--select", rate, 132300, &first, &last, &why)) << why;
            EXPECT_EQ(first, a);
            EXPECT_EQ(last, b);
        }
}

TEST(Positions, FramesFormattedInEachTimeFormat) {
    // 66150 / 44100 is 1.5 seconds. The last argument picks the format: 0 gives hours, minutes and
    // seconds with milliseconds, 1 the plain frame count, 2 seconds with three decimals.
    EXPECT_EQ(FormatFrames(66150, 44100, 0), "00:00:01.500");
    EXPECT_EQ(FormatFrames(66150, 44100, 1), "66150");
    EXPECT_EQ(FormatFrames(66150, 44100, 2), "1.500");
    // 3991050 / 44100 is 90.5 seconds, so this one checks the carry into minutes.
    EXPECT_EQ(FormatFrames(3991050, 44100, 0), "00:01:30.500");
}

} // namespace
} // namespace zm
