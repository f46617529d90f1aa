// The verbs of the command line and what they share. Every function prints its own errors
// (one line, "zelmar: " first) and returns the exit status.
#pragma once

#include <string>
#include <vector>

#include "cli/json.h"
#include "cli/options.h"
#include "document/document_io.h"
#include "run/plugin_table.h"

namespace zm {

int ListVerb(const Options& o);
int HelpVerb(const Options& o);
int InfoVerb(const Options& o);
int CopyVerb(const Options& o);
int DescribeVerb(const Options& o);
int RunVerb(const Options& o);
// cat: the files joined end to end into -o, as a chain of Insert File steps on the first.
int CatVerb(const Options& o);

// The line about the temporary files of killed runs that a run removed, when they held more
// than 1 MB (not with -q).
void ReportStaleFiles(const Options& o, const JobReport& report);
void ReportStaleFiles(bool quiet, const JobReport& report);

// One line on standard error, "zelmar: " first.
void Error(const char* format, ...);
// Each warning as one line "zelmar: warning: ..." on standard error.
void PrintWarnings(const std::vector<std::string>& warnings);
// A bad command line: the reason, then the hint to the verb's help; returns kExitUsage.
int UsageError(const std::string& text);

std::string Seconds(int32_t frames, int32_t rate);
std::string Frames(int32_t n);
std::string ChannelWord(int32_t channels);
void PrintLoopsAndCues(const WavLayout& layout);
// The same as the members "loops" and "cues" of a JSON object.
void AddLoopsAndCues(JsonWriter* out, const WavLayout& layout);

// The plug-in's command the user named, or an exit status other than 0.
// `notFound`, when given, leads the message for a name that finds no command.
int FindPluginCommand(const std::string& name, const CommandInfo** command,
                      const std::string& notFound = "");
// Checks the input (when one is given) and, unless `scanOnly`, makes the document.
int LoadSound(const Options& o, LoadedSound* sound, bool scanOnly = false);

} // namespace zm
