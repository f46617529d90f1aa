// Positions in a sound as a user writes them: a frame number ("12345"), frames as sox writes
// them ("12345s"), a time "[[h:]m:]s[.frac]" (any value with ':' or '.', so "2.0" is two
// seconds and "2" is frame 2), or "end" for the last frame; ranges as FIRST:LAST (inclusive)
// or FIRST+LENGTH. A time needs the sample rate and "end" the length, which are known only
// once the sound is scanned: parsing gives a value that is placed on a sound later. One parser
// serves every option that takes a position.
#pragma once

#include <cstdint>
#include <string>

namespace zm {

struct Position {
    enum class Kind { None, Frame, Time, End };
    Kind kind = Kind::None;
    int64_t frame = 0;       // Frame
    long double seconds = 0; // Time
    std::string text;        // as written, for messages

    bool Given() const { return kind != Kind::None; }
};

struct PositionRange {
    Position first, last; // last is a length when `isLength`
    bool isLength = false;
    std::string text;

    bool Given() const { return first.Given(); }
};

// False with the reason (what a position may look like) in `why`.
bool ParsePosition(const std::string& text, Position* out, std::string* why);
bool ParseRange(const std::string& text, PositionRange* out, std::string* why);

// Where a time lands that is further than a frame count can say (a billion hours at the
// highest rate): past the end of any sound, so that it is refused like any other.
constexpr int64_t kPastAnySound = int64_t{1} << 62;

// The frame a position names in a sound of `frames` frames at `rate` Hz (not checked against
// the length: the caller knows which end is allowed); at most kPastAnySound.
int64_t PlacePosition(const Position& p, int32_t rate, int32_t frames);
// A range placed and checked: first <= last, both inside the sound. False with one line in
// `error` that names `option`, the value and the sound's frames.
bool PlaceRange(const PositionRange& r, const char* option, int32_t rate, int32_t frames,
                int32_t* first, int32_t* last, std::string* error);

// A frame count as a time in the time format (0 hh:mm:ss.xxx, 1 samples, 2 seconds).
std::string FormatFrames(int64_t frames, int32_t rate, int32_t timeFormat);

} // namespace zm
