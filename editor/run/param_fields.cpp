// The parameter tables (see param_fields.h), one for each dialog command of the plug-in's
// command list. The ranges, and the numbers in the texts that restate them, come from each
// command's own limits; only the names of the fields, their units and what they mean are the
// host's words. Levels on the decibel faders are tenths of a decibel with the bottom of the
// range standing for -Inf, except Volume's hundredths.
#include "run/param_fields.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "command_list.h"
#include "command_params.h"
#include "run/plugin_table.h"

namespace zm {
namespace {

// A field the validator clamps into [min, max].
ParamField Range(const char* name, const char* unit, int64_t min, int64_t max,
                 std::string meaning) {
    // The closing true fills ParamField::clamped. CheckParams does not read that flag, so a value
    // outside min and max is refused there even for a field the validator would clamp.
    return {name, unit, min, max, std::move(meaning), true};
}
// A switch the command tests for nonzero: 0 or 1 is all --params takes.
ParamField Switch(const char* name, std::string meaning) {
    // The command would take 2 as "on", but the 0 to 1 range makes CheckParams refuse it.
    return {name, "", 0, 1, std::move(meaning), false};
}

std::string N(int64_t v) {
    return std::to_string(v);
}
// "v is -Inf": the bottom of a decibel fader.
std::string Inf(int64_t v) {
    return N(v) + " is -Inf";
}
// `value / per` as a decimal without trailing zeros: (1, 100000) is "0.00001", (500000,
// 100000) is "5".
std::string Decimal(int64_t value, int64_t per) {
    // The whole part comes from the integer division and the loop below writes the rest digit by
    // digit, so no floating point rounding gets into the texts. `value` must not be negative: the
    // loop runs only while `rest` is above zero.
    std::string text = N(value / per);
    int64_t rest = value % per;
    if (rest == 0) return text;
    text += '.';
    // (25000, 100000) has rest 25000: digit 10000 gives '2' and leaves 5000, digit 1000 gives '5'
    // and leaves 0, which ends the loop with "0.25". Zeros between digits are still written, and
    // trailing ones never are. `per` need not be a power of ten: with 60000000 the steps are
    // 6000000, 600000 and so on down to 6, and what is left below the last step is dropped.
    for (int64_t digit = per / 10; digit > 0 && rest > 0; digit /= 10) {
        text += static_cast<char>('0' + rest / digit);
        rest %= digit;
    }
    return text;
}

// The host's description of one parameter block. A dialog command of the list whose block has
// no specialization here does not compile.
template <typename Params> struct BlockFields;

// In each specialization the order of Fields() is the order in which the values of --params are
// read, since CheckParams pairs words and fields by index. It has to follow the order of the
// block's own fields.
template <> struct BlockFields<VolumeParams> {
    static std::vector<ParamField> Fields() {
        return {Range("gain", "0.01 dB", kVolumeGainMin, kVolumeGainMax,
                      Inf(kVolumeGainMin) + " (silence), 0 unchanged")};
    }
    // In units of 0.01 dB, -600 is -6 dB.
    static constexpr const char* kExample = "-600 (6 dB cut)";
};

template <> struct BlockFields<InsertSilenceParams> {
    static std::vector<ParamField> Fields() {
        // Position is a choice written as a range, so CheckParams takes each whole number from the
        // first constant to the last; the three constants have to stay consecutive for the text to
        // name every accepted value. The length is in microseconds, hence 60000000 to the minute
        // in the text.
        return {Range("position", "", kSilenceAtStart, kSilenceAtCursor,
                      N(kSilenceAtStart) + " start of the file, " + N(kSilenceAtEnd) +
                          " end of the file, " + N(kSilenceAtCursor) + " cursor"),
                Range("length", "microseconds", kSilenceLengthMin, kSilenceLengthMax,
                      "at most " + Decimal(kSilenceLengthMax, 60000000) + " minutes")};
    }
    // 2500000 microseconds are 2.5 s, and the leading 1 picks the end of the file.
    static constexpr const char* kExample = "1 2500000 (2.5 s of silence at the end)";
};

template <> struct BlockFields<DcOffsetParams> {
    static std::vector<ParamField> Fields() {
        // CheckParams wants a value for every field, so both amounts must be given even when
        // autoRemove is 1 or the file has the other sample size.
        return {Switch("autoRemove", "1 detect and remove, 0 adjust by the amount"),
                Range("adjust8", "8-bit steps", kDcAdjust8Min, kDcAdjust8Max,
                      "the amount for 8-bit files"),
                Range("adjust16", "16-bit steps", kDcAdjust16Min, kDcAdjust16Max,
                      "the amount for 16-bit files"),
                Switch("firstFiveSeconds", "1 measure the first 5 seconds only")};
    }
    // In order: no automatic removal, 0 for 8-bit files, -120 for 16-bit files, and no limit to
    // the first five seconds.
    static constexpr const char* kExample = "0 0 -120 0 (add -120 to every 16-bit sample)";
};

template <> struct BlockFields<DelayParams> {
    static std::vector<ParamField> Fields() {
        // Turns limits counted in delay time units into seconds for the text. The unit strings
        // below say "0.00001 s" literally, so they agree with these texts only while
        // kDelayTimeUnits is 100000.
        const auto seconds = [](int32_t min, int32_t max) {
            return Decimal(min, kDelayTimeUnits) + " to " + Decimal(max, kDelayTimeUnits) +
                   " seconds";
        };
        // preDelay goes through Range although it takes 0 or 1 like a switch: the accepted values
        // are the same, but the field is marked as clamped.
        return {Range("preDelay", "", 0, 1, "1 the copy goes before the sound, 0 after it"),
                Switch("multiple", "1 multiple delays/echoes, 0 one"),
                Range("delayTime", "0.00001 s", kDelayTimeMin, kDelayTimeMax,
                      seconds(kDelayTimeMin, kDelayTimeMax)),
                Range("decayTime", "0.00001 s", kDecayTimeMin, kDecayTimeMax,
                      seconds(kDecayTimeMin, kDecayTimeMax) + " (multiple only)"),
                Range("delayOut", "0.1 dB", kDelayLevelMin, kDelayLevelMax, Inf(kDelayLevelMin)),
                Range("dryOut", "0.1 dB", kDelayLevelMin, kDelayLevelMax, Inf(kDelayLevelMin))};
    }
    // 25000 units of 0.00001 s are 0.25 s and 150000 are 1.5 s; the levels -60 and -30 are -6 dB
    // and -3 dB.
    static constexpr const char* kExample =
        "0 1 25000 150000 -60 -30 (echoes every 0.25 s dying away in 1.5 s)";
};

template <> struct BlockFields<DistortionParams> {
    static std::vector<ParamField> Fields() {
        // Three of the faders share both limits. distortedOut shares only the bottom and has a
        // maximum of its own, so it can't simply use `high`.
        const int32_t low = kDistortionLevelMin, high = kDistortionLevelMax;
        return {Range("threshold", "0.1 dB", low, high, Inf(low)),
                Range("curvature", "0.1 dB", low, high, "the clamp level when hardClip is 1"),
                Range("dryOut", "0.1 dB", low, high, Inf(low)),
                Range("distortedOut", "0.1 dB", low, kDistortedOutMax, Inf(low)),
                Range("hardClip", "", 0, 1, "1 hard clip")};
    }
    // Because the last value is 1, the second -400 is read as the clamp level, -40 dB, and not as
    // a curvature. The 250 raises the distorted signal by 25 dB.
    static constexpr const char* kExample = "-400 -400 -60 250 1 (the \"Dirty\" preset)";
};

template <> struct BlockFields<SmoothParams> {
    static std::vector<ParamField> Fields() {
        // 0 is the neutral point: negative values smooth and positive ones enhance.
        return {Range("operation", "", kSmoothOperationMin, kSmoothOperationMax,
                      N(kSmoothOperationMin) + " smooths most, 0 no change, " +
                          N(kSmoothOperationMax) + " enhances most")};
    }
    static constexpr const char* kExample = "3 (boost high frequencies)";
};

template <> struct BlockFields<ChannelParams> {
    static std::vector<ParamField> Fields() {
        // The four mixing weights differ only in name and meaning, so their percent range is kept
        // in one place.
        const auto weight = [](const char* name, const char* meaning) {
            return Range(name, "%", kChannelPercentMin, kChannelPercentMax, meaning);
        };
        return {Range("outputStereo", "", 0, 1, "0 mono, 1 stereo"),
                Range("invertLeft", "", 0, 1, "1 invert the new left (or only) channel's mix"),
                Range("invertRight", "", 0, 1, "1 invert the new right channel's mix"),
                Range("convertOnly", "", 0, 1, "1 plain conversion, no custom mixing"),
                weight("leftFromLeft", "old left (or mono) in the new left"),
                weight("leftFromRight", "old right in the new left"),
                weight("rightFromLeft", "old left (or mono) in the new right"),
                weight("rightFromRight", "old right in the new right")};
    }
    // convertOnly is 0, so the weights count: the new left takes 0% of the old left and 100% of
    // the old right, and the new right takes 100% of the old left and 0% of the old right.
    static constexpr const char* kExample = "1 0 0 0 0 100 100 0 (swap the channels)";
};

template <> struct BlockFields<Convert8Params> {
    static std::vector<ParamField> Fields() {
        // The dither depth is a field of its own, so it must be given with truncate and round too.
        return {Range("method", "", kConvert8Truncate, kConvert8Dither,
                      N(kConvert8Truncate) + " truncate, " + N(kConvert8Round) + " round, " +
                          N(kConvert8Dither) + " dither"),
                Range("dither", "0.01 bit", kConvert8DitherMin, kConvert8DitherMax,
                      "the dither's depth, " + Decimal(kConvert8DitherMin, 100) + " to " +
                          Decimal(kConvert8DitherMax, 100) + " bits")};
    }
    // 50 hundredths of a bit make 0.5 bits.
    static constexpr const char* kExample = "2 50 (dither of 0.5 bits)";
};

template <> struct BlockFields<CrossfadeParams> {
    static std::vector<ParamField> Fields() {
        // The percentages carry an empty meaning because their unit, "% of the loop", already says
        // it all.
        return {
            Range("whichLoop", "", kSustainingLoop, kReleaseLoop,
                  N(kSustainingLoop) + " the sustaining loop (the first), " + N(kReleaseLoop) +
                      " the release loop (the second)"),
            Switch("loopFade", "1 blend the data before the loop into its end"),
            Range("loopPercent", "% of the loop", kCrossfadePercentMin, kCrossfadePercentMax, ""),
            Switch("postFade", "1 blend the loop's start into the data after it"),
            Range("postPercent", "% of the loop", kCrossfadePercentMin, kCrossfadePercentMax, "")};
    }
    // The leading 100 is the loop's number, not a percentage. The pair 1 50 switches the fade
    // inside the loop on at half its length; the pair 0 25 leaves the fade after it off, with 25
    // there only to fill its place.
    static constexpr const char* kExample = "100 1 50 0 25 (crossfade half of the sustaining loop)";
};

// Builds the name with the same CommandName that CommandInfo::Name() uses, which is what lets
// FieldsOf find a table by that name. A null submenu text is made "" first, because a std::string
// must not be built from a null pointer.
template <typename Params> CommandFields TableOf(const char* menuName, const char* menuSubName) {
    return {CommandName(menuName, menuSubName ? menuSubName : ""), BlockFields<Params>::Fields(),
            BlockFields<Params>::kExample, sizeof(Params)};
}

} // namespace

// The list macro is given two macros to apply to its entries: one expands to nothing, so that
// entry leaves no trace here, and the other to one TableOf element with its comma. The tables thus
// keep the order of the list, and a new dialog command gets its row without a change here.
const std::vector<CommandFields>& AllCommandFields() {
#define ZM_NO_TABLE(...)
#define ZM_TABLE(proc, flags, group, menuName, menuSubName, commandId, descriptionId, help,        \
                 Params, ...)                                                                      \
    TableOf<Params>(menuName, menuSubName),
    // Built once, on the first call, and const from then on, so the reference returned here and
    // the pointers from FieldsOf stay valid until the program ends.
    static const std::vector<CommandFields> tables = {ZFX_PLUGIN_COMMANDS(ZM_NO_TABLE, ZM_TABLE)};
#undef ZM_TABLE
#undef ZM_NO_TABLE
    return tables;
}

