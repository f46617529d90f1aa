// The window face of the editor: `zelmar edit [IN.wav]`.
#pragma once

#include <string>
#include <vector>

namespace zm {

// Opens the main window on IN.wav (or the demo sound) and runs it until it is closed. Without a
// display (no DISPLAY in the environment) it says so in one line and returns 1 at once.
int EditVerb(const std::string& input);

} // namespace zm
