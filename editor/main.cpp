// zelmar.exe: the reference host. The arguments arrive as wide strings and are handed on as
// UTF-8; the work is in app.cpp.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "document/wav_file.h"

int wmain(int argc, wchar_t** argv) {
    // Plain line ends: the output is read on Linux as often as on Windows.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY); // "-" reads a WAV from it
    zm::InstallCrashGuard();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(zm::Narrow(argv[i]));
    return zm::ZelmarMain(args);
}
