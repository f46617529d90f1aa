// Linked into every test program (not a part of the support library, whose unreferenced files
// the linker leaves out): before any test runs, the program is put on a desktop that can make
// windows, as the editor puts its runs (editor/run/desktop.h). A Wine server kept alive whose
// default desktop got the x11 driver from a program started with a display would otherwise
// refuse every window of a test run without one (error 1400).
#include <cstdlib>
#include <string>

#include "run/desktop.h"

namespace {

const bool g_onDesktop = [] {
    int status = 0;
    std::string why;
    if (!zm::EnterDesktop(false, &status, &why)) std::exit(status); // a copy ran the tests
    return true;
}();

} // namespace
