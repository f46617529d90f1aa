// zelmar.exe: the reference host. The arguments arrive as wide strings and are handed on as UTF-8.
#include <windows.h>

#include <string>
#include <vector>

#include "app.h"
#include "wav.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(zm::Narrow(argv[i]));
    return zm::ZelmarMain(args);
}
