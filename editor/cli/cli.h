// The command line face of the editor. ZelmarMain takes the arguments after the program name
// (UTF-8) and returns the exit status: 0 success, 1 a bad command line, 2 a bad input file or a
// command that failed or was cancelled.
#pragma once

#include <string>
#include <vector>

#include "run/job.h"

namespace zm {

// The window's face, which `edit` is handed to once its command line is parsed: it opens the
// window on `input` ("" for the demo sound) and returns the exit status.
using WindowVerb = int (*)(const std::string& input);

int ZelmarMain(const std::vector<std::string>& args, WindowVerb edit = nullptr);

} // namespace zm
