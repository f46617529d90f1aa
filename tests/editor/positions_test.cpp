// Positions and ranges as users write them, parsed once and placed on sounds of different
// rates and lengths: frames, sox's "Ns", times rounded to the nearest frame, "end", FIRST:LAST
// and FIRST+LENGTH, and the refusals that name the option, the value and the sound's range.
#include <gtest/gtest.h>

#include <string>

#include "run/positions.h"

namespace zm {
namespace {

TEST(Positions, EveryFormPlacedOnSounds) {
    const struct {
        const char* text;
        int32_t rate;
        int64_t frame; // in a sound of 1000000 frames
    } cases[] = {
        {"0", 44100, 0},
        {"12345", 44100, 12345},
        {"12345s", 44100, 12345},
        {"0s", 8000, 0},
        {"2.0", 44100, 88200},
        {"2.", 44100, -1}, // refused below
        {"1:30.5", 44100, 3991050},
        {"1:00:00", 8000, 28800000},
        {"0:01", 48000, 48000},
        {".5", 44100, 22050},
        {"0.00001", 44100, 0},   // 0.441 frames: rounds down
        {"0.0000114", 44100, 1}, // 0.503 frames: rounds up
        {"0.5", 11025, 5513},    // 5512.5: the half goes up
        {"end", 44100, 999999},
        {"end", 8000, 999999},
        // Far past any sound at the highest rate: placed past the end, not wrapped around.
        {"999999999999:00:00", 0x7FFFFFFF, kPastAnySound},
        {"999999999999.999999999999", 0x7FFFFFFF, kPastAnySound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Position p;
        std::string why;
        const bool ok = ParsePosition(c.text, &p, &why);
        EXPECT_EQ(ok, c.frame >= 0) << why;
        if (ok) EXPECT_EQ(PlacePosition(p, c.rate, 1000000), c.frame);
    }
}

TEST(Positions, BadPositionsAreRefusedWithTheForms) {
    for (const char* text : {"", "-1", "abc", "1e3", "12x", "s", "1:60", "1:2:3:4", "1.2.3",
                             "1:", ":5", "1.5:30", "END", "0x10", "1234567890123", " 5"}) {
        SCOPED_TRACE(text);
        Position p;
        std::string why;
        EXPECT_FALSE(ParsePosition(text, &p, &why));
        EXPECT_NE(why.find("a frame (12345), frames (12345s), a time"), std::string::npos) << why;
        EXPECT_NE(why.find(std::string("\"") + text + "\""), std::string::npos) << why;
    }
}

TEST(Positions, RangesPlacedOnASound) {
    const struct {
        const char* text;
        int32_t first, last; // at 44100 Hz in a sound of 132300 frames
    } cases[] = {
        {"10:99", 10, 99},
        {"0:end", 0, 132299},
        {"1.0:2.0", 44100, 88200},
        {"0:01.5:0:02", 66150, 88200},
        {"0:00:01:0:00:02", 44100, 88200},
        {"100+50", 100, 149},
        {"1.0+0.5", 44100, 66149},
        {"1:30+1", -1, -1}, // 90 s does not fit in 3 s
        {"100s+1s", 100, 100},
        {"end:end", 132299, 132299},
        {"end+1", 132299, 132299},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PositionRange r;
        std::string why;
        ASSERT_TRUE(ParseRange(c.text, &r, &why)) << why;
        int32_t first = -1, last = -1;
        const bool placed = PlaceRange(r, "--select", 44100, 132300, &first, &last, &why);
        EXPECT_EQ(placed, c.first >= 0) << why;
        if (placed) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        }
    }
}

TEST(Positions, BadRangesAreRefused) {
    const struct {
        const char* text;
        const char* reason;
    } parse[] = {
        {"10", "FIRST:LAST or FIRST+LENGTH"},
        {"1:30:2", "both ends written alike"},
        {"a:b", "FIRST:LAST or FIRST+LENGTH, each a frame"},
        {"5+end", "a length after '+'"},
        {"+5", "FIRST:LAST"},
    };
    for (const auto& c : parse) {
        SCOPED_TRACE(c.text);
        PositionRange r;
        std::string why;
        EXPECT_FALSE(ParseRange(c.text, &r, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    const struct {
        const char* text;
        const char* reason;
    } place[] = {
        {"9:3", "--select 9:3: the first frame (9) comes after the last (3)"},
        {"0:132300", "--select 0:132300 reaches past the end of the sound"},
        {"0:3.5", "it ends at frame 154350, the sound's frames are 0 to 132299 (00:00:03.000)"},
        {"10+0", "the length is less than one frame"},
        {"2.0+1.5", "reaches past the end"},
        // Times whose frame does not fit a 64-bit count stay past the end, never frame 0.
        {"999999999999:00:00:999999999999:00:00", "reaches past the end"},
        {"0+999999999999:00:00", "reaches past the end"},
        {"999999999999:00:00+1", "reaches past the end"},
    };
    for (const auto& c : place) {
        SCOPED_TRACE(c.text);
        PositionRange r;
        std::string why;
        ASSERT_TRUE(ParseRange(c.text, &r, &why)) << why;
        int32_t first = 0, last = 0;
        EXPECT_FALSE(PlaceRange(r, "--select", 44100, 132300, &first, &last, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST(Positions, FramesFormattedInEachTimeFormat) {
    EXPECT_EQ(FormatFrames(66150, 44100, 0), "00:00:01.500");
    EXPECT_EQ(FormatFrames(66150, 44100, 1), "66150");
    EXPECT_EQ(FormatFrames(66150, 44100, 2), "1.500");
    EXPECT_EQ(FormatFrames(3991050, 44100, 0), "00:01:30.500");
}

} // namespace
} // namespace zm
