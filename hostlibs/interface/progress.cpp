// Progress display on the shared ProgressRecord.
//
// The plug-in owns three fields of the record (flags at 0, total at 324, position at 328); the
// 320 bytes between them hold this library's state (ProgressState below). A command brackets its
// work with ProgressPrepare / ProgressUnprepare; in between, each ProgressInitEx opens a display
// with a title and a total, the update calls move it, ProgressEnd closes it.
//
// Display: a one-line bar on standard error ("title [#####.....]  42 %  1,234/s") while standard
// error is a terminal, or always after ZuSetProgressDisplay(1); nothing after
// ZuSetProgressDisplay(0). Redraws are limited to a change of the percentage or a quarter second.
// A preview's display (ProgressPrepare with the dialog's window) shows in the status line of the
// preset frame as well, where Escape cancels it.
//
// Cancelling: while a record is prepared, Ctrl+C (or Ctrl+Break) on the console does what the
// Cancel button of a progress window does: the record is marked cancelled and every later update
// call answers 0 until the record is prepared again. The console handler runs on its own thread
// and only raises that mark. The fault plan's "cancel-at=N" makes the Nth update call after
// ProgressPrepare answer as if the user had cancelled just then; "hold-progress=N" makes the Nth
// one wait (at most a minute) until the record is cancelled, so a test can interrupt a command at
// work at a known point.
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "controls_internal.h"
#include "undo_progress.h"
#include "zelkrn32_ext.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace {

constexpr uint32_t kStateMagic = 0x47525050; // marks a record this library has prepared

// This library's part of the record, in the 320 host bytes.
struct ProgressState {
    uint32_t magic;
    int32_t mode; // ProgressPrepare's last argument
    HWND window;  // owner window of a preview, 0 for a command
    volatile LONG cancelled;
    int32_t open;     // 1 between ProgressInitEx and ProgressEnd
    int32_t updates;  // update calls since ProgressPrepare (for cancel-at)
    int32_t cancelAt; // 0: no planned cancel
    int32_t holdAt;   // 0: no planned hold
    DWORD startTick;  // when the current total started
    int32_t startPosition;
    DWORD drawTick;
    int32_t drawnPercent;
    int32_t drawn; // 1 when a bar line is on the screen
    char title[128];
};
static_assert(sizeof(ProgressState) <= sizeof(ProgressRecord::host));

ProgressState* StateOf(ProgressRecord* rec) {
    return reinterpret_cast<ProgressState*>(rec->host);
}

int g_displayMode = -1;                // -1: decide by the terminal
ProgressRecord* volatile g_ctrlTarget; // the record Ctrl+C cancels
bool g_handlerInstalled;

bool DisplayOn() {
    if (g_displayMode >= 0) return g_displayMode != 0;
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return false;
    DWORD consoleMode;
    return GetFileType(err) == FILE_TYPE_CHAR || GetConsoleMode(err, &consoleMode);
}

void WriteErr(const char* text) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD written;
    WriteFile(err, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

BOOL WINAPI ConsoleCtrl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    ProgressRecord* rec = g_ctrlTarget;
    if (rec == nullptr) return FALSE; // nothing running: the usual end of the program
    InterlockedExchange(&StateOf(rec)->cancelled, 1);
    return TRUE;
}

// A record used without ProgressPrepare (a host operation called on its own) is prepared on
// first use, as for a command.
ProgressState* Ensure(ProgressRecord* rec) {
    ProgressState* st = StateOf(rec);
    if (st->magic != kStateMagic) ProgressPrepare(nullptr, rec, 0, 0, 0);
    return st;
}

int Percent(const ProgressRecord* rec) {
    if (rec->total <= 0) return 0;
    long long p = static_cast<long long>(rec->position) * 100 / rec->total;
    return p < 0 ? 0 : (p > 100 ? 100 : static_cast<int>(p));
}

// A preview's progress also shows in the status line of the frame around the dialog.
HWND FrameStatus(const ProgressState* st) {
    if (st->window == nullptr || !IsWindow(st->window)) return nullptr;
    HWND top = GetAncestor(st->window, GA_ROOT);
    return top ? GetDlgItem(top, kFrameStatus) : nullptr;
}

void ShowStatus(ProgressRecord* rec, int percent) {
    ProgressState* st = StateOf(rec);
    HWND status = FrameStatus(st);
    if (status == nullptr) return;
    char text[200];
    snprintf(text, sizeof text, "%s: %d %% (Esc cancels)", st->title[0] ? st->title : "Preview",
             percent);
    SetWindowTextA(status, text);
    UpdateWindow(status);
}

