// The parameter tables (see param_fields.h). Levels on the decibel faders are tenths of a
// decibel with the bottom of the range standing for -Inf, except Volume's hundredths.
#include "run/param_fields.h"

#include <cerrno>
#include <cstdlib>

namespace zm {
namespace {

// Describes each command's --params values as static rows and checks typed text against them.
// FieldsOf picks the table by command name, and CheckParams splits the text into words and matches
// them to the fields by position, so the order of the rows is the order in which the user types
// the values. A field's min and max serve both the test and the error message. The two constants
// fill ParamField::clamped; CheckParams never reads it and refuses an out-of-range value either
// way.
constexpr bool kClamped = true, kSwitch = false;

} // namespace

// The table is built on the first call and then lives until the program ends, so references to it
// and pointers into it stay valid.
const std::vector<CommandFields>& AllCommandFields() {
    // Each entry is the command name, its fields in block order and one example. Moving a field
    // changes the meaning of every --params text for that command, and the example has to move
    // with it. Examples are in the fields' units: in Delay/Echo/Simple, 25000 steps of 0.00001 s
    // are 0.25 s, and 150000 are 1.5 s.
    static const std::vector<CommandFields> tables = {
        {"Volume",
         {{"gain", "0.01 dB", -6000, 2000, "-6000 is -Inf (silence), 0 unchanged", kClamped}},
         "-600 (6 dB cut)"},
        {"Insert Silence",
         {{"position", "", 0, 2, "0 start of the file, 1 end of the file, 2 cursor", kClamped},
          {"length", "microseconds", 1, 600000000, "at most 10 minutes", kClamped}},
         "1 2500000 (2.5 s of silence at the end)"},
        {"DC Offset",
         {{"autoRemove", "", 0, 1, "1 detect and remove, 0 adjust by the amount", kSwitch},
          {"adjust8", "8-bit steps", -128, 127, "the amount for 8-bit files", kClamped},
          {"adjust16", "16-bit steps", -32768, 32767, "the amount for 16-bit files", kClamped},
          {"firstFiveSeconds", "", 0, 1, "1 measure the first 5 seconds only", kSwitch}},
         "0 0 -120 0 (add -120 to every 16-bit sample)"},
        {"Delay/Echo/Simple",
         {{"preDelay", "", 0, 1, "1 the copy goes before the sound, 0 after it", kClamped},
          {"multiple", "", 0, 1, "1 multiple delays/echoes, 0 one", kSwitch},
          {"delayTime", "0.00001 s", 1, 500000, "0.00001 to 5 seconds", kClamped},
          {"decayTime", "0.00001 s", 1, 2000000, "0.00001 to 20 seconds (multiple only)", kClamped},
          {"delayOut", "0.1 dB", -800, 0, "-800 is -Inf", kClamped},
          {"dryOut", "0.1 dB", -800, 0, "-800 is -Inf", kClamped}},
         "0 1 25000 150000 -60 -30 (echoes every 0.25 s dying away in 1.5 s)"},
        {"Distortion",
         {{"threshold", "0.1 dB", -800, 0, "-800 is -Inf", kClamped},
          {"curvature", "0.1 dB", -800, 0, "the clamp level when hardClip is 1", kClamped},
          {"dryOut", "0.1 dB", -800, 0, "-800 is -Inf", kClamped},
          {"distortedOut", "0.1 dB", -800, 400, "-800 is -Inf", kClamped},
          {"hardClip", "", 0, 1, "1 hard clip", kClamped}},
         "-400 -400 -60 250 1 (the \"Dirty\" preset)"},
        {"Smooth/Enhance",
         {{"operation", "", -5, 5, "-5 smooths most, 0 no change, 5 enhances most", kClamped}},
         "3 (boost high frequencies)"},
        {"Channel Converter",
         {{"outputStereo", "", 0, 1, "0 mono, 1 stereo", kClamped},
          {"invertLeft", "", 0, 1, "1 invert the new left (or only) channel's mix", kClamped},
          {"invertRight", "", 0, 1, "1 invert the new right channel's mix", kClamped},
          {"convertOnly", "", 0, 1, "1 plain conversion, no custom mixing", kClamped},
          {"leftFromLeft", "%", -200, 200, "old left (or mono) in the new left", kClamped},
          {"leftFromRight", "%", -200, 200, "old right in the new left", kClamped},
          {"rightFromLeft", "%", -200, 200, "old left (or mono) in the new right", kClamped},
          {"rightFromRight", "%", -200, 200, "old right in the new right", kClamped}},
         "1 0 0 0 0 100 100 0 (swap the channels)"},
        {"Convert to 8-Bit",
         {{"method", "", 0, 2, "0 truncate, 1 round, 2 dither", kClamped},
          {"dither", "0.01 bit", 1, 200, "the dither's depth, 0.01 to 2 bits", kClamped}},
         "2 50 (dither of 0.5 bits)"},
        {"Crossfade Loop",
         {{"whichLoop", "", 100, 101,
           "100 the sustaining loop (the first), 101 the release loop (the second)", kClamped},
          {"loopFade", "", 0, 1, "1 blend the data before the loop into its end", kSwitch},
          {"loopPercent", "% of the loop", 1, 100, "", kClamped},
          {"postFade", "", 0, 1, "1 blend the loop's start into the data after it", kSwitch},
          {"postPercent", "% of the loop", 1, 100, "", kClamped}},
         "100 1 50 0 25 (crossfade half of the sustaining loop)"},
    };
    return tables;
}

// The match is exact, case included, so the name must be spelled as CommandInfo::Name() gives it:
// "Delay/Echo/Simple", without the trailing dots.
const CommandFields* FieldsOf(const std::string& command) {
    for (const CommandFields& t : AllCommandFields())
        if (command == t.command) return &t;
    return nullptr;
}

// The number of words is checked before any of them is converted. `values` is cleared only once
// the count fits and is filled as fields pass, so after a later failure it holds just the fields
// before the bad one; use it only when the result is true.
bool CheckParams(const CommandFields& table, const std::string& text, std::vector<int64_t>* values,
                 std::string* error) {
    std::vector<std::string> words;
    std::string word;
    // The added blank ends the last word, which would otherwise never be pushed. Empty words are
    // dropped, so "1, 2" and "1,,2" both give two words and a comma cannot stand for an omitted
    // value.
    for (char c : text + " ") {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    std::string names;
    for (const ParamField& f : table.fields)
        names += std::string(names.empty() ? "" : " ") + f.name;
    // Every field has to be given, as there are no defaults. An empty text gives zero words and is
    // refused here too.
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
        // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would
        // make a good number look bad.
        errno = 0;
        const long long v = std::strtoll(words[i].c_str(), &end, 10);
        // Three failures: no digits at all ("abc"), something left after the number ("2.5" stops
        // at the dot), and a number too big for 64 bits, which strtoll would otherwise return as
        // the nearest limit.
        if (end == words[i].c_str() || *end != 0 || errno == ERANGE) {
            *error = std::string("option --params: ") + f.name + " wants a whole number from " +
                     range + ", not \"" + words[i] + "\"";
            return false;
        }
        // Both ends are allowed: a Volume gain of 2000 passes and 2001 is refused.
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
