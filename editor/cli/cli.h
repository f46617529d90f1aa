// The command line face of the editor. ZelmarMain takes the arguments after the program name
// (UTF-8) and returns the exit status: 0 success, 1 a bad command line, 2 a bad input file or a
// command that failed or was cancelled.
#pragma once

#include <string>
#include <vector>

#include "run/job.h"

namespace zm {

int ZelmarMain(const std::vector<std::string>& args);

} // namespace zm
