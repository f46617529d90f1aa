// The desktop keeper: see desktop_keeper.h.
#include "run/desktop_keeper.h"

#include <windows.h>

#include <tlhelp32.h>
#include <wctype.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zm {

namespace {

constexpr DWORD kPollMs = 1000;
// Set by each run as it ends (TellDesktopKeeper); its being there tells a keeper that another
// one runs.
const wchar_t kRanEvent[] = L"ZelmarDesktopKeeper";

bool ParseNumber(const std::string& text, unsigned long* value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::strtoul(text.c_str(), nullptr, 10);
    return true;
}

// Whether any process of the server other than this one and Wine's own runs now.
bool OthersRun() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return true; // cannot tell: assume busy
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool others = false;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !others;
         more = Process32NextW(snapshot, &entry))
        others = entry.th32ProcessID != self && entry.th32ProcessID != 0 &&
                 !IsWineServiceImage(entry.szExeFile);
    CloseHandle(snapshot);
    return others;
}

LRESULT CALLBACK KeeperProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    // A session ending (wineboot --shutdown, the server stopping) ends the keeper with it.
    if (message == WM_QUERYENDSESSION) return TRUE;
    if (message == WM_ENDSESSION && w) PostQuitMessage(0);
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

// The keeper: a hidden window on the default desktop (which has the desktop's process started
// for it if none runs), the launcher told, then a look at the process list every second and a
// new wait after each run's word.
int Keep(unsigned long idleSeconds, HANDLE ready) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = KeeperProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZelmarDesktopKeeper";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    // One keeper per server: two zfx calls that found no keeper at once start two, and each
    // would count the other as a program that runs. The later one leaves the desktop to the
    // first, which holds it already.
    SetLastError(0);
    HANDLE ran = window ? CreateEventW(nullptr, FALSE, FALSE, kRanEvent) : nullptr;
    const bool another = !ran || GetLastError() == ERROR_ALREADY_EXISTS;
    if (ready) {
        if (window) SetEvent(ready);
        CloseHandle(ready);
    }
    if (!window) return 1;
    if (another) {
        DestroyWindow(window);
        if (ran) CloseHandle(ran);
        return 0;
    }
    ULONGLONG lastBusy = GetTickCount64(), lastLook = lastBusy;
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjects(1, &ran, FALSE, kPollMs, QS_ALLINPUT);
        const ULONGLONG now = GetTickCount64();
        if (woke == WAIT_OBJECT_0) lastBusy = now;
        if (woke == WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    DestroyWindow(window);
                    CloseHandle(ran);
                    return 0;
                }
                DispatchMessageW(&msg);
            }
        }
        if (now - lastLook < kPollMs) continue;
        lastLook = now;
        if (OthersRun())
            lastBusy = now;
        else if (now - lastBusy >= idleSeconds * 1000ULL)
            break;
    }
    DestroyWindow(window);
    CloseHandle(ran);
    return 0;
}

// The launcher: starts the keeper and waits until it holds the desktop (or has failed).
int Launch(unsigned long idleSeconds) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE ready = CreateEventW(&inherit, TRUE, FALSE, nullptr);
    wchar_t exe[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    if (!ready || n == 0 || n >= MAX_PATH) return 1;
    wchar_t line[MAX_PATH + 64];
    std::swprintf(line, sizeof line / sizeof line[0], L"\"%ls\" %hs %lu %lu", exe, kKeepDesktopVerb,
                  idleSeconds, static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(ready)));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The keeper's Unix standard handles are this process's (zfx gives /dev/null); without a
    // console it gets no console host either.
    if (!CreateProcessW(exe, line, nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &si,
                        &pi)) {
        CloseHandle(ready);
        return 1;
    }
    HANDLE both[2] = {ready, pi.hProcess};
    const DWORD woke = WaitForMultipleObjects(2, both, FALSE, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(ready);
    return woke == WAIT_OBJECT_0 ? 0 : 1;
}

} // namespace

bool IsWineServiceImage(const std::wstring& image) {
    static const wchar_t* const kServices[] = {L"services.exe", L"winedevice.exe", L"plugplay.exe",
                                               L"svchost.exe",  L"rpcss.exe",      L"explorer.exe",
                                               L"conhost.exe",  L"tabtip.exe"};
    std::wstring lower = image;
    const size_t slash = lower.find_last_of(L"\\/");
    if (slash != std::wstring::npos) lower.erase(0, slash + 1);
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(towlower(c));
    for (const wchar_t* s : kServices)
        if (lower == s) return true;
    return false;
}

void TellDesktopKeeper() {
    HANDLE ran = OpenEventW(EVENT_MODIFY_STATE, FALSE, kRanEvent);
    if (!ran) return;
    SetEvent(ran);
    CloseHandle(ran);
}

int KeepDesktopVerb(const std::vector<std::string>& args) {
    unsigned long seconds = 0, handle = 0;
    if (args.empty() || !ParseNumber(args[0], &seconds)) return 1;
    if (args.size() == 1) return Launch(seconds);
    if (args.size() != 2 || !ParseNumber(args[1], &handle)) return 1;
    return Keep(seconds, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(handle)));
}

} // namespace zm
