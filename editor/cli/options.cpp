// Command-line parsing: every verb's arguments, checked before anything is loaded.
#include "cli/options.h"

#include "cli/help.h"
#include "document/bytes.h"
#include "document/wav_file.h"
#include "zelkrn32_ext.h"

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

// Every option and the verbs it applies to.
struct OptionUse {
    const char* name;
    const char* verbs; // blank-separated
};
constexpr OptionUse kOptions[] = {
    {"-q", "run copy describe info list"},
    {"--quiet", "run copy describe info list"},
    {"-o", "run copy"},
    {"--output", "run copy"},
    {"-d", "run copy"},
    {"--output-dir", "run copy"},
    {"--in-place", "run copy"},
    {"--backup", "run copy"},
    {"-j", "run copy"},
    {"--jobs", "run copy"},
    {"--block-size", "run copy describe"},
    {"--temp", "run copy"},
    {"--loop", "run copy"},
    {"--no-loops", "run copy"},
    {"--cue", "run copy"},
    {"--no-cues", "run copy"},
    {"--json", "describe info list"},
    {"--preset", "run"},
    {"--params", "run"},
    {"--control", "run"},
    {"--select", "run"},
    {"--channel", "run"},
    {"--cursor", "run"},
    {"--yes", "run"},
    {"--no", "run"},
    {"--preview", "run"},
    {"--undo-check", "run"},
    {"--time-format", "run"},
    {"--interactive", "run"},
    {"--then", "run"},
};

// 1: the option applies to the verb; 0: it is an option of another verb; -1: unknown.
int Applies(const std::string& verb, const std::string& option) {
    for (const OptionUse& use : kOptions) {
        if (option != use.name) continue;
        const std::string verbs = std::string(" ") + use.verbs + " ";
        return verbs.find(" " + verb + " ") != std::string::npos ? 1 : 0;
    }
    return -1;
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
    // The settings of a chain are chosen on the input before the chain runs on it: two reads.
    if (fromStandardInput && o.run.interactive && o.steps.size() > 1)
        return Fail(error, "standard input (-) can be read only once, and --interactive with "
                           "--then reads the input twice: give a file");
    if (fromStandardInput && (o.inPlace || !o.outputDir.empty()))
        return Fail(error, std::string("standard input (-) has no file for ") +
                               (o.inPlace ? "--in-place" : "-d") + " to name");
    return true;
}

} // namespace

// The options that take no value.
bool IsFlag(const std::string& option) {
    for (const char* flag : {"-q", "--quiet", "--in-place", "--no-loops", "--no-cues", "--json",
                             "--yes", "--no", "--undo-check", "--interactive", "--then"})
        if (option == flag) return true;
    return false;
}

// "--name=value" as two arguments, as GNU tools take it; a file name with '=' is never an option
// (it does not start with "--").
bool SplitEquals(const std::vector<std::string>& given, std::vector<std::string>* args,
                 std::string* error) {
    for (size_t i = 0; i < given.size(); ++i) {
        const std::string& a = given[i];
        const size_t eq = a.find('=');
        if (i == 0 || a.compare(0, 2, "--") != 0 || eq == std::string::npos) {
            args->push_back(a);
            continue;
        }
        const std::string name = a.substr(0, eq);
        if (IsFlag(name)) return Fail(error, "option " + name + " takes no value");
        args->push_back(name);
        args->push_back(a.substr(eq + 1));
    }
    return true;
}

bool CheckInputCount(const Options& o, std::string* error) {
    if (o.inputs.size() <= 1) return true;
    if (!o.output.empty())
        return Fail(error, "option -o names one output, but " + std::to_string(o.inputs.size()) +
                               " inputs were given: use -d OUTDIR or --in-place");
    for (const Step& step : o.steps)
        if (!step.preview.empty())
            return Fail(error, "option --preview works on one input, not " +
                                   std::to_string(o.inputs.size()));
    return true;
}

