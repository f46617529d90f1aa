// Command-line parsing: every verb's arguments, checked before anything is loaded.
#include "cli/options.h"

#include "document/bytes.h"
#include "document/wav_file.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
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
    if (verb == "copy")
        return option == "-o" || option == "--output" || option == "--block-size" ||
               option == "-d" || option == "--output-dir" || option == "--in-place" ||
               option == "--backup" || option == "-j" || option == "--jobs" || option == "--temp";
    if (verb == "describe") return option == "--block-size";
    return false;
}

// The options that take one value or say one thing: given twice, the command line is refused
// rather than one of them silently winning. Long and short forms share a key.
const char* SingleKey(const std::string& option) {
    static const std::pair<const char*, const char*> kKeys[] = {
        {"-o", "-o"},
        {"--output", "-o"},
        {"-d", "-d"},
        {"--output-dir", "-d"},
        {"-j", "-j"},
        {"--jobs", "-j"},
        {"--backup", "--backup"},
        {"--block-size", "--block-size"},
        {"--temp", "--temp"},
        {"--time-format", "--time-format"},
        {"--preset", "--preset"},
        {"--params", "--params"},
        {"--select", "--select"},
        {"--channel", "--channel"},
        {"--cursor", "--cursor"},
        {"--preview", "--preview"},
    };
    for (const auto& [name, key] : kKeys)
        if (option == name) return key;
    return nullptr;
}

// The options that belong to the step they follow; every other option belongs to the run.
bool StepOption(const std::string& key) {
    return key == "--preset" || key == "--params" || key == "--select" || key == "--channel" ||
           key == "--cursor" || key == "--preview";
}

int32_t DefaultJobs() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    const int32_t n = static_cast<int32_t>(info.dwNumberOfProcessors);
    return n < 1 ? 1 : n > kDefaultMaxJobs ? kDefaultMaxJobs : n;
}

// An output is a WAV file whose name says so ("-o x.flac" would write WAV under a name that
// lies); "-" stands for standard input as an input and for standard output as -o only.
bool CheckStreamsAndNames(const Options& o, std::string* error) {
    if (!o.output.empty() && !IsStandardStream(o.output) && !HasWavExtension(o.output))
        return Fail(error, "the output name " + o.output +
                               " does not end in .wav or .wave (only WAV files are written)");
    for (const Step& step : o.steps)
        if (!step.preview.empty() && !HasWavExtension(step.preview))
            return Fail(error, "the preview name " + step.preview +
                                   " does not end in .wav or .wave (only WAV files are written)");
    int fromStandardInput = 0;
    for (const std::string& input : o.inputs)
        fromStandardInput += IsStandardStream(input);
    if (fromStandardInput > 1) return Fail(error, "standard input (-) can be read only once");
    if (fromStandardInput && (o.inPlace || !o.outputDir.empty()))
        return Fail(error, std::string("standard input (-) has no file for ") +
                               (o.inPlace ? "--in-place" : "-d") + " to name");
    return true;
}

} // namespace

