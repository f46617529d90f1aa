// The editor's verbs. ZelmarMain takes the arguments after the program name (UTF-8) and returns
// the exit status: 0 success, 1 a bad command line, 2 a bad input file or a command that failed
// or was cancelled.
#pragma once

#include <string>
#include <vector>

namespace zm {

enum ExitStatus { kExitOk = 0, kExitUsage = 1, kExitFailed = 2 };

int ZelmarMain(const std::vector<std::string>& args);

// A fault anywhere in the process (the plug-in's or a host library's included) ends it with one
// line on standard error and exit status 2, after removing a half-written output; no crash
// dialog is shown.
void InstallCrashGuard();

// What a command procedure's result means, in words.
std::string ResultMeaning(int result);

} // namespace zm
