// The console handler of the editor (see interrupt.h).
#include "run/interrupt.h"

#include <windows.h>

#include <cstdio>

#include "document/stop.h"
#include "document/wav_file.h"
#include "run/program_name.h"
#include "undo_progress.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace zm {
namespace {

// How long the work may take to notice the stop before the handler ends the process.
constexpr DWORD kGraceMs = 800;

BOOL WINAPI OnInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (StopRequested()) return TRUE; // a second interrupt: the first one is being handled
    RequestStop();
    ZuCancelProgress();
    // This runs on a thread of its own; the main thread normally ends the process meanwhile.
    Sleep(kGraceMs);
    while (Committing())
        Sleep(10);
    if (Committed()) return TRUE; // the outputs are in place: the run ends as it would have
    DeletePendingTemporaryFile();
    std::fprintf(stderr, "%s%s\n", MessagePrefix(), kStoppedText);
    std::fflush(stderr);
    ExitProcess(kExitInterrupted); // the kernel closes its documents on the way out
    return TRUE;
}

} // namespace

void InstallInterruptHandler() {
    MessagePrefix(); // made now, not first on the interrupt's thread
    // The interface library installs a handler of its own (Ctrl+C cancels the progress record
    // of a command) on its first use. Handlers are asked newest first, so that one is installed
    // now and this one after it: the stop reaches the run, and the progress record through
    // ZuCancelProgress.
    ProgressRecord scratch{};
    ProgressPrepare(nullptr, &scratch, 0, 0, 0);
    ProgressUnprepare(&scratch);
    SetConsoleCtrlHandler(OnInterrupt, TRUE);
}

} // namespace zm
