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
// How long more a run that is ending by itself may take (see WindDown).
constexpr DWORD kWindDownMs = 30000;

volatile LONG g_interrupted = 0;

// Gives the work the grace period to stop, then ends the process after the clean-up, unless the
// outputs were put in place meanwhile.
DWORD WINAPI EndAfterGrace(void*) {
    Sleep(kGraceMs);
    for (DWORD waited = 0; Committing() || (WindingDown() && waited < kWindDownMs); waited += 10)
        Sleep(10);
    if (Committed()) return 0; // the outputs are in place: the run ends as it would have
    DeletePendingTemporaryFile();
    std::fprintf(stderr, "%s%s\n", MessagePrefix(), kStoppedText);
    std::fflush(stderr);
    ExitProcess(kExitInterrupted); // the kernel closes its documents on the way out
    return 0;
}

// Runs on a thread of Wine's that holds the console's lock while the handlers are asked, so it
// only asks for the stop and returns: a handler that waited there kept every later interrupt,
// and the program's own console calls, waiting behind it.
BOOL WINAPI OnInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (InterlockedExchange(&g_interrupted, 1) != 0) return TRUE; // being handled already
    RequestStop();
    ZuCancelProgress();
    if (HANDLE grace = CreateThread(nullptr, 0, EndAfterGrace, nullptr, 0, nullptr))
        CloseHandle(grace);
    return TRUE;
}

// Tells the launcher that the handler is in place: ZELMAR_READY_FILE names a Unix path, made
// here as a file that goes when this process ends (its handle is kept open to the end). ./zfx
// sends its SIGINT only then: one sent while Wine starts is lost, and in Wine's first
// milliseconds it now and then broke Wine's own heap (the process spun, printing for ever).
void SayHandlerReady() {
    char unixPath[1024];
    const DWORD n = GetEnvironmentVariableA("ZELMAR_READY_FILE", unixPath, sizeof unixPath);
    if (n == 0 || n >= sizeof unixPath) return;
    SetEnvironmentVariableA("ZELMAR_READY_FILE", nullptr); // not the programs this one starts
    using DosName = WCHAR*(CDECL*)(const char*);
    const auto dosName = reinterpret_cast<DosName>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name"));
    WCHAR* path = dosName ? dosName(unixPath) : nullptr;
    if (!path) return;
    CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    HeapFree(GetProcessHeap(), 0, path);
}

// Until a program has a handler of its own, Wine answers Ctrl+C (SIGINT) with its default one,
// which ends the process with status 0: an interrupt in the first tenth of a second of a run
// was a success with nothing written. So the handler is installed as the process starts, by
// a TLS callback of the program, which runs while the libraries are still being started (a
// Ctrl+C thread begun then waits for that) and before the C runtime.
void NTAPI InstallAtProcessStart(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_PROCESS_ATTACH) return;
    SetConsoleCtrlHandler(OnInterrupt, TRUE);
    SayHandlerReady();
}

} // namespace

// The TLS callbacks of the program stand between the runtime's .CRT$XLA and .CRT$XLZ.
extern "C" __attribute__((section(".CRT$XLB"), used))
const PIMAGE_TLS_CALLBACK zm_interrupt_at_start = InstallAtProcessStart;

void InstallInterruptHandler() {
    MessagePrefix(); // made now, not first on the interrupt's thread
    // The interface library installs a handler of its own (Ctrl+C cancels the progress record
    // of a command) on its first use. Handlers are asked newest first, so that one is installed
    // now and this one after it: the stop reaches the run, and the progress record through
    // ZuCancelProgress. (The one installed at the start stays below them both.)
    ProgressRecord scratch{};
    ProgressPrepare(nullptr, &scratch, 0, 0, 0);
    ProgressUnprepare(&scratch);
    SetConsoleCtrlHandler(OnInterrupt, TRUE);
}

} // namespace zm
