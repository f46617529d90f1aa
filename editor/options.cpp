// Command-line parsing: every verb's arguments, checked before anything is loaded.
#include "options.h"

#include "bytes.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>

namespace zm {
namespace {

// A whole decimal number from 0 to `max`.
bool ParseCount(const std::string& text, int64_t max, int64_t* value) {
    // Twelve digits at most keep the sum far inside 64 bits (999999999999 is the largest), so the
    // range test can wait until after the loop. Leading zeros count towards the twelve. An empty
    // text is refused here, which the callers that split a value at a separator rely on.
    if (text.empty() || text.size() > 12) return false;
    int64_t v = 0;
    for (char c : text) {
        // A sign, a space or a decimal point fails here too, so "-1" and "1.5" are refused.
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // On failure *value is left as it was, so callers may use it only after a true result.
    if (v > max) return false;
    *value = v;
    return true;
}

// The limit is the largest signed 32-bit value, which makes the narrowing cast below lossless.
bool ParseFrame(const std::string& text, int32_t* value) {
    int64_t v;
    if (!ParseCount(text, 0x7FFFFFFF, &v)) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// Answers true for anything under run, even an option that does not exist; ParseOptions turns
// those away at the end of its chain.
bool Allowed(const std::string& verb, const std::string& option) {
    if (option == "-q" || option == "--quiet") return true;
    if (verb == "run") return true;
    if (verb == "copy") return option == "-o" || option == "--output" || option == "--block-size";
    if (verb == "describe") return option == "--block-size";
    return false;
}

} // namespace

// The adjacent literals join into one static string: the pointer stays good for the life of the
// program and must not be freed.
const char* UsageText() {
    return "usage: zelmar list\n"
           "       zelmar describe COMMAND [IN.wav]\n"
           "       zelmar run COMMAND [IN.wav] -o OUT.wav [options]\n"
           "       zelmar info IN.wav\n"
           "       zelmar copy [IN.wav] -o OUT.wav\n"
           "options of run:\n"
           "  --preset NAME|N        load a built-in preset by name or index\n"
           "  --params \"v1 v2 ...\"   the parameter block's values\n"
           "  --control ID=VALUE     set a dialog control (repeatable)\n"
           "  --select FIRST:LAST    the selection in frames, inclusive (default: everything)\n"
           "  --channel left|right|both\n"
           "  --cursor POS           the cursor, a frame (default 0)\n"
           "  --yes | --no           how message boxes are answered (default: their default)\n"
           "  --preview PREVIEW.wav  run the dialog's preview on a copy and save that copy\n"
           "  --block-size BYTES     the cache window of the document\n"
           "  --undo-check           undo and redo the command and check the document\n"
           "  --time-format hms|samples|seconds\n"
           "  --interactive          show the dialog and message boxes to the user\n"
           "  -q                     no summary line, no message texts, no progress\n"
           "Without IN.wav the command works on a built-in demo sound.\n";
}

// Expects the verb in args[0], without the program name. Stops at the first error, and by then *o
// may be partly filled, so it is usable only after a true result.
bool ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
    *o = Options{};
    if (args.empty()) return Fail(error, "no verb given");
    o->verb = args[0];
    if (o->verb == "--help" || o->verb == "-h" || o->verb == "/?") o->verb = "help";
    const std::string& verb = o->verb;
    if (verb != "list" && verb != "describe" && verb != "run" && verb != "info" && verb != "copy" &&
        verb != "help")
        return Fail(error, "unknown verb \"" + verb + "\"");

    std::vector<std::string> positional;
    // The answer field holds only the last of the two options, so each is also noted here to catch
    // a command line that gives both.
    bool yes = false, no = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is too short to be an option and counts as a positional argument, which lets
        // it name standard input. An empty argument goes the same way.
        if (a.size() < 2 || a[0] != '-') {
            positional.push_back(a);
            continue;
        }
        // Tells a real option under the wrong verb from a misspelt one, which falls through to
        // "unknown option". A new option must be added to this list as well as to the chain below,
        // or verbs that do not allow it would accept it.
        if (!Allowed(verb, a) &&
            (a == "-o" || a == "--output" || a == "--preset" || a == "--params" ||
             a == "--control" || a == "--select" || a == "--channel" || a == "--cursor" ||
             a == "--yes" || a == "--no" || a == "--preview" || a == "--block-size" ||
             a == "--undo-check" || a == "--time-format" || a == "--interactive"))
            return Fail(error, "option " + a + " does not apply to '" + verb + "'");
        // Takes the next argument whatever it looks like, so "-o -" works and "-o -q" names a file
        // "-q". Moving i on keeps the loop from reading the value again as an argument.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) return Fail(error, "option " + a + " needs a value");
            *out = args[++i];
            return true;
        };
        std::string v;
        if (a == "-q" || a == "--quiet") {
            o->quiet = true;
        } else if (a == "-o" || a == "--output") {
            if (!value(&o->output)) return false;
            if (o->output.empty()) return Fail(error, "option -o needs a file name");
        } else if (a == "--preview") {
            if (!value(&o->preview)) return false;
            if (o->preview.empty()) return Fail(error, "option --preview needs a file name");
        } else if (a == "--preset") {
            if (!value(&v)) return false;
            // A second preset could leave both an index and a name set, so it is refused; for most
            // other options the last one given wins.
            if (o->hasPreset) return Fail(error, "option --preset given twice");
            o->hasPreset = true;
            int64_t n;
            // Digits mean an index: "3" sets presetIndex to 3. A number above 2147483647 fails the
            // parse and is taken as a name.
            if (ParseCount(v, 0x7FFFFFFF, &n))
                o->presetIndex = static_cast<int32_t>(n);
            else if (v.empty())
                return Fail(error, "option --preset needs a name or an index");
            else
                o->presetName = v;
        } else if (a == "--params") {
            if (!value(&o->params)) return false;
            // Tells an empty parameter text that was given from none given at all.
            o->hasParams = true;
        } else if (a == "--control") {
            if (!value(&v)) return false;
            const size_t eq = v.find('=');
            int64_t id;
            // Splits at the first '=', so the value may hold more of them: "5=a=b" gives control 5
            // the text "a=b", and "5=" gives it an empty text. "=x" fails because the id is empty.
            if (eq == std::string::npos || !ParseCount(v.substr(0, eq), 0xFFFF, &id))
                return Fail(error,
                            "option --control wants ID=VALUE with a numeric control id, not \"" +
                                v + "\"");
            o->controls.emplace_back(static_cast<int32_t>(id), v.substr(eq + 1));
        } else if (a == "--select") {
            if (!value(&v)) return false;
            const size_t colon = v.find(':');
            if (colon == std::string::npos || !ParseFrame(v.substr(0, colon), &o->selFirst) ||
                !ParseFrame(v.substr(colon + 1), &o->selLast))
                return Fail(error, "option --select wants FIRST:LAST in frames, not \"" + v + "\"");
            // Equal ends pass and select one frame, as the range is inclusive. The length of the
            // sound is not known here, so the ends are not compared with it.
            if (o->selFirst > o->selLast)
                return Fail(error, "option --select: the first frame comes after the last");
            o->hasSelect = true;
        } else if (a == "--channel") {
            if (!value(&v)) return false;
            if (v == "left")
                o->channel = 0;
            else if (v == "right")
                o->channel = 1;
            else if (v == "both")
                o->channel = 2;
            else
                return Fail(error, "option --channel wants left, right or both, not \"" + v + "\"");
            o->hasChannel = true;
        } else if (a == "--cursor") {
            if (!value(&v)) return false;
            if (!ParseFrame(v, &o->cursor))
                return Fail(error, "option --cursor wants a frame number, not \"" + v + "\"");
            o->hasCursor = true;
        } else if (a == "--yes") {
            yes = true;
            o->answer = IDYES;
        } else if (a == "--no") {
            no = true;
            o->answer = IDNO;
        } else if (a == "--block-size") {
            if (!value(&v)) return false;
            int64_t n;
            // ParseCount runs first, so n is read only once it has been set. For example, 4 and 8
            // pass, while 0 and 6 are refused.
            if (!ParseCount(v, 1 << 26, &n) || n < 4 || n % 4 != 0)
                return Fail(error, "option --block-size wants a number of bytes from 4 to 67108864 "
                                   "that is a multiple of 4, not \"" +
                                       v + "\"");
            o->blockSize = static_cast<uint32_t>(n);
        } else if (a == "--interactive") {
            o->interactive = true;
        } else if (a == "--undo-check") {
            o->undoCheck = true;
        } else if (a == "--time-format") {
            if (!value(&v)) return false;
            if (v == "hms")
                o->timeFormat = TimeFormat::Hms;
            else if (v == "samples")
                o->timeFormat = TimeFormat::Samples;
            else if (v == "seconds")
                o->timeFormat = TimeFormat::Seconds;
            else
                return Fail(error, "option --time-format wants hms, samples or seconds, not \"" +
                                       v + "\"");
        } else {
            return Fail(error, "unknown option " + a);
        }
    }
    // Checked after the loop so that the order of the two does not matter.
    if (yes && no) return Fail(error, "options --yes and --no exclude each other");

    // Positional arguments are the required ones followed by the optional ones. For list and help
    // both counts stay zero, so any positional argument is refused.
    size_t wanted = 0, optional = 0;
    if (verb == "run" || verb == "describe") {
        if (positional.empty()) return Fail(error, "'" + verb + "' needs a command name");
        o->command = positional[0];
        wanted = 1;
        optional = 1;
    } else if (verb == "info") {
        if (positional.empty()) return Fail(error, "'info' needs a file");
        // The file was required just above; counting it as optional makes positional[0] the input
        // below.
        wanted = 0;
        optional = 1;
    } else if (verb == "copy") {
        optional = 1;
    }
    if (positional.size() > wanted + optional)
        return Fail(error, "unexpected argument \"" + positional[wanted + optional] + "\"");
    // For "run NAME in.wav" wanted is 1, so the input is positional[1]; for copy it is
    // positional[0]. Without one, input keeps its default.
    if (positional.size() > wanted) o->input = positional[wanted];
    if ((verb == "run" || verb == "copy") && o->output.empty())
        return Fail(error, "'" + verb + "' needs an output file: -o OUT.wav");
    return true;
}

} // namespace zm
