// What the command line says about itself: the usage, the help of each verb and command, the
// version, and the hint that follows a bad command line. Every text names the program as the
// user called it: the launcher that runs the editor puts that name in ZELMAR_PROGRAM.
#pragma once

#include <string>
#include <vector>

#include "run/program_name.h"

namespace zm {

// The verb a bad command line is about, named in the hint ("try 'zfx help run'"); empty: the
// general help.
void SetHelpTopic(const std::string& verb);
// The hint line, without the line end.
std::string HelpHint();

// The verbs, one row each (help.cpp holds the table): what the parser needs to know of a verb
// and what `help` says of it. The launcher's verbs (install, test, ...) are done by zfx itself;
// the editor only shows their help.
struct VerbRow {
    const char* name;
    const char* synopsis; // after the program's name in the usage; '\n' between its lines
    const char* text;     // what it does
    const char* exits;    // the exit statuses it gives: the help's last line
    int words;            // the most words (files; help: a verb) after the options; -1: any
    bool needsWord;       // at least one word (info)
    bool takesCommand;    // a command name first (run, describe)
    bool launcher;        // a verb of the zfx launcher
};
// The verb of that name, or null.
const VerbRow* FindVerb(const std::string& name);
// The names a user can give: the editor's verbs and those the launcher says it has
// (ZELMAR_LAUNCHER_VERBS, blank-separated).
std::vector<std::string> VerbNames();

// The usage: every verb the user can give, with its synopsis.
std::string UsageText();
// The help of one verb, or an empty string when `verb` is not one.
std::string VerbHelp(const std::string& verb);
// "zelmar 1.0 ..." without the line end.
std::string VersionLine();

struct HostOperation;
// What one of the editor's own operations does and takes (help and describe); kExitOk.
int PrintHostOperation(const HostOperation& op);

} // namespace zm
