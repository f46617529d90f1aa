// Command-line parsing: every verb's arguments, checked before anything is loaded.
#include "cli/options.h"

#include "document/bytes.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>

namespace zm {
namespace {

// A whole decimal number from 0 to `max`.
bool ParseCount(const std::string& text, int64_t max, int64_t* value) {
    if (text.empty() || text.size() > 12) return false;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    *value = v;
    return true;
}

bool ParseFrame(const std::string& text, int32_t* value) {
    int64_t v;
    if (!ParseCount(text, 0x7FFFFFFF, &v)) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool Allowed(const std::string& verb, const std::string& option) {
    if (option == "-q" || option == "--quiet") return true;
    if (verb == "run") return true;
    if (verb == "copy") return option == "-o" || option == "--output" || option == "--block-size";
    if (verb == "describe") return option == "--block-size";
    return false;
}

} // namespace

const char* UsageText() {
    return "usage: zelmar list\n"
           "       zelmar describe COMMAND [IN.wav]\n"
           "       zelmar run COMMAND [IN.wav] -o OUT.wav [options]\n"
           "       zelmar run COMMAND [options] --then COMMAND [options] ... [IN.wav] -o OUT.wav\n"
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
           "  --then COMMAND         run another command on the result (its options follow it)\n"
           "  --time-format hms|samples|seconds\n"
           "  --interactive          show the dialog and message boxes to the user\n"
           "  -q                     no summary line, no message texts, no progress\n"
           "Without IN.wav the command works on a built-in demo sound.\n";
}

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
    o->steps.emplace_back();
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        Step& step = o->steps.back();
        if (a.size() < 2 || a[0] != '-') {
            // A command name where the current step has none yet, else a file.
            if (verb == "run" || verb == "describe") {
                if (step.command.empty()) {
                    step.command = a;
                    continue;
                }
            }
            positional.push_back(a);
            continue;
        }
        if (a == "--then") {
            if (verb != "run") return Fail(error, "option --then does not apply to '" + verb + "'");
            if (step.command.empty()) return Fail(error, "--then must follow a command name");
            o->steps.emplace_back();
            continue;
        }
        if (!Allowed(verb, a) &&
            (a == "-o" || a == "--output" || a == "--preset" || a == "--params" ||
             a == "--control" || a == "--select" || a == "--channel" || a == "--cursor" ||
             a == "--yes" || a == "--no" || a == "--preview" || a == "--block-size" ||
             a == "--undo-check" || a == "--time-format" || a == "--interactive"))
            return Fail(error, "option " + a + " does not apply to '" + verb + "'");
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) return Fail(error, "option " + a + " needs a value");
            *out = args[++i];
            return true;
        };
        std::string v;
        if (a == "-q" || a == "--quiet") {
            o->run.quiet = true;
        } else if (a == "-o" || a == "--output") {
            if (!value(&o->output)) return false;
            if (o->output.empty()) return Fail(error, "option -o needs a file name");
        } else if (a == "--preview") {
            if (!value(&step.preview)) return false;
            if (step.preview.empty()) return Fail(error, "option --preview needs a file name");
        } else if (a == "--preset") {
            if (!value(&v)) return false;
            if (step.hasPreset) return Fail(error, "option --preset given twice");
            step.hasPreset = true;
            int64_t n;
            if (ParseCount(v, 0x7FFFFFFF, &n))
                step.presetIndex = static_cast<int32_t>(n);
            else if (v.empty())
                return Fail(error, "option --preset needs a name or an index");
            else
                step.presetName = v;
        } else if (a == "--params") {
            if (!value(&step.params)) return false;
            step.hasParams = true;
        } else if (a == "--control") {
            if (!value(&v)) return false;
            const size_t eq = v.find('=');
            int64_t id;
            if (eq == std::string::npos || !ParseCount(v.substr(0, eq), 0xFFFF, &id))
                return Fail(error,
                            "option --control wants ID=VALUE with a numeric control id, not \"" +
                                v + "\"");
            step.controls.emplace_back(static_cast<int32_t>(id), v.substr(eq + 1));
        } else if (a == "--select") {
            if (!value(&v)) return false;
            const size_t colon = v.find(':');
            if (colon == std::string::npos || !ParseFrame(v.substr(0, colon), &step.selFirst) ||
                !ParseFrame(v.substr(colon + 1), &step.selLast))
                return Fail(error, "option --select wants FIRST:LAST in frames, not \"" + v + "\"");
            if (step.selFirst > step.selLast)
                return Fail(error, "option --select: the first frame comes after the last");
            step.hasSelect = true;
        } else if (a == "--channel") {
            if (!value(&v)) return false;
            if (v == "left")
                step.channel = 0;
            else if (v == "right")
                step.channel = 1;
            else if (v == "both")
                step.channel = 2;
            else
                return Fail(error, "option --channel wants left, right or both, not \"" + v + "\"");
            step.hasChannel = true;
        } else if (a == "--cursor") {
            if (!value(&v)) return false;
            if (!ParseFrame(v, &step.cursor))
                return Fail(error, "option --cursor wants a frame number, not \"" + v + "\"");
            step.hasCursor = true;
        } else if (a == "--yes" || a == "--no") {
            const int32_t answer = a == "--yes" ? IDYES : IDNO;
            if (step.answer != 0 && step.answer != answer)
                return Fail(error, "options --yes and --no exclude each other");
            step.answer = answer;
        } else if (a == "--block-size") {
            if (!value(&v)) return false;
            int64_t n;
            if (!ParseCount(v, 1 << 26, &n) || n < 4 || n % 4 != 0)
                return Fail(error, "option --block-size wants a number of bytes from 4 to 67108864 "
                                   "that is a multiple of 4, not \"" +
                                       v + "\"");
            o->run.blockSize = static_cast<uint32_t>(n);
        } else if (a == "--interactive") {
            o->run.interactive = true;
        } else if (a == "--undo-check") {
            o->run.undoCheck = true;
        } else if (a == "--time-format") {
            if (!value(&v)) return false;
            if (v == "hms")
                o->run.timeFormat = TimeFormat::Hms;
            else if (v == "samples")
                o->run.timeFormat = TimeFormat::Samples;
            else if (v == "seconds")
                o->run.timeFormat = TimeFormat::Seconds;
            else
                return Fail(error, "option --time-format wants hms, samples or seconds, not \"" +
                                       v + "\"");
        } else {
            return Fail(error, "unknown option " + a);
        }
    }
    size_t optional = 0;
    if (verb == "run" || verb == "describe") {
        for (const Step& step : o->steps)
            if (step.command.empty())
                return Fail(error, o->steps.size() == 1 ? "'" + verb + "' needs a command name"
                                                        : "--then needs a command name");
        optional = 1;
    } else {
        o->steps.clear();
        if (verb == "info") {
            if (positional.empty()) return Fail(error, "'info' needs a file");
            optional = 1;
        } else if (verb == "copy") {
            optional = 1;
        }
    }
    if (positional.size() > optional)
        return Fail(error, "unexpected argument \"" + positional[optional] + "\"");
    o->inputs = positional;
    if ((verb == "run" || verb == "copy") && o->output.empty())
        return Fail(error, "'" + verb + "' needs an output file: -o OUT.wav");
    return true;
}

} // namespace zm
