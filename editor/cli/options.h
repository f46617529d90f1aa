// The editor's command line. The verbs and options are a public interface: they are documented
// in docs/host.md and kept as they are.
//
//   zelmar list
//   zelmar describe COMMAND [IN.wav]
//   zelmar run COMMAND [options] [--then COMMAND [options]]... [IN.wav] -o OUT.wav [options]
//   zelmar info IN.wav                 format, length, loops, cues and chunks of a file
//   zelmar copy [IN.wav] -o OUT.wav    load and save without a command
//   zelmar help
//
// --interactive (run) shows the real preset dialog frame and message boxes instead of playing
// the script and printing the texts.
#pragma once

#include <string>
#include <vector>

#include "run/job.h"

namespace zm {

// A parsed command line. `run` is a chain: the steps in order, each with its own options
// (--then starts the next one); describe has one step naming the command.
struct Options {
    std::string verb; // "list", "describe", "run", "info", "copy", "help", "version"
    std::vector<Step> steps;
    std::vector<std::string> inputs; // empty: the built-in demo sound
    std::string output;              // -o: the one output of one input
    std::string outputDir;           // -d: each result under its input's name in this folder
    bool inPlace = false;            // --in-place: each result replaces its input
    std::string backupSuffix;        // --backup: with --in-place, the old file keeps this suffix
    int32_t jobs = 1;                // -j: files processed at once (default: the processors)
    bool jobsGiven = false;          // -j was on the command line
    bool json = false;               // --json: list, describe and info write JSON
    std::string filesFrom;           // --files-from: a list of further inputs ("-": stdin)
    bool filesFromNul = false;       // -0: the list's names end with NUL, not a line end
    int32_t shardIndex = 0;          // --shard K/N: only every N-th input from the K-th (1-based)
    int32_t shardCount = 0;          // 0: no shard
    RunSettings run;                 // what holds for every step

    // The first input, or "" for the demo sound.
    const std::string& input() const {
        static const std::string none;
        return inputs.empty() ? none : inputs[0];
    }
};

// The most files a batch processes at once, and the default when -j is not given.
constexpr int32_t kMaxJobs = 64;
constexpr int32_t kDefaultMaxJobs = 16;

// Parses the arguments after the program name. False with one line in `error` for a bad
// command line (the caller prints it with the hint to the verb's help and exits with 1).
// `--help` or `-h` after a verb, wherever an option may stand, asks for that verb's help: the
// result is the verb `help` with the verb as its word.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

// What takes one input only (-o, --preview) against the inputs as they are now: checked while
// parsing, and again once the names with `*` and `?` are expanded. False with one line.
bool CheckInputCount(const Options& options, std::string* error);

// The command-line options, one row each (options.cpp holds the table). The parser, the
// options in `help VERB` and the check for an option given twice all read these rows.
enum class OptionScope {
    Output, // where results go (a run option, shown first)
    Step,   // belongs to the step it follows
    Run,    // holds for the whole run, wherever it stands
};
struct OptionParse;
struct OptionRow {
    const char* name;  // the long form, "--output"
    char shortName;    // 'o' for -o; 0: none
    const char* verbs; // the verbs that take it, blank-separated; "*": every verb
    const char* value; // the value's word in the help ("OUT.wav"); nullptr: a flag
    OptionScope scope;
    bool once;        // given twice (in one step, for a step option) is a bad command line
    const char* help; // the help line
    // Takes the value (empty for a flag); false with one line in the parse's error.
    bool (*take)(OptionParse& parse, const std::string& value);

    bool AppliesTo(const std::string& verb) const;
    // How messages name it: the short form where there is one ("-o"), else the long one.
    std::string Shown() const;
};
const OptionRow* OptionRowsBegin();
const OptionRow* OptionRowsEnd();

} // namespace zm
