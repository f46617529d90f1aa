// Parsing and placing positions (see positions.h).
#include "run/positions.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "sound_file.h"
#include "zelkrn32.h"

namespace zm {
namespace {

// Shared by the messages of ParsePosition and ParseRange, so a new form accepted by the parser has
// to be described here too.
const char kForms[] = "a time [[hh:]mm:]ss[.frac] (90, 1:30.5), frames (12345s) or end, "
                      "counted back from the end after '-' (-5, -100s)";
const char kRangeForms[] = "FROM..TO (TO not included) or FROM+LENGTH";

// The limit of 12 digits keeps Digits below 10^12, which fits int64_t and is the bound MulDivRound
// relies on. An empty text is no number.
bool AllDigits(const std::string& s) {
    if (s.empty() || s.size() > 12) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Only for texts AllDigits has accepted: it checks neither the characters nor overflow.
int64_t Digits(const std::string& s) {
    int64_t v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

// Returns false so that a caller can set the message and fail in one statement.
bool Bad(std::string* why, const std::string& text) {
    *why = "wants " + std::string(kForms) + ", not \"" + text + "\"";
    return false;
}

// "[[hh:]mm:]ss[.frac]"; minutes and seconds after a colon below 60, the fraction on the last
// field only. Kept as whole seconds and a decimal fraction, so that placing it is exact.
bool ParseTime(const std::string& text, Position* p) {
    // "1:30.5" reads 1, then 1 * 60 + 30 = 90 whole seconds, with fraction 5 of one digit. `p` is
    // written only once all fields have passed, so a failure leaves it as it was.
    int64_t whole = 0;
    int fields = 0;
    size_t at = 0;
    for (;;) {
        const size_t colon = text.find(':', at);
        const bool lastField = colon == std::string::npos;
        const std::string field = text.substr(at, lastField ? colon : colon - at);
        const size_t dot = field.find('.');
        if (!lastField && dot != std::string::npos) return false;
        const std::string integer = field.substr(0, dot);
        const std::string frac = dot == std::string::npos ? "" : field.substr(dot + 1);
        // A missing whole part is allowed only in a single field with a fraction: ".5" passes,
        // while "", ".", "1:" and "1:.5" do not.
        if (integer.empty() && (fields > 0 || frac.empty())) return false;
        if (!integer.empty() && !AllDigits(integer)) return false;
        // A point needs digits after it, so "5." is refused.
        if (dot != std::string::npos && !AllDigits(frac)) return false;
        const int64_t value = integer.empty() ? 0 : Digits(integer);
        // The first field has no such limit: "90" is ninety seconds and "100:00" a hundred
        // minutes.
        if (fields > 0 && value >= 60) return false;
        whole = whole * 60 + value;
        if (++fields > 3) return false;
        if (lastField) {
            // The digit count keeps the leading zeros that the number loses: ".05" is 5 with two
            // digits, ".5" is 5 with one.
            p->fraction = frac.empty() ? 0 : Digits(frac);
            p->fractionDigits = static_cast<int32_t>(frac.size());
            break;
        }
        at = colon + 1;
    }
    p->wholeSeconds = whole;
    return true;
}

// round(a * b / c), a half up, for a < c <= 10^12 and b < 2^31, without overflow: a is split
// at bit 20 so that no product passes 2^61.
int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
    // With a = 5, b = 11025 and c = 10 (half a second at 11025 Hz), high is 0 and low 55125. The
    // quotient is 5512 with remainder 5, and as twice 5 reaches 10 the result is 5513.
    const int64_t high = (a >> 20) * b, low = (a & 0xFFFFF) * b;
    // The remainder of the high part is carried into the low part before the second division, so
    // nothing is lost by dividing in two steps.
    const int64_t rest = ((high % c) << 20) + low;
    int64_t q = ((high / c) << 20) + rest / c;
    if (2 * (rest % c) >= c) ++q;
    return q;
}

// The frames a time or a count of frames spans, at most kPastAnySound.
int64_t Magnitude(const Position& p, int32_t rate) {
    if (p.kind == Position::Kind::Frames) return p.frames;
    // Positions without a size of their own, and a rate that is not positive, count as 0 frames.
    if (p.kind != Position::Kind::Time || rate <= 0) return 0;
    // Compares by division, because the product of the seconds and the rate could overflow before
    // it was capped.
    if (p.wholeSeconds > kPastAnySound / rate) return kPastAnySound;
    int64_t scale = 1;
    for (int32_t i = 0; i < p.fractionDigits; ++i)
        scale *= 10;
    // Whole seconds times the rate is exact, so only the fraction is rounded: 1.5 s at 44100 Hz is
    // 44100 + 22050 = 66150 frames.
    const int64_t frames = p.wholeSeconds * rate + MulDivRound(p.fraction, rate, scale);
    return std::min(frames, kPastAnySound);
}

// The trailing 's' is the form ParsePosition reads as frames, so positions printed in messages can
// be typed back in.
std::string At(int64_t frame) {
    return std::to_string(frame) + "s";
}

// "the sound is 132300s long (00:00:03.000)".
std::string SoundLength(int32_t frames, int32_t rate) {
    return "the sound is " + At(frames) + " long (" + FormatFrames(frames, rate, 0) + ")";
}

// How one end of an old range reads in words: "frame 2", "1.5 s", "0:02", "the end".
std::string OldEndWords(const std::string& text, bool frame) {
    if (frame) return "frame " + text;
    if (text == "end") return "the end";
    return text.find(':') == std::string::npos ? text + " s" : text;
}

// A number of seconds in words, as a person says it: "two seconds", "30.5 seconds".
std::string SecondsWords(const std::string& text) {
    static const char* kWords[] = {"zero", "one",   "two",   "three", "four", "five",
                                   "six",  "seven", "eight", "nine",  "ten"};
    // The AllDigits test comes first because Digits relies on it, and the limit of 10 keeps the
    // index inside the table.
    if (AllDigits(text) && Digits(text) <= 10) {
        const int64_t n = Digits(text);
        return std::string(kWords[n]) + (n == 1 ? " second" : " seconds");
    }
    return text + " seconds";
}

// The hint for a range written the old way, FIRST:LAST with both ends inclusive: the range it
// meant then and, where a bare number makes a sox user read it as seconds, that reading too.
// Empty when the text is no old range either.
std::string OldFormHint(const std::string& text) {
    // If both ends have the same number of colons, the one between them is the middle one and the
    // total is odd: "0:02:0:05" has three and splits into "0:02" and "0:05". An even total, zero
    // included, has no such middle.
    std::vector<size_t> colons;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ':') colons.push_back(i);
    if (colons.size() % 2 == 0) {
        // "1:30.5:end", which the old form could not say: a position and "end".
        Position p;
        std::string why;
        const std::string tail = ":end";
        if (text.size() > tail.size() &&
            text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
            const std::string from = text.substr(0, text.size() - tail.size());
            if (ParsePosition(from, &p, &why)) return "write " + from + "..end";
        }
        return "";
    }
    const size_t middle = colons[colons.size() / 2];
    const std::string a = text.substr(0, middle), b = text.substr(middle + 1);
    // The old reading of each end: a bare number or "Ns" a frame, "end" the last frame.
    const auto oldEnd = [](const std::string& s, bool* frame, int64_t* value) {
        Position p;
        std::string why;
        *frame = AllDigits(s) ||
                 (s.size() > 1 && s.back() == 's' && AllDigits(s.substr(0, s.size() - 1)));
        // Bare digits and digits with an 's' were both frames in the old form. `value` is set only
        // in this case and stays 0 for times and "end".
        if (*frame) {
            *value = Digits(s.back() == 's' ? s.substr(0, s.size() - 1) : s);
            return true;
        }
        if (s == "end") return true;
        // A time must show a colon or a point, since bare digits were taken as a frame above.
        return s.find_first_of(":.") != std::string::npos && s[0] != '-' &&
               ParsePosition(s, &p, &why);
    };
    bool aFrame = false, bFrame = false;
    int64_t aValue = 0, bValue = 0;
    if (!oldEnd(a, &aFrame, &aValue) || !oldEnd(b, &bFrame, &bValue)) return "";
    // "end" as the first position meant the last frame, which is now written "-1s".
    const std::string from = aFrame ? At(aValue) : a == "end" ? "-1s" : a;
    // The old last frame was included and the new end is not, so a frame moves up by one:
    // "100:200" becomes "100s..201s". Times and "end" are passed on unchanged.
    const std::string to = bFrame ? At(bValue + 1) : b;
    std::string meant;
    if (aFrame && bFrame)
        meant = "frames " + std::to_string(aValue) + " to " + std::to_string(bValue);
    else
        meant = (a == "end" ? "the last frame"
                            : OldEndWords(aFrame ? std::to_string(aValue) : a, aFrame)) +
                " to " + OldEndWords(bFrame ? std::to_string(bValue) : b, bFrame);
    std::string hint = "write " + from + ".." + to + " for " + meant;
    // Read as a sox user reads it, a bare number is seconds.
    const bool aBare = AllDigits(a), bBare = AllDigits(b);
    // A bare 0 as the start is the same place in frames and in seconds, so it alone calls for no
    // second reading.
    if ((aBare && aValue != 0) || bBare) {
        const auto words = [](const std::string& s, bool frame) {
            return OldEndWords(frame ? s.substr(0, s.size() - 1) : s, frame);
        };
        // "0:2" gives "write 0s..3s for frames 0 to 2, or 0..2 for two seconds": a range from the
        // start is named by its length, any other by its two ends.
        const std::string seconds =
            aFrame && aValue == 0 && bBare
                ? SecondsWords(b)
                : words(a, aFrame && !aBare) + " to " + words(b, bFrame && !bBare);
        hint += ", or " + a + ".." + b + " for " + seconds;
    }
    return hint;
}

} // namespace

// `out` is written only on success and `why` only on failure. The sign is taken off first, so the
// forms below need not know about it.
bool ParsePosition(const std::string& text, Position* out, std::string* why) {
    Position p;
    p.text = text;
    std::string body = text;
    if (!body.empty() && body[0] == '-') {
        p.fromEnd = true;
        body.erase(0, 1);
    }
    if (body == "end") {
        // "-end" has no meaning and is refused.
        if (p.fromEnd) return Bad(why, text);
        p.kind = Position::Kind::End;
    } else if (body.size() > 1 && body.back() == 's' &&
               AllDigits(body.substr(0, body.size() - 1))) {
        p.kind = Position::Kind::Frames;
        // The size test above keeps a lone "s" from counting as a number of frames.
        p.frames = Digits(body.substr(0, body.size() - 1));
    } else if (ParseTime(body, &p)) {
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
    const size_t dots = text.find("..");
    const size_t plus = text.find('+');
    if (dots == std::string::npos && plus == std::string::npos) {
        // The old form is tried before a plain position because a text can be both: "1:30" is a
        // valid time, yet it is reported as the old range of frames 1 to 30.
        const std::string hint = OldFormHint(text);
        Position p;
        std::string reason;
        if (!hint.empty())
            *why = "no longer takes FIRST:LAST (" + text + "): " + hint;
        else if (ParsePosition(text, &p, &reason))
            *why = "wants a range, " + std::string(kRangeForms) + ", not the position \"" + text +
                   "\" (" + text + "..end runs from it to the end)";
        else
            *why = "wants " + std::string(kRangeForms) + ", not \"" + text + "\"";
        return false;
    }
    // ".." wins over '+' when both appear. The separator is two characters wide in the first case
    // and one in the second, which the start of `to` allows for.
    const size_t split = dots != std::string::npos ? dots : plus;
    r.isLength = dots == std::string::npos;
    const std::string from = text.substr(0, split);
    const std::string to = text.substr(split + (r.isLength ? 1 : 2));
    std::string reason;
    // `reason` is dropped: the message quotes the whole range, not just the half that failed.
    if (!ParsePosition(from, &r.from, &reason) || !ParsePosition(to, &r.to, &reason)) {
        *why = "wants " + std::string(kRangeForms) + ", each " + kForms + ", not \"" + text + "\"";
        return false;
    }
    // A length is a plain amount, so "end" and anything counted back from the end make no sense
    // after '+'.
    if (r.isLength && (r.to.kind == Position::Kind::End || r.to.fromEnd)) {
        *why = "wants a length after '+' (a time or frames), not \"" + to + "\"";
        return false;
    }
    *out = r;
    return true;
}

// The result may lie before 0 or past `frames`; the callers check it, so that their messages can
// name the place. In a sound of 132300 frames "-100s" is 132200.
int64_t PlacePosition(const Position& p, int32_t rate, int32_t frames) {
    if (p.kind == Position::Kind::None) return 0;
    if (p.kind == Position::Kind::End) return frames;
    const int64_t m = Magnitude(p, rate);
    return p.fromEnd ? frames - m : m;
}

bool PlacePoint(const Position& p, const char* option, int32_t rate, int32_t frames, int32_t* at,
                std::string* error) {
    const int64_t point = PlacePosition(p, rate, frames);
    // `frames` itself is allowed, as the point just after the last frame. Passing this test also
    // means that the point fits int32_t.
    if (point < 0 || point > frames) {
        *error =
            std::string(option) + " " + p.text + " is at " + At(point) +
            (point < 0 ? ", before the start of the sound: " : ", past the end of the sound: ") +
            SoundLength(frames, rate);
        return false;
    }
    *at = static_cast<int32_t>(point);
    return true;
}

bool PlaceRange(const PositionRange& r, const char* option, int32_t rate, int32_t frames,
                int32_t* first, int32_t* last, std::string* error, std::string* warning) {
    const int64_t a = PlacePosition(r.from, rate, frames);
    // `b` is the first frame not included. A length is capped by what is left up to kPastAnySound
    // after the start, so an enormous one ends there and is reported below as past the end.
    const int64_t b =
        r.isLength ? a + std::min(Magnitude(r.to, rate), kPastAnySound - std::max<int64_t>(a, 0))
                   : PlacePosition(r.to, rate, frames);
    const std::string named = std::string(option) + " " + r.text;
    // With this check and the two after it passed, 0 <= a < b <= frames holds, and both results
    // fit int32_t. They are written only then.
    if (a > frames || b > frames) {
        *error = named + " reaches past the end of the sound: it " +
                 (b > frames ? "ends at " + At(b) : "starts at " + At(a)) + ", " +
                 SoundLength(frames, rate);
        return false;
    }
    if (b <= a) {
        *error = named + " is empty: it runs from " + At(a) + " up to " + At(b) +
                 ", which is not included";
        return false;
    }
    if (a < 0) {
        *error = named + " starts before the start of the sound: at " + At(a) + ", " +
                 SoundLength(frames, rate);
        return false;
    }
    using K = Position::Kind;
    const bool mixed = (r.from.kind == K::Time && r.to.kind == K::Frames) ||
                       (r.from.kind == K::Frames && r.to.kind == K::Time);
    // Only a warning, and only when the caller passes a place for it. It catches a forgotten or
    // stray 's': "1..44110s" at 44100 Hz runs from frame 44100 to 44110, which is 10 frames or
    // 0.227 ms. The limit is one millisecond, so at that rate 44 frames warn and 45 do not.
    if (warning && mixed && (b - a) * 1000 < rate) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.3f ms", static_cast<double>(b - a) * 1000 / rate);
        *warning = named + " is " + std::to_string(b - a) + (b - a == 1 ? " frame" : " frames") +
                   " long (" + ms + " at " + std::to_string(rate) + " Hz), from a time and a " +
                   "count of frames: a bare number is seconds, 12345s is frames";
    }
    *first = static_cast<int32_t>(a);
    *last = static_cast<int32_t>(b - 1);
    return true;
}

// Takes the last frame as included, as PlaceRange returns it, and writes the end as not included:
// 0 and 99 give "0s..100s", which ParseRange reads back as the same range.
std::string FramesRange(int64_t first, int64_t last) {
    return At(first) + ".." + At(last + 1);
}

std::string FormatFrames(int64_t frames, int32_t rate, int32_t timeFormat) {
    // The kernel's formatter, so the command line writes times as the dialogs show them.
    SoundFile sf{};
    // The rate is the only field filled in; the rest of the record stays zero.
    sf.samplesPerSec = rate;
    char text[64] = "";
    // The frame count is narrowed to int, so it must fit one.
    ZmFormatStatusStringEx(&sf, text, static_cast<int>(frames), timeFormat, 0, 0);
    return text;
}

} // namespace zm
