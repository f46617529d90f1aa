// The editor's command line. The verbs and options are a public interface: they are documented
// in docs/host.md and kept as they are.
//
//   zelmar list
//   zelmar describe COMMAND [IN.wav]
//   zelmar run COMMAND [IN.wav] -o OUT.wav [options]
//   zelmar info IN.wav                 format, length, loops, cues and chunks of a file
//   zelmar copy [IN.wav] -o OUT.wav    load and save without a command
//   zelmar help
//
// --interactive (run) shows the real preset dialog frame and message boxes instead of playing
// the script and printing the texts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zm {

enum class TimeFormat { Hms = 0, Samples = 1, Seconds = 2 };

struct Options {
    std::string verb;    // "list", "describe", "run", "info", "copy", "help"
    std::string command; // run, describe
    std::string input;   // empty: the built-in demo sound
    std::string output;  // -o
    std::string preview; // --preview
    bool hasPreset = false;
    std::string presetName;   // --preset NAME (empty when given by index)
    int32_t presetIndex = -1; // --preset N
    bool hasParams = false;
    std::string params;                                    // --params "v1 v2 ..."
    std::vector<std::pair<int32_t, std::string>> controls; // --control ID=VALUE
    bool hasSelect = false;
    int32_t selFirst = 0, selLast = 0; // --select FIRST:LAST, frames, inclusive
    bool hasChannel = false;
    int32_t channel = 2; // --channel: 0 left, 1 right, 2 both
    bool hasCursor = false;
    int32_t cursor = 0;                      // --cursor POS, a frame
    int32_t answer = 0;                      // --yes: IDYES, --no: IDNO, else 0 (the box's default)
    uint32_t blockSize = 0;                  // --block-size BYTES; 0: the kernel's default
    bool undoCheck = false;                  // --undo-check
    TimeFormat timeFormat = TimeFormat::Hms; // --time-format
    bool quiet = false;                      // -q
    bool interactive = false;                // --interactive: real dialog frame and message boxes
};

// Parses the arguments after the program name. False with one line in `error` for a bad
// command line (the caller prints it with the usage and exits with 1).
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

// The usage text.
const char* UsageText();

} // namespace zm
