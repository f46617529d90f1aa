// The name the program goes by in what it prints. A launcher that runs the editor (./zfx) puts
// the name the user called it by in ZELMAR_PROGRAM: the hints name it as typed, so that they
// can be typed again ("try './zfx help run'"), and every message begins with its last part
// ("zfx: "), as a shell tool's messages begin with the tool's name.
#pragma once

#include <string>

namespace zm {

// "zelmar", or the name the launcher gave (e.g. "./zfx").
std::string ProgramName();

// "zelmar: " or "zfx: ": what begins every line the program prints on standard error.
const char* MessagePrefix();

} // namespace zm
