// Command-line parsing: every verb's arguments, checked before anything is loaded.
//
// Each option is one row of kOptionRows: its names, the verbs that take it, its value's word,
// whether it belongs to a step or to the whole run, whether it may be given more than once, its
// help line, and the small function that takes its value. The parser, `help VERB` and the check
// for an option given twice read nothing else, so adding an option is one row and one function.
// GNU conventions hold for every row: `--name=value` and `--name value`, short options with
// their value attached or apart (`-j4`, `-j 4`) and flags bundled (`-qj4`), `--` ends the
// options, `--help` and `-h` ask for the verb's help wherever an option may stand.
#include "cli/options.h"

#include "cli/help.h"
#include "document/bytes.h"
#include "document/wav_file.h"
#include "run/nearest_name.h"
#include "zelkrn32_ext.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>

namespace zm {

// What the rows' functions work on while one command line is parsed.
struct OptionParse {
    Options* o;
    std::string* error;
    std::string typed;    // the option as the user wrote it, for messages
    bool noLoops = false; // --no-loops and --no-cues were given
    bool noCues = false;
    bool bits16 = false;                    // --bits 16 was given
    bool noDither = false;                  // --dither none was given
    bool keepFormat = false;                // --keep-format was given
    std::vector<const OptionRow*> runSeen;  // the once-only options of the run given so far
    std::vector<const OptionRow*> stepSeen; // and of the current step