const char* UsageText() {
    return "usage: zelmar list\n"
           "       zelmar describe COMMAND [IN.wav]\n"
           "       zelmar run COMMAND [IN.wav] -o OUT.wav [options]\n"
           "       zelmar run COMMAND [options] --then COMMAND [options] ... [IN.wav] -o OUT.wav\n"
           "       zelmar run COMMAND ... IN.wav... -d OUTDIR | --in-place [--backup SUFFIX]\n"
           "       zelmar info IN.wav...\n"
           "       zelmar copy [IN.wav] -o OUT.wav | IN.wav... -d OUTDIR | --in-place\n"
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
           "  --temp FOLDER          the folder for the working files (default: the temp folder)\n"
           "  -q                     no summary line, no message texts, no progress\n"
           "  -d OUTDIR              write each result under its input's name into OUTDIR\n"
           "  --in-place             replace each input with its result\n"
           "  --backup SUFFIX        with --in-place: keep each old file as NAME+SUFFIX\n"
           "  -j N                   process N files at once (default: the processors, at most "
           "16)\n"
           "Without IN.wav the command works on a built-in demo sound. IN.wav may be - (a WAV on\n"
           "standard input) and -o - writes the WAV to standard output.\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
    *o = Options{};
    // Nothing undoes a command-line run but its own undo check (--undo-check keeps undo).
    o->run.keepUndo = false;
    if (args.empty()) return Fail(error, "no verb given");
    o->verb = args[0];
    if (o->verb == "--help" || o->verb == "-h" || o->verb == "/?") o->verb = "help";
    const std::string& verb = o->verb;
    if (verb != "list" && verb != "describe" && verb != "run" && verb != "info" && verb != "copy" &&
        verb != "help")
        return Fail(error, "unknown verb \"" + verb + "\"");

    std::vector<std::string> positional;
    std::vector<std::string> runSeen;  // single options of the run given so far
    std::vector<std::string> stepSeen; // and of the current step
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
            stepSeen.clear();
            continue;
        }
        if (!Allowed(verb, a) &&
            (a == "-o" || a == "--output" || a == "--preset" || a == "--params" ||
             a == "--control" || a == "--select" || a == "--channel" || a == "--cursor" ||
             a == "--yes" || a == "--no" || a == "--preview" || a == "--block-size" ||
             a == "--undo-check" || a == "--time-format" || a == "--interactive" || a == "-d" ||
             a == "--output-dir" || a == "--in-place" || a == "--backup" || a == "-j" ||
             a == "--jobs" || a == "--temp"))
            return Fail(error, "option " + a + " does not apply to '" + verb + "'");
        if (const char* key = SingleKey(a)) {
            std::vector<std::string>& seen = StepOption(key) ? stepSeen : runSeen;
            for (const std::string& k : seen)
                if (k == key)
                    return Fail(error, std::string("option ") + key + " given twice" +
                                           (StepOption(key) && o->steps.size() > 1
                                                ? " for step " + std::to_string(o->steps.size())
                                                : ""));
            seen.push_back(key);
        }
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
        } else if (a == "-d" || a == "--output-dir") {
            if (!value(&o->outputDir)) return false;
            if (o->outputDir.empty()) return Fail(error, "option -d needs a folder name");
        } else if (a == "--in-place") {
            o->inPlace = true;
        } else if (a == "--backup") {
            if (!value(&o->backupSuffix)) return false;
            if (o->backupSuffix.empty() ||
                o->backupSuffix.find_first_of("/\\:*?\"<>|") != std::string::npos)
                return Fail(error, "option --backup wants a suffix for the old file's name, such "
                                   "as .bak, not \"" +
                                       o->backupSuffix + "\"");
        } else if (a == "-j" || a == "--jobs") {
            if (!value(&v)) return false;
            int64_t n;
            if (!ParseCount(v, kMaxJobs, &n) || n < 1)
                return Fail(error, "option -j wants a number of files at once from 1 to " +
                                       std::to_string(kMaxJobs) + ", not \"" + v + "\"");
            o->jobs = static_cast<int32_t>(n);
            o->jobsGiven = true;
        } else if (a == "--preview") {
            if (!value(&step.preview)) return false;
            if (step.preview.empty()) return Fail(error, "option --preview needs a file name");
        } else if (a == "--preset") {
            if (!value(&v)) return false;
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
        } else if (a == "--temp") {
            if (!value(&o->run.tempFolder)) return false;
            if (o->run.tempFolder.empty()) return Fail(error, "option --temp needs a folder");
        } else if (a == "--interactive") {
            o->run.interactive = true;
        } else if (a == "--undo-check") {
            o->run.undoCheck = true;
            o->run.keepUndo = true;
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
    size_t optional = 0; // how many inputs a verb takes; SIZE_MAX: any number
    if (verb == "run" || verb == "describe") {
        for (const Step& step : o->steps)
            if (step.command.empty())
                return Fail(error, o->steps.size() == 1 ? "'" + verb + "' needs a command name"
                                                        : "--then needs a command name");
        optional = verb == "run" ? SIZE_MAX : 1;
    } else {
        o->steps.clear();
        if (verb == "info") {
            if (positional.empty()) return Fail(error, "'info' needs a file");
            optional = SIZE_MAX;
        } else if (verb == "copy") {
            optional = SIZE_MAX;
        }
    }
    if (positional.size() > optional)
        return Fail(error, "unexpected argument \"" + positional[optional] + "\"");
    o->inputs = positional;
    if (!o->jobsGiven) o->jobs = DefaultJobs();
    if (verb == "run" || verb == "copy") {
        const int outputs = !o->output.empty() + !o->outputDir.empty() + o->inPlace;
        if (outputs == 0)
            return Fail(error,
                        "'" + verb + "' needs an output file: -o OUT.wav, -d OUTDIR or --in-place");
        if (outputs > 1)
            return Fail(error, !o->output.empty() && !o->outputDir.empty()
                                   ? "options -o and -d exclude each other"
                               : !o->output.empty()
                                   ? "options -o and --in-place exclude each other"
                                   : "options -d and --in-place exclude each other");
        if (!o->output.empty() && o->inputs.size() > 1)
            return Fail(error, "option -o names one output, but " +
                                   std::to_string(o->inputs.size()) +
                                   " inputs were given: use -d OUTDIR or --in-place");
        if ((!o->outputDir.empty() || o->inPlace) && o->inputs.empty())
            return Fail(error, std::string("option ") + (o->inPlace ? "--in-place" : "-d") +
                                   " needs input files (the demo sound has no file of its own)");
        if (o->inputs.size() > 1)
            for (const Step& step : o->steps)
                if (!step.preview.empty())
                    return Fail(error, "option --preview works on one input, not " +
                                           std::to_string(o->inputs.size()));
    }
    if (!o->backupSuffix.empty() && !o->inPlace)
        return Fail(error, "option --backup needs --in-place");
    return CheckStreamsAndNames(*o, error);
}

} // namespace zm
