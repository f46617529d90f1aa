// Positions in a sound as sox users write them: a time "[[hh:]mm:]ss[.frac]" (a bare number is
// seconds: "2" and "2.0" are two seconds), a count of frames "12345s", or "end"; a leading '-'
// counts back from the end ("-5", "-0:05", "-100s"). A position stands between frames, as a
// cursor does: 0 is before the first frame, "end" after the last. A time becomes the nearest
// frame, a half going up (seconds x rate, rounded: 0.5 s at 11025 Hz is 5513).
//
// Ranges are FROM..TO, the frames from FROM up to TO, TO not included ("0..2" is two seconds,
// "0s..100s" frames 0 to 99, "FROM..end" runs to the last frame), or FROM+LENGTH. The old
// FIRST:LAST form is refused with the same range in the new form, so no old script changes
// meaning unseen. A time needs the sample rate and "end" the length, which are known only once
// the sound is scanned: parsing gives a value that is placed on a sound later. One parser
// serves every option that takes a position.
#pragma once

#include <cstdint>
#include <string>

namespace zm {

struct Position {
    enum class Kind { None, Frames, Time, End };
    Kind kind = Kind::None;
    bool fromEnd = false;     // a leading '-': counts back from the end
    int64_t frames = 0;       // Frames
    int64_t wholeSeconds = 0; // Time: wholeSeconds + fraction / 10^fractionDigits
    int64_t fraction = 0;
    int32_t fractionDigits = 0;
    std::string text; // as written, for messages

    bool Given() const { return kind != Kind::None; }
};

struct PositionRange {
    Position from, to; // `to` is a length when `isLength`
    bool isLength = false;
    std::string text;

    bool Given() const { return from.Given(); }
};

// False with the reason (what a position may look like) in `why`.
bool ParsePosition(const std::string& text, Position* out, std::string* why);
// False with the reason in `why`; for the old FIRST:LAST form, the same range in the new form.
bool ParseRange(const std::string& text, PositionRange* out, std::string* why);

// Where a time lands that is further than a frame count can say (a billion hours at the
// highest rate): past the end of any sound, so that it is refused like any other.
constexpr int64_t kPastAnySound = int64_t{1} << 62;

// The point a position names in a sound of `frames` frames at `rate` Hz, from 0 (before the
// first frame) to `frames` ("end"); below 0 when it counts back past the start, at most
// kPastAnySound. Not checked against the sound.
int64_t PlacePosition(const Position& p, int32_t rate, int32_t frames);
// A point placed and checked: 0 to `frames` (a cursor or a cue may stand after the last
// frame). False with one line in `error` that names `option`, the value and the sound.
bool PlacePoint(const Position& p, const char* option, int32_t rate, int32_t frames, int32_t* at,
                std::string* error);
// A range placed and checked: not empty, inside the sound; `first` and `last` are its first and
// last frame (TO - 1). False with one line in `error` that names `option`, the value and the
// sound's frames. A range that mixes a time and frames and comes out shorter than a
// millisecond (likely a slip: "10+5s" for "10+5") gets a line in `warning`, when given.
bool PlaceRange(const PositionRange& r, const char* option, int32_t rate, int32_t frames,
                int32_t* first, int32_t* last, std::string* error, std::string* warning = nullptr);

// The frames `first` to `last` (inclusive) as a range in frames, which reads back exactly at
// any rate: "100s..200s" for frames 100 to 199.
std::string FramesRange(int64_t first, int64_t last);

// A frame count as a time in the time format (0 hh:mm:ss.xxx, 1 samples, 2 seconds).
std::string FormatFrames(int64_t frames, int32_t rate, int32_t timeFormat);

} // namespace zm