    Step& step() { return o->steps.back(); }
    bool Fail(const std::string& text) { return zm::Fail(error, text); }
};

namespace {

// A whole decimal number from 0 to `max`.
bool ParseCount(const std::string& text, int64_t max, int64_t* value) {
    // The limit of 12 characters keeps the sum below 10^12, so the int64_t cannot overflow and the
    // loop needs no check. Leading zeros count as characters but are allowed: "007" gives 7.
    if (text.empty() || text.size() > 12) return false;
    int64_t v = 0;
    for (char c : text) {
        // Signs and blanks are refused too, so "-1" and "+5" are not numbers here.
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    *value = v;
    // The result is written only on success; callers must not read their variable after a false.
    return true;
}

// A value that must not be empty (a file or folder name).
bool TakeName(OptionParse& p, const std::string& v, std::string* out, const char* what) {
    if (v.empty()) return p.Fail("option " + p.typed + " needs " + what);
    *out = v;
    return true;
}

// One of a few words, each standing for a value.
template <typename T, size_t N>
bool TakeWord(OptionParse& p, const std::string& v, const std::pair<const char*, T> (&words)[N],
              T* out) {
    std::string list;
    for (size_t i = 0; i < N; ++i) {
        if (v == words[i].first) {
            *out = words[i].second;
            return true;
        }
        list += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + words[i].first;
    }
    return p.Fail("option " + p.typed + " wants " + list + ", not \"" + v + "\"");
}

// The options' functions, in the order of the table.

bool TakeHelp(OptionParse&, const std::string&) {
    return true; // ParseOptions has turned the command line into `help VERB` already
}

bool TakeQuiet(OptionParse& p, const std::string&) {
    p.o->run.quiet = true;
    return true;
}

bool TakeOutput(OptionParse& p, const std::string& v) {
    return TakeName(p, v, &p.o->output, "a file name");
}

bool TakeOutputDir(OptionParse& p, const std::string& v) {
    return TakeName(p, v, &p.o->outputDir, "a folder name");
}

bool TakeInPlace(OptionParse& p, const std::string&) {
    p.o->inPlace = true;
    return true;
}

bool TakeBackup(OptionParse& p, const std::string& v) {
    if (v.empty() || v.find_first_of("/\\:*?\"<>|") != std::string::npos)
        return p.Fail("option --backup wants a suffix for the old file's name, such as .bak, "
                      "not \"" +
                      v + "\"");
    p.o->backupSuffix = v;
    return true;
}

bool TakeJobs(OptionParse& p, const std::string& v) {
    int64_t n;
    if (!ParseCount(v, kMaxJobs, &n) || n < 1)
        return p.Fail("option -j wants a number of files at once from 1 to " +
                      std::to_string(kMaxJobs) + ", not \"" + v + "\"");
    p.o->jobs = static_cast<int32_t>(n);
    p.o->jobsGiven = true;
    return true;
}

bool TakeFilesFrom(OptionParse& p, const std::string& v) {
    return TakeName(p, v, &p.o->filesFrom, "a list file (- for standard input)");
}

bool TakeNul(OptionParse& p, const std::string&) {
    p.o->filesFromNul = true;
    return true;
}

// "K/N", 1 <= K <= N.
bool TakeShard(OptionParse& p, const std::string& v) {
    const size_t slash = v.find('/');
    int64_t k = 0, n = 0;
    if (slash == std::string::npos || !ParseCount(v.substr(0, slash), 1000000, &k) ||
        !ParseCount(v.substr(slash + 1), 1000000, &n) || k < 1 || n < 1 || k > n)
        return p.Fail("option --shard wants K/N, the K-th of N parts with 1 <= K <= N "
                      "(for example 2/8), not \"" +
                      v + "\"");
    p.o->shardIndex = static_cast<int32_t>(k);
    p.o->shardCount = static_cast<int32_t>(n);
    return true;
}

bool TakePreset(OptionParse& p, const std::string& v) {
    Step& step = p.step();
    int64_t n;
    if (v.empty()) return p.Fail("option --preset needs a name or an index");
    step.hasPreset = true;
    if (ParseCount(v, 0x7FFFFFFF, &n))
        step.presetIndex = static_cast<int32_t>(n);
    else
        step.presetName = v;
    return true;
}

bool TakeParams(OptionParse& p, const std::string& v) {
    p.step().params = v;
    p.step().hasParams = true;
    return true;
}

bool TakeControl(OptionParse& p, const std::string& v) {
    const size_t eq = v.find('=');
    int64_t id;
    if (eq == std::string::npos || !ParseCount(v.substr(0, eq), 0xFFFF, &id))
        return p.Fail("option --control wants ID=VALUE with a numeric control id, not \"" + v +
                      "\"");
    p.step().controls.emplace_back(static_cast<int32_t>(id), v.substr(eq + 1));
    return true;
}

bool TakeSelect(OptionParse& p, const std::string& v) {
    std::string why;
    if (!ParseRange(v, &p.step().selectAt, &why)) return p.Fail("option --select " + why);
    p.step().hasSelect = true;
    return true;
}

bool TakeChannel(OptionParse& p, const std::string& v) {
    static const std::pair<const char*, int32_t> kWords[] = {
        {"left", 0}, {"right", 1}, {"both", 2}};
    p.step().hasChannel = true;
    return TakeWord(p, v, kWords, &p.step().channel);
}

bool TakeCursor(OptionParse& p, const std::string& v) {
    std::string why;
    if (!ParsePosition(v, &p.step().cursorAt, &why)) return p.Fail("option --cursor " + why);
    p.step().hasCursor = true;
    return true;
}

bool TakeAnswer(OptionParse& p, int32_t answer) {
    if (p.step().answer != 0 && p.step().answer != answer)
        return p.Fail("options --yes and --no exclude each other");
    p.step().answer = answer;
    return true;
}
bool TakeYes(OptionParse& p, const std::string&) {
    return TakeAnswer(p, IDYES);
}
bool TakeNo(OptionParse& p, const std::string&) {
    return TakeAnswer(p, IDNO);
}

bool TakePreview(OptionParse& p, const std::string& v) {
    return TakeName(p, v, &p.step().preview, "a file name");
}

bool TakeFile(OptionParse& p, const std::string& v) {
    return TakeName(p, v, &p.step().file, "a file name");
}

// A level in dB with up to two decimals ("-6", "+3.5", "-0.25") as hundredths of a dB, from
// -100 to +40 dB.
bool ParseLevel(const std::string& text, int32_t* centi) {
    size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    int64_t whole = 0, frac = 0, digits = 0, fracDigits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4; ++i, ++digits)
        whole = whole * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9' && fracDigits < 2; ++i)
            frac = frac * 10 + (text[i] - '0'), ++fracDigits;
    if (i != text.size() || (digits == 0 && fracDigits == 0)) return false;
    const int64_t value =
        (whole * 100 + frac * (fracDigits == 1 ? 10 : 1)) * (text[0] == '-' ? -1 : 1);
    if (value < -10000 || value > 4000) return false;
    *centi = static_cast<int32_t>(value);
    return true;
}

bool TakeLevel(OptionParse& p, const std::string& v) {
    const size_t comma = v.find(',');
    const std::string left = v.substr(0, comma);
    const std::string right = comma == std::string::npos ? left : v.substr(comma + 1);
    if (!ParseLevel(left, &p.step().levels[0]) || !ParseLevel(right, &p.step().levels[1]))
        return p.Fail("option --level wants a level in dB from -100 to +40 (\"-6\"), or one for "
                      "each channel (\"-6,-3\"), not \"" +
                      v + "\"");
    p.step().hasLevel = true;
    return true;
}

bool TakeThen(OptionParse& p, const std::string&) {
    if (p.step().command.empty()) return p.Fail("--then must follow a command name");
    p.o->steps.emplace_back();
    p.stepSeen.clear();
    return true;
}

bool TakeBlockSize(OptionParse& p, const std::string& v) {
    int64_t n;
    if (!ParseCount(v, kZkMaxBlockSize, &n) || n < kZkMinBlockSize || n % 4 != 0)
        return p.Fail("option --block-size wants a number of bytes from " +
                      std::to_string(kZkMinBlockSize) + " to " + std::to_string(kZkMaxBlockSize) +
                      " that is a multiple of 4, not \"" + v + "\"");
    p.o->run.blockSize = static_cast<uint32_t>(n);
    return true;
}

bool TakeTemp(OptionParse& p, const std::string& v) {
    return TakeName(p, v, &p.o->run.tempFolder, "a folder");
}

// What a file wider than 16 bits becomes: converted as it is read, dithered unless
// --dither none (the two options in either order).
void SetWide(OptionParse& p) {
    if (p.bits16) p.o->run.wide = p.noDither ? WideFormat::Round : WideFormat::Dither;
}

bool TakeBits(OptionParse& p, const std::string& v) {
    if (v != "16")
        return p.Fail("option --bits takes 16 (the editor works on 16-bit samples), not \"" + v +
                      "\"");
    p.bits16 = true;
    SetWide(p);
    return true;
}

// Kept in its own format: read rounded to 16 bits, so that a frame no step changed is known by
// its samples and keeps its bytes.
bool TakeKeepFormat(OptionParse& p, const std::string&) {
    p.keepFormat = true;
    p.o->run.keepFormat = true;
    if (!p.bits16) p.o->run.wide = WideFormat::Round;
    return true;
}

bool TakeDither(OptionParse& p, const std::string& v) {
    static const std::pair<const char*, bool> kWords[] = {{"triangular", false}, {"none", true}};
    if (!TakeWord(p, v, kWords, &p.noDither)) return false;
    SetWide(p);
    return true;
}

bool TakeUndoCheck(OptionParse& p, const std::string&) {
    p.o->run.undoCheck = true;
    p.o->run.keepUndo = true;
    return true;
}

bool TakeTimeFormat(OptionParse& p, const std::string& v) {
    static const std::pair<const char*, TimeFormat> kWords[] = {{"hms", TimeFormat::Hms},
                                                                {"samples", TimeFormat::Samples},
                                                                {"seconds", TimeFormat::Seconds}};
    return TakeWord(p, v, kWords, &p.o->run.timeFormat);
}

bool TakeLoop(OptionParse& p, const std::string& v) {
    PositionRange loop;
    std::string why;
    if (!ParseRange(v, &loop, &why)) return p.Fail("option --loop " + why);
    p.o->run.markers.setLoops = true;
    p.o->run.markers.loops.push_back(loop);
    return true;
}

bool TakeNoLoops(OptionParse& p, const std::string&) {
    p.o->run.markers.setLoops = true;
    p.noLoops = true;
    return true;
}

bool TakeCue(OptionParse& p, const std::string& v) {
    Position cue;
    std::string why;
    if (!ParsePosition(v, &cue, &why)) return p.Fail("option --cue " + why);
    p.o->run.markers.setCues = true;
    p.o->run.markers.cues.push_back(cue);
    return true;
}

bool TakeNoCues(OptionParse& p, const std::string&) {
    p.o->run.markers.setCues = true;
    p.noCues = true;
    return true;
}

bool TakeInteractive(OptionParse& p, const std::string&) {
    p.o->run.interactive = true;
    return true;
}

bool TakeJson(OptionParse& p, const std::string&) {
    p.o->json = true;
    return true;
}

using S = OptionScope;
// Every command-line option. To add one: a row here and its function above (a flag's function
// ignores its value); the parser, `help VERB` (the rows of a verb in this order, grouped by
// scope) and the check for an option given twice follow from the row.
constexpr OptionRow kOptionRows[] = {
    {"--output", 'o', "run copy cat", "OUT.wav", S::Output, true,
     "the output of one input (or of the demo sound); -o - writes the WAV to standard output "
     "(the summary goes to standard error)",
     TakeOutput},
    {"--output-dir", 'd', "run copy", "OUTDIR", S::Output, true,
     "each result under its input's name into the folder OUTDIR", TakeOutputDir},
    {"--in-place", 0, "run copy", nullptr, S::Output, false, "each result replaces its input",
     TakeInPlace},
    {"--preset", 0, "run", "NAME|N", S::Step, true, "load a built-in preset by name or index",
     TakePreset},
    {"--params", 0, "run", "\"v1 v2 ...\"", S::Step, true,
     "the parameter block's values ('zelmar describe COMMAND' lists the fields)", TakeParams},
    {"--control", 0, "run", "ID=VALUE", S::Step, false, "set a dialog control (repeatable)",
     TakeControl},
    {"--select", 0, "run", "RANGE", S::Step, true, "the selection (default: everything)",
     TakeSelect},
    {"--channel", 0, "run", "left|right|both", S::Step, true,
     "the channels the command works on (default: both)", TakeChannel},
    {"--cursor", 0, "run", "POS", S::Step, true, "the cursor (default 0)", TakeCursor},
    {"--yes", 0, "run", nullptr, S::Step, false, "answer message boxes with Yes", TakeYes},
    {"--no", 0, "run", nullptr, S::Step, false,
     "answer message boxes with No (default: each box's default button)", TakeNo},
    {"--preview", 0, "run", "PREVIEW.wav", S::Step, true,
     "run the dialog's preview on a copy and save that copy", TakePreview},
    {"--file", 0, "run", "FILE.wav", S::Step, true,
     "the WAV file of Insert File and Paste Mix (the editor's own operations)", TakeFile},
    {"--level", 0, "run", "DB[,DB]", S::Step, true,
     "Paste Mix's level in dB, -100 to +40: one for both channels or one for each (default 0)",
     TakeLevel},
    {"--then", 0, "run", nullptr, S::Step, false,
     "the next step: the command named after it, then its own step options", TakeThen},
    {"--files-from", 0, "run copy", "LIST", S::Run, true,
     "the input files named in LIST too, one a line (- reads the list from standard input)",
     TakeFilesFrom},
    {"--null", '0', "run copy", nullptr, S::Run, false,
     "with --files-from: each name in LIST ends with a NUL byte instead of a line end", TakeNul},
    {"--shard", 0, "run copy", "K/N", S::Run, true,
     "only part K of N of the inputs: the K-th, then every N-th (a stable split for N machines)",
     TakeShard},
    {"--backup", 0, "run copy", "SUFFIX", S::Run, true,
     "with --in-place: keep each old file as NAME+SUFFIX", TakeBackup},
    {"--jobs", 'j', "run copy", "N", S::Run, true,
     "process N files at once, 1 to 64 (default: the processors, at most 16)", TakeJobs},
    {"--block-size", 0, "run copy describe cat", "BYTES", S::Run, true,
     "the document's cache window, 4 to 16777216, a multiple of 4", TakeBlockSize},
    {"--undo-check", 0, "run", nullptr, S::Run, false,
     "undo and redo each command and check the document", TakeUndoCheck},
    {"--temp", 0, "run copy cat", "FOLDER", S::Run, true,
     "the folder for the working files (default: the prefix's temp folder; TMPDIR, TMP "
     "and TEMP do not move them: Wine keeps its server under TMPDIR and gives programs its own "
     "TMP and TEMP)",
     TakeTemp},
    {"--time-format", 0, "run", "hms|samples|seconds", S::Run, true,
     "the form of the times in the summary and the record's time format", TakeTimeFormat},
    {"--bits", 0, "run copy", "16", S::Run, true,
     "open a file of wider samples (24- or 32-bit, floating point) converted to 16 bits as it is "
     "read; the output is 16-bit",
     TakeBits},
    {"--dither", 0, "run copy", "triangular|none", S::Run, true,
     "with --bits 16: triangular dither (the default), or none: round to the nearest step",
     TakeDither},
    {"--keep-format", 0, "run copy", nullptr, S::Run, false,
     "save a file of wider samples in its own format: frames no command changed keep their "
     "bytes, the others carry their 16-bit result",
     TakeKeepFormat},
    {"--loop", 0, "run copy", "RANGE", S::Run, false,
     "a sampler loop (repeatable; replaces the file's loops)", TakeLoop},
    {"--no-loops", 0, "run copy", nullptr, S::Run, false, "no sampler loops", TakeNoLoops},
    {"--cue", 0, "run copy", "POS", S::Run, false,
     "a cue point (repeatable; replaces the file's cues)", TakeCue},
    {"--no-cues", 0, "run copy", nullptr, S::Run, false, "no cue points", TakeNoCues},
    {"--interactive", 0, "run", nullptr, S::Run, false,
     "show the dialogs and message boxes to the user", TakeInteractive},
    {"--json", 0, "list describe info", nullptr, S::Run, false,
     "one JSON document on standard output instead of the text", TakeJson},
    {"--quiet", 'q', "run copy describe info list cat", nullptr, S::Run, false,
     "no summary line, no message texts, no progress (errors are still printed)", TakeQuiet},
    {"--help", 'h', "*", nullptr, S::Run, false, "this help", TakeHelp},
};

const OptionRow* FindLong(const std::string& name) {
    for (const OptionRow& row : kOptionRows)
        if (name == row.name) return &row;
    return nullptr;
}

const OptionRow* FindShort(char letter) {
    for (const OptionRow& row : kOptionRows)
        if (row.shortName && row.shortName == letter) return &row;
    return nullptr;
}

// The long names of the verb's options, which an unknown option is compared with.
std::vector<std::string> LongNames(const std::string& verb) {
    std::vector<std::string> names;
    for (const OptionRow& row : kOptionRows)
        if (row.AppliesTo(verb)) names.push_back(row.name);
    return names;
}

// The checks every option shares before its value is read: the verb takes it, and an option
// that says one thing is not said twice (rather than one of them silently winning).
bool Admit(OptionParse& p, const OptionRow& row) {
    const std::string& verb = p.o->verb;
    if (!row.AppliesTo(verb))
        return p.Fail("option " + p.typed + " does not apply to '" + verb + "'");
    if (!row.once) return true;
    const bool perStep = row.scope == OptionScope::Step;
    std::vector<const OptionRow*>& seen = perStep ? p.stepSeen : p.runSeen;
    for (const OptionRow* given : seen)
        if (given == &row)
            return p.Fail("option " + row.Shown() + " given twice" +
                          (perStep && p.o->steps.size() > 1
                               ? " for step " + std::to_string(p.o->steps.size())
                               : ""));
    seen.push_back(&row);
    return true;
}

// The value of an option that takes one and has none attached: the next argument, whatever
// it looks like (--cursor -5 and -o -: a value may begin with '-').
bool NextValue(OptionParse& p, const std::vector<std::string>& args, size_t* i,
               std::string* value) {
    if (*i + 1 >= args.size()) return p.Fail("option " + p.typed + " needs a value");
    *value = args[++*i];
    return true;
}

// "--name", "--name=value", "--name value".
bool TakeLongOption(OptionParse& p, const std::vector<std::string>& args, size_t* i) {
    const std::string& a = args[*i];
    const size_t eq = a.find('=');
    p.typed = a.substr(0, eq);
    const OptionRow* row = FindLong(p.typed);
    if (!row)
        return p.Fail("unknown option " + p.typed + DidYouMean(p.typed, LongNames(p.o->verb)));
    if (!Admit(p, *row)) return false;
    if (!row->value) {
        if (eq != std::string::npos) return p.Fail("option " + p.typed + " takes no value");
        return row->take(p, "");
    }
    std::string value;
    if (eq != std::string::npos)
        value = a.substr(eq + 1);
    else if (!NextValue(p, args, i, &value))
        return false;
    return row->take(p, value);
}

// "-q", "-j4", "-j 4", "-qj4": flags bundled, and the first option that takes a value takes the
// rest of the argument, or the next argument when nothing is left.
bool TakeShortOptions(OptionParse& p, const std::vector<std::string>& args, size_t* i) {
    const std::string a = args[*i];
    for (size_t k = 1; k < a.size(); ++k) {
        p.typed = std::string("-") + a[k];
        const OptionRow* row = FindShort(a[k]);
        if (!row)
            return p.Fail("unknown option " + (k == 1 ? a : p.typed + " in " + a) +
                          DidYouMean(a, LongNames(p.o->verb)));
        if (!Admit(p, *row)) return false;
        if (!row->value) {
            if (!row->take(p, "")) return false;
            continue;
        }
        std::string value = a.substr(k + 1);
        if (value.empty() && !NextValue(p, args, i, &value)) return false;
        return row->take(p, value);
    }
    return true;
}

bool IsOption(const std::string& a) {
    return a.size() >= 2 && a[0] == '-';
}

// Whether --help or -h stands among the options (values skipped, "--" ends them).
bool AsksForHelp(const std::vector<std::string>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") return false;
        if (!IsOption(a)) continue;
        if (a[1] == '-') {
            const std::string name = a.substr(0, a.find('='));
            if (name == "--help") return true;
            const OptionRow* row = FindLong(name);
            if (row && row->value && name.size() == a.size()) ++i;
            continue;
        }
        for (size_t k = 1; k < a.size(); ++k) {
            if (a[k] == 'h') return true;
            const OptionRow* row = FindShort(a[k]);
            if (row && row->value) {
                if (k + 1 == a.size()) ++i;
                break;
            }
        }
    }
    return false;
}

int32_t DefaultJobs() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    const int32_t n = static_cast<int32_t>(info.dwNumberOfProcessors);
    // Keeps the processor count between 1 and kDefaultMaxJobs. This bounds only the default; a
    // number given with -j is checked against kMaxJobs instead.
    return n < 1 ? 1 : n > kDefaultMaxJobs ? kDefaultMaxJobs : n;
}

