// Parsing and placing positions (see positions.h).
#include "run/positions.h"

#include <windows.h>

#include <cmath>
#include <vector>

#include "sound_file.h"
#include "zelkrn32.h"

namespace zm {
namespace {

// Reads positions and ranges as text and turns them into frame numbers. ParsePosition and
// ParseRange look only at the spelling and write their result on success alone; PlacePosition and
// PlaceRange later bring in the rate and the length. Ranges end up with an inclusive last frame,
// whichever way they were written. The parsers' messages share this list of forms.
const char kForms[] =
    "a frame (12345), frames (12345s), a time [[h:]m:]s[.frac] (1:30.5, 2.0) or end";

// The limit of 12 digits keeps std::stoll from throwing on a number that does not fit.
bool AllDigits(const std::string& s) {
    if (s.empty() || s.size() > 12) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Returns false so that a parser can set the reason and fail in one statement.
bool Bad(std::string* why, const std::string& text) {
    *why = "wants " + std::string(kForms) + ", not \"" + text + "\"";
    return false;
}

// "[[h:]m:]s[.frac]" in seconds; minutes and seconds after a colon below 60.
bool ParseTime(const std::string& text, long double* seconds) {
    long double total = 0;
    int fields = 0;
    size_t at = 0;
    // Each turn takes one field up to the next colon and shifts the total by 60: "1:02:03.5" goes
    // 1, 62, 3723.5.
    for (;;) {
        const size_t colon = text.find(':', at);
        const std::string field = text.substr(at, colon == std::string::npos ? colon : colon - at);
        const bool lastField = colon == std::string::npos;
        const size_t dot = field.find('.');
        // Only the last field may have a fraction, so "1.5:30" is refused.
        if (!lastField && dot != std::string::npos) return false;
        const std::string whole = field.substr(0, dot);
        const std::string frac = dot == std::string::npos ? "" : field.substr(dot + 1);
        // The whole part may be missing only in a lone field with a fraction: ".5" is half a
        // second, but "1:.5" and "1::5" are refused.
        if (whole.empty() && (fields > 0 || frac.empty())) return false;
        if (!whole.empty() && !AllDigits(whole)) return false;
        if (dot != std::string::npos && (frac.empty() || frac.size() > 12 || !AllDigits(frac)))
            return false;
        long double value = whole.empty() ? 0 : std::stold(whole);
        if (!frac.empty()) value += std::stold(frac) / std::pow(10.0L, frac.size());
        // The first field has no such limit: "90:00" is 5400 seconds, while "1:75" is refused.
        if (fields > 0 && value >= 60) return false;
        total = total * 60 + value;
        if (++fields > 3) return false;
        if (lastField) break;
        at = colon + 1;
    }
    *seconds = total;
    return true;
}

} // namespace

bool ParsePosition(const std::string& text, Position* out, std::string* why) {
    Position p;
    p.text = text;
    if (text == "end") {
        p.kind = Position::Kind::End;
    } else if (AllDigits(text)) {
        p.kind = Position::Kind::Frame;
        p.frame = std::stoll(text);
    } else if (text.size() > 1 && text.back() == 's' &&
               AllDigits(text.substr(0, text.size() - 1))) {
        p.kind = Position::Kind::Frame;
        // The order of these tests decides the meaning: plain digits, with or without the "s", are
        // frames before a time is considered, and a time needs a colon or a dot.
        p.frame = std::stoll(text.substr(0, text.size() - 1));
    } else if (text.find_first_of(":.") != std::string::npos && ParseTime(text, &p.seconds)) {
        p.kind = Position::Kind::Time;
    } else {
        return Bad(why, text);
    }
    *out = p;
    return true;
}

bool ParseRange(const std::string& text, PositionRange* out, std::string* why) {
    PositionRange r;
    r.text = text;
    std::string first, last;
    const size_t plus = text.find('+');
    // A plus sign settles the split at once, so here the two sides may be written differently, as
    // in "0:01.5+4410".
    if (plus != std::string::npos) {
        first = text.substr(0, plus);
        last = text.substr(plus + 1);
        r.isLength = true;
    } else {
        // FIRST:LAST where each end may itself hold colons: both ends are written alike, so
        // the separator is the middle one of an odd number of colons.
        std::vector<size_t> colons;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == ':') colons.push_back(i);
        if (colons.size() % 2 == 0) {
            *why = "wants FIRST:LAST or FIRST+LENGTH (with times, both ends written alike: "
                   "0:01.5:0:02), not \"" +
                   text + "\"";
            return false;
        }
        // "100:200" has one colon, which is the middle; "0:01.5:0:02" has three, and the second
        // splits it into 0:01.5 and 0:02. An even number has no middle and was refused above.
        const size_t middle = colons[colons.size() / 2];
        first = text.substr(0, middle);
        last = text.substr(middle + 1);
    }
    std::string reason;
    if (!ParsePosition(first, &r.first, &reason) || !ParsePosition(last, &r.last, &reason)) {
        *why = "wants FIRST:LAST or FIRST+LENGTH, each " + std::string(kForms) + ", not \"" + text +
               "\"";
        return false;
    }
    // "end" places as a frame index, not as a count of frames, so it cannot serve as a length.
    if (r.isLength && r.last.kind == Position::Kind::End) {
        *why = "wants a length after '+', not \"end\"";
        return false;
    }
    *out = r;
    return true;
}

int64_t PlacePosition(const Position& p, int32_t rate, int32_t frames) {
    switch (p.kind) {
    case Position::Kind::Frame:
        return p.frame;
    case Position::Kind::Time: {
        // Rounds to the nearest frame: 0.00002 s at 44100 Hz is 0.882, which gives frame 1. The
        // comparison comes before the cast, because converting a value too big for int64_t is
        // undefined.
        const long double at = std::floor(p.seconds * rate + 0.5L);
        return at >= static_cast<long double>(kPastAnySound) ? kPastAnySound
                                                             : static_cast<int64_t>(at);
    }
    case Position::Kind::End:
        return static_cast<int64_t>(frames) - 1;
    case Position::Kind::None:
        break;
    }
    return 0;
}

bool PlaceRange(const PositionRange& r, const char* option, int32_t rate, int32_t frames,
                int32_t* first, int32_t* last, std::string* error) {
    const int64_t a = PlacePosition(r.first, rate, frames);
    int64_t b = PlacePosition(r.last, rate, frames);
    if (r.isLength) {
        if (b < 1) {
            *error = std::string(option) + " " + r.text + ": the length is less than one frame";
            return false;
        }
        // From a start and a length to an inclusive last frame: 100+50 covers frames 100 to 149.
        b = a + b - 1;
    }
    if (a > b) {
        *error = std::string(option) + " " + r.text + ": the first frame (" + std::to_string(a) +
                 ") comes after the last (" + std::to_string(b) + ")";
        return false;
    }
    // With a <= b already known, this one test bounds both ends, and the casts to 32 bits below
    // lose nothing.
    if (b >= frames) {
        *error = std::string(option) + " " + r.text + " reaches past the end of the sound: it " +
                 "ends at frame " + std::to_string(b) + ", the sound's frames are 0 to " +
                 std::to_string(static_cast<int64_t>(frames) - 1) + " (" +
                 FormatFrames(frames, rate, 0) + ")";
        return false;
    }
    *first = static_cast<int32_t>(a);
    *last = static_cast<int32_t>(b);
    return true;
}

// Only the sample rate is filled in; the rest of the record is zero. The count is narrowed to int
// for the call, so it has to fit in one.
std::string FormatFrames(int64_t frames, int32_t rate, int32_t timeFormat) {
    // The kernel's formatter, so the command line writes times as the dialogs show them.
    SoundFile sf{};
    sf.samplesPerSec = rate;
    char text[64] = "";
    ZmFormatStatusStringEx(&sf, text, static_cast<int>(frames), timeFormat, 0, 0);
    return text;
}

} // namespace zm
