// zelmar.exe: the reference host. The arguments arrive as wide strings and are handed on as
// UTF-8 to the command line (cli/), which parses them and hands `edit` to the window (window/).
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "document/wav_file.h"
#include "run/desktop_keeper.h"
#include "run/interrupt.h"
#include "run/program_name.h"
#include "window/editor_window.h"

int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
    // Plain line ends: the output is read on Linux as often as on Windows.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY); // "-" reads a WAV from it
    zm::InstallCrashGuard();
    zm::InstallInterruptHandler();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(zm::Narrow(argv[i]));
    int status = 2;
    try {
        status = zm::ZelmarMain(args, zm::EditVerb);
    } catch (const std::bad_alloc&) {
        // No input may end a run outside the documented exits: what was being saved is gone
        // with the unwinding (each save deletes its temporary file), and the run failed.
        std::fprintf(stderr, "%sout of memory\n", zm::MessagePrefix());
        zm::DeletePendingTemporaryFile();
    }
    zm::TellDesktopKeeper();
    // Output that could not be written is a failure like any other (a full disk, a closed pipe):
    // said on standard error while that still works.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%scannot write to standard output: %s\n", zm::MessagePrefix(),
                     std::strerror(errno));
        if (status == 0) status = 2;
    }
    if ((std::fflush(stderr) != 0 || std::ferror(stderr)) && status == 0) status = 2;
    return status;
}