// The verb, its other names (--help, -h and /? for help, --version) included.
bool TakeVerb(const std::string& word, Options* o, std::string* error) {
    std::string verb = word;
    if (verb == "--help" || verb == "-h" || verb == "/?") verb = "help";
    if (verb == "--version") verb = "version";
    const VerbRow* row = FindVerb(verb);
    if (!row) return Fail(error, "unknown verb \"" + word + "\"" + DidYouMean(word, VerbNames()));
    if (row->launcher)
        return Fail(error, "'" + verb + "' is a verb of the zfx launcher (./zfx " + verb +
                               "), not of the editor");
    o->verb = verb;
    return true;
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
    if (fromStandardInput && o.verb == "edit")
        return Fail(error, "'edit' opens a file, not standard input (-)");
    return true;
}

// Where the results of run and copy go: exactly one way.
bool CheckOutputs(const Options& o, std::string* error) {
    const int outputs = !o.output.empty() + !o.outputDir.empty() + o.inPlace;
    if (outputs == 0)
        return Fail(error,
                    "'" + o.verb + "' needs an output file: -o OUT.wav, -d OUTDIR or --in-place");
    if (outputs > 1)
        return Fail(error, !o.output.empty() && !o.outputDir.empty()
                               ? "options -o and -d exclude each other"
                           : !o.output.empty() ? "options -o and --in-place exclude each other"
                                               : "options -d and --in-place exclude each other");
    if (!CheckInputCount(o, error)) return false;
    if ((!o.outputDir.empty() || o.inPlace) && o.inputs.empty() && o.filesFrom.empty())
        return Fail(error, std::string("option ") + (o.inPlace ? "--in-place" : "-d") +
                               " needs input files (the demo sound has no file of its own)");
    return true;
}