// Draws the bar; `finalPercent` >= 0 draws that percentage (the end of a display) instead of
// the record's, which stays as the command left it.
void Draw(ProgressRecord* rec, bool force, int finalPercent = -1) {
    ProgressState* st = StateOf(rec);
    if (!st->open) return;
    const DWORD now = GetTickCount();
    const int percent = finalPercent >= 0 ? finalPercent : Percent(rec);
    if (!force && st->drawTick && percent == st->drawnPercent && now - st->drawTick < 250) return;
    st->drawTick = now ? now : 1;
    st->drawnPercent = percent;
    ShowStatus(rec, percent);
    if (!DisplayOn()) return;
    st->drawn = 1;

    char bar[21];
    const int filled = percent / 5;
    for (int i = 0; i < 20; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[20] = 0;
    char rate[40] = "";
    const DWORD elapsed = now - st->startTick;
    if (elapsed >= 200 && rec->position > st->startPosition) {
        const long long perSecond =
            static_cast<long long>(rec->position - st->startPosition) * 1000 / elapsed;
        snprintf(rate, sizeof rate, "  %lld/s", perSecond);
    }
    char line[256];
    snprintf(line, sizeof line, "\r%-24.24s [%s] %3d %%%s   ", st->title[0] ? st->title : "Working",
             bar, percent, rate);
    WriteErr(line);
}

void Finish(ProgressRecord* rec) {
    ProgressState* st = StateOf(rec);
    if (st->drawn && DisplayOn()) WriteErr("\n");
    st->drawn = 0;
    st->open = 0;
}

// One update call: counts it for the fault plan and answers 0 once the record is cancelled.
int Tick(ProgressRecord* rec) {
    ProgressState* st = Ensure(rec);
    ++st->updates;
    if (st->cancelAt > 0 && st->updates == st->cancelAt) InterlockedExchange(&st->cancelled, 1);
    if (st->holdAt > 0 && st->updates == st->holdAt) {
        WriteErr("zelmar: holding at hold-progress\n");
        for (int waited = 0; waited < 60000 && !st->cancelled; waited += 10)
            Sleep(10);
    }
    // Escape in the frame of a preview is its Cancel button.
    if (st->window && (GetAsyncKeyState(VK_ESCAPE) & 0x8000) &&
        GetForegroundWindow() == GetAncestor(st->window, GA_ROOT))
        InterlockedExchange(&st->cancelled, 1);
    if (st->cancelled) return 0;
    Draw(rec, false);
    return 1;
}

} // namespace

// Called before a command's work (window 0, mode 0) or a preview's (the dialog, mode 0x11 or
// 0x12). Clears any cancel mark, reads the fault plan, and lets Ctrl+C cancel this record.
ZU_API int WINAPI ProgressPrepare(HWND window, ProgressRecord* progress, int reserved1,
                                  int reserved2, int mode) {
    if (progress == nullptr) return 0;
    ProgressState* st = StateOf(progress);
    memset(st, 0, sizeof *st);
    st->magic = kStateMagic;
    st->window = window;
    st->mode = mode;
    int32_t at = 0;
    if (ZkFault("cancel-at", &at) && at > 0) st->cancelAt = at;
    if (ZkFault("hold-progress", &at) && at > 0) st->holdAt = at;
    progress->total = 0;
    progress->position = 0;
    g_ctrlTarget = progress;
    if (!g_handlerInstalled) g_handlerInstalled = SetConsoleCtrlHandler(ConsoleCtrl, TRUE) != 0;
    return 1;
}

// Opens a display of `total` steps at position 0; a null title keeps the previous one.
ZU_API int WINAPI ProgressInitEx(HWND window, ProgressRecord* progress, const char* title,
                                 int total) {
    if (progress == nullptr) return 0;
    ProgressState* st = Ensure(progress);
    if (st->open && st->drawn && title != nullptr) Finish(progress);
    if (title != nullptr) lstrcpynA(st->title, title, sizeof st->title);
    progress->total = total;
    progress->position = 0;
    st->open = 1;
    st->startTick = GetTickCount();
    st->startPosition = 0;
    Draw(progress, true);
    return st->cancelled ? 0 : 1;
}

// Moves the display to `position`. 0 when the user has cancelled.
ZU_API int WINAPI ProgressUpdateEx(ProgressRecord* progress, int reserved, int position, int one) {
    if (progress == nullptr) return 1;
    progress->position = position;
    return Tick(progress);
}

// After the caller wrote the record's fields itself: mode 1 restarts the display with the new
// total (and position), mode 2 shows the new position. 0 when the user has cancelled.
ZU_API int WINAPI ProgressUpdate(ProgressRecord* progress, int mode) {
    if (progress == nullptr) return 1;
    ProgressState* st = Ensure(progress);
    if (mode == 1) {
        st->open = 1;
        st->startTick = GetTickCount();
        st->startPosition = progress->position;
        Draw(progress, true);
        return st->cancelled ? 0 : 1;
    }
    return Tick(progress);
}

// Closes the current display (the bar line is ended); the record stays prepared.
ZU_API int WINAPI ProgressEnd(ProgressRecord* progress) {
    if (progress == nullptr) return 0;
    ProgressState* st = StateOf(progress);
    if (st->magic != kStateMagic) return 0;
    if (st->open && st->drawn) Draw(progress, true, st->cancelled ? Percent(progress) : 100);
    Finish(progress);
    return 1;
}

// Ends the command's use of the record: no display, no cancel by Ctrl+C.
ZU_API int WINAPI ProgressUnprepare(ProgressRecord* progress) {
    if (progress == nullptr) return 0;
    ProgressState* st = StateOf(progress);
    if (st->magic != kStateMagic) return 0;
    if (st->open) Finish(progress);
    if (HWND status = FrameStatus(st)) SetWindowTextA(status, "");
    if (g_ctrlTarget == progress) g_ctrlTarget = nullptr;
    memset(st, 0, sizeof *st);
    return 1;
}

// At library detach: the console handler must not outlive the code it points to.
void ProgressDetach() {
    if (g_handlerInstalled) SetConsoleCtrlHandler(ConsoleCtrl, FALSE);
    g_handlerInstalled = false;
    g_ctrlTarget = nullptr;
}

ZU_API void WINAPI ZuSetProgressDisplay(int32_t mode) {
    g_displayMode = mode < 0 ? -1 : mode;
}

ZU_API void WINAPI ZuCancelProgress(void) {
    ProgressRecord* rec = g_ctrlTarget;
    if (rec != nullptr) InterlockedExchange(&StateOf(rec)->cancelled, 1);
}

ZU_API int WINAPI ZuProgressCancelled(ProgressRecord* progress) {
    if (progress == nullptr) return 0;
    const ProgressState* st = StateOf(progress);
    return st->magic == kStateMagic && st->cancelled ? 1 : 0;
}