bool ParseOptions(const std::vector<std::string>& given, Options* o, std::string* error) {
    *o = Options{};
    std::vector<std::string> args;
    if (!SplitEquals(given, &args, error)) return false;
    // Nothing undoes a command-line run but its own undo check (--undo-check keeps undo).
    o->run.keepUndo = false;
    if (args.empty()) return Fail(error, "no verb given");
    o->verb = args[0];
    if (o->verb == "--help" || o->verb == "-h" || o->verb == "/?") o->verb = "help";
    if (o->verb == "--version") o->verb = "version";
    const std::string& verb = o->verb;
    if (verb != "list" && verb != "describe" && verb != "run" && verb != "info" && verb != "copy" &&
        verb != "help" && verb != "version") {
        o->verb.clear();
        return Fail(error, "unknown verb \"" + args[0] + "\"");
    }

    std::vector<std::string> positional;
    std::vector<std::string> runSeen;  // single options of the run given so far
    std::vector<std::string> stepSeen; // and of the current step
    bool noLoops = false, noCues = false;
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
        const int applies = Applies(verb, a);
        if (applies < 0) return Fail(error, "unknown option " + a);
        if (applies == 0) return Fail(error, "option " + a + " does not apply to '" + verb + "'");
        if (a == "--then") {
            if (step.command.empty()) return Fail(error, "--then must follow a command name");
            o->steps.emplace_back();
            stepSeen.clear();
            continue;
        }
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
            std::string why;
            if (!ParseRange(v, &step.selectAt, &why)) return Fail(error, "option --select " + why);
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
            std::string why;
            if (!ParsePosition(v, &step.cursorAt, &why))
                return Fail(error, "option --cursor " + why);
            step.hasCursor = true;
        } else if (a == "--yes" || a == "--no") {
            const int32_t answer = a == "--yes" ? IDYES : IDNO;
            if (step.answer != 0 && step.answer != answer)
                return Fail(error, "options --yes and --no exclude each other");
            step.answer = answer;
        } else if (a == "--block-size") {
            if (!value(&v)) return false;
            int64_t n;
            if (!ParseCount(v, kZkMaxBlockSize, &n) || n < kZkMinBlockSize || n % 4 != 0)
                return Fail(error, "option --block-size wants a number of bytes from " +
                                       std::to_string(kZkMinBlockSize) + " to " +
                                       std::to_string(kZkMaxBlockSize) +
                                       " that is a multiple of 4, not \"" + v + "\"");
            o->run.blockSize = static_cast<uint32_t>(n);
        } else if (a == "--temp") {
            if (!value(&o->run.tempFolder)) return false;
            if (o->run.tempFolder.empty()) return Fail(error, "option --temp needs a folder");
        } else if (a == "--json") {
            o->json = true;
        } else if (a == "--loop") {
            if (!value(&v)) return false;
            PositionRange loop;
            std::string why;
            if (!ParseRange(v, &loop, &why)) return Fail(error, "option --loop " + why);
            o->run.markers.setLoops = true;
            o->run.markers.loops.push_back(loop);
        } else if (a == "--no-loops") {
            o->run.markers.setLoops = true;
            noLoops = true;
        } else if (a == "--cue") {
            if (!value(&v)) return false;
            Position cue;
            std::string why;
            if (!ParsePosition(v, &cue, &why)) return Fail(error, "option --cue " + why);
            o->run.markers.setCues = true;
            o->run.markers.cues.push_back(cue);
        } else if (a == "--no-cues") {
            o->run.markers.setCues = true;
            noCues = true;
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
        } else if (verb == "help") {
            optional = 1;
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
        if (!CheckInputCount(*o, error)) return false;
        if ((!o->outputDir.empty() || o->inPlace) && o->inputs.empty())
            return Fail(error, std::string("option ") + (o->inPlace ? "--in-place" : "-d") +
                                   " needs input files (the demo sound has no file of its own)");
    }
    if (noLoops && !o->run.markers.loops.empty())
        return Fail(error, "options --loop and --no-loops exclude each other");
    if (noCues && !o->run.markers.cues.empty())
        return Fail(error, "options --cue and --no-cues exclude each other");
    if (!o->backupSuffix.empty() && !o->inPlace)
        return Fail(error, "option --backup needs --in-place");
    return CheckStreamsAndNames(*o, error);
}

} // namespace zm