// What the options say together, once all are read.
bool CheckTogether(const OptionParse& p, const VerbRow& verb, std::string* error) {
    const Options& o = *p.o;
    if (verb.takesCommand)
        for (const Step& step : o.steps)
            if (step.command.empty())
                return Fail(error, o.steps.size() == 1 ? "'" + o.verb + "' needs a command name"
                                                       : "--then needs a command name");
    if (verb.words >= 0 && o.inputs.size() > static_cast<size_t>(verb.words))
        return Fail(error, "unexpected argument \"" + o.inputs[verb.words] + "\"");
    if (verb.needsWord && o.inputs.empty()) return Fail(error, "'" + o.verb + "' needs a file");
    if ((o.verb == "run" || o.verb == "copy") && !CheckOutputs(o, error)) return false;
    if (o.verb == "cat" && o.inputs.size() < 2)
        return Fail(error, "'cat' needs two files or more to join");
    if (o.verb == "cat" && o.output.empty())
        return Fail(error, "'cat' needs an output file: -o OUT.wav");
    if (p.noLoops && !o.run.markers.loops.empty())
        return Fail(error, "options --loop and --no-loops exclude each other");
    if (p.noCues && !o.run.markers.cues.empty())
        return Fail(error, "options --cue and --no-cues exclude each other");
    if (!o.backupSuffix.empty() && !o.inPlace)
        return Fail(error, "option --backup needs --in-place");
    if (o.filesFromNul && o.filesFrom.empty()) return Fail(error, "option -0 needs --files-from");
    if (IsStandardStream(o.filesFrom))
        for (const std::string& input : o.inputs)
            if (IsStandardStream(input))
                return Fail(error, "standard input (-) cannot hold both the list of "
                                   "--files-from and a sound");
    if (p.noDither && !p.bits16) return Fail(error, "option --dither needs --bits 16");
    if (p.keepFormat && p.bits16)
        return Fail(error, "options --bits 16 and --keep-format exclude each other");
    return CheckStreamsAndNames(o, error);
}

} // namespace