// The comparison is exact, case and dots included, so it needs a name as CommandInfo::Name() gives
// it, not the words a user typed.
const CommandFields* FieldsOf(const std::string& command) {
    for (const CommandFields& t : AllCommandFields())
        if (command == t.command) return &t;
    return nullptr;
}

// `values` is complete only when the result is true: a wrong count leaves it untouched, and a bad
// value leaves the ones before it in place.
bool CheckParams(const CommandFields& table, const std::string& text, std::vector<int64_t>* values,
                 std::string* error) {
    std::vector<std::string> words;
    std::string word;
    // The added blank closes the last word, so no extra step is needed after the loop. Runs of
    // separators make no empty words: "1, 2" gives two, and "1,,2" gives two as well, leaving a
    // forgotten value to the count check.
    for (char c : text + " ") {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The field names joined by blanks, for the message about a wrong count.
    std::string names;
    for (const ParamField& f : table.fields)
        names += std::string(names.empty() ? "" : " ") + f.name;
    // This has to come before the loop below, which uses one index for both words and fields.
    if (words.size() != table.fields.size()) {
        *error = "option --params \"" + text + "\": " + table.command + " takes " +
                 std::to_string(table.fields.size()) +
                 (table.fields.size() == 1 ? " value" : " values") + " (" + names + "), not " +
                 std::to_string(words.size());
        return false;
    }
    values->clear();
    for (size_t i = 0; i < words.size(); ++i) {
        const ParamField& f = table.fields[i];
        const std::string range = std::to_string(f.min) + " to " + std::to_string(f.max) +
                                  (*f.unit ? std::string(" (") + f.unit + ")" : "");
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
        // earlier call would refuse a good number.
        errno = 0;
        const long long v = std::strtoll(words[i].c_str(), &end, 10);
        // Three ways to fail: no digits at all ("abc"), something after the number ("3.5" stops at
        // the point), and a number too large for long long. Base 10 keeps "010" ten and makes
        // "0x10" stop at the x.
        if (end == words[i].c_str() || *end != 0 || errno == ERANGE) {
            *error = std::string("option --params: ") + f.name + " wants a whole number from " +
                     range + ", not \"" + words[i] + "\"";
            return false;
        }
        if (v < f.min || v > f.max) {
            *error = std::string("option --params: ") + f.name + " " + words[i] +
                     " is outside its range, " + range;
            return false;
        }
        values->push_back(v);
    }
    return true;
}

} // namespace zm
