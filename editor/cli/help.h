// What the command line says about itself: the usage, the help of each verb and command, the
// version, and the hint that follows a bad command line. Every text names the program as the
// user called it: the launcher that runs the editor puts that name in ZELMAR_PROGRAM.
#pragma once

#include <string>

namespace zm {

// "zelmar", or the name the launcher gave (e.g. "zfx").
std::string ProgramName();

// The verb a bad command line is about, named in the hint ("try 'zfx help run'"); empty: the
// general help.
void SetHelpTopic(const std::string& verb);
// The hint line, without the line end.
std::string HelpHint();

// The usage: every verb on one line each.
std::string UsageText();
// The help of one verb, or an empty string when `verb` is not one.
std::string VerbHelp(const std::string& verb);
// "zelmar 1.0 ..." without the line end.
std::string VersionLine();

} // namespace zm