bool OptionRow::AppliesTo(const std::string& verb) const {
    const std::string list = std::string(" ") + verbs + " ";
    return list == " * " || list.find(" " + verb + " ") != std::string::npos;
}

std::string OptionRow::Shown() const {
    return shortName ? std::string("-") + shortName : std::string(name);
}

const OptionRow* OptionRowsBegin() {
    return std::begin(kOptionRows);
}
const OptionRow* OptionRowsEnd() {
    return std::end(kOptionRows);
}

bool CheckInputCount(const Options& o, std::string* error) {
    if (o.inputs.size() <= 1 || o.verb == "cat") return true; // cat joins them into one
    if (!o.output.empty())
        return Fail(error, "option -o names one output, but " + std::to_string(o.inputs.size()) +
                               " inputs were given: use -d OUTDIR or --in-place");
    for (const Step& step : o.steps)
        if (!step.preview.empty())
            return Fail(error, "option --preview works on one input, not " +
                                   std::to_string(o.inputs.size()));
    return true;
}

bool ParseOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
    *o = Options{};
    // Nothing undoes a command-line run but its own undo check (--undo-check keeps undo).
    o->run.keepUndo = false;
    if (args.empty()) return Fail(error, "no verb given");
    if (!TakeVerb(args[0], o, error)) return false;
    if (AsksForHelp(args)) {
        o->inputs = {o->verb};
        o->verb = "help";
        return true;
    }
    const VerbRow& verb = *FindVerb(o->verb);
    OptionParse p{o, error};
    o->steps.emplace_back();
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (optionsEnded || !IsOption(a)) {
            // A command name where the current step has none yet, else a file (or a word).
            if (verb.takesCommand && p.step().command.empty())
                p.step().command = a;
            else
                o->inputs.push_back(a);
        } else if (a[1] == '-' ? !TakeLongOption(p, args, &i) : !TakeShortOptions(p, args, &i)) {
            // "-json" read as -j with "son" was most likely meant as "--json".
            const OptionRow* meant = a[1] == '-' ? nullptr : FindLong("-" + a);
            if (meant && meant->AppliesTo(o->verb)) *error += "; did you mean -" + a + "?";
            return false;
        }
    }
    if (!verb.takesCommand) o->steps.clear();
    if (!o->jobsGiven) o->jobs = DefaultJobs();
    return CheckTogether(p, verb, error);
}

} // namespace zm
