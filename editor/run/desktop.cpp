// The desktop of a run: see desktop.h for why each kind of run has its own.
#include "run/desktop.h"

#include <windows.h>

#include <string>
#include <vector>

namespace zm {

namespace {

const wchar_t kRelaunched[] = L"ZELMAR_DESKTOP_RELAUNCHED";
HANDLE g_copy; // the copy of this process that runs the command on its desktop

// Ctrl+C, Ctrl+Break or a stop of this process: the copy gets it too when it comes from the
// terminal and then ends by itself, cleaning up; when it came to this process alone, the copy is
// given a moment and then ended, so this process never waits for ever.
BOOL WINAPI OnStop(DWORD) {
    if (g_copy && WaitForSingleObject(g_copy, 3000) == WAIT_TIMEOUT) TerminateProcess(g_copy, 130);
    return TRUE;
}

std::string Narrow(const std::wstring& s) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Env(const wchar_t* name) {
    wchar_t value[1024];
    const DWORD n = GetEnvironmentVariableW(name, value, 1024);
    return n == 0 || n >= 1024 ? std::wstring() : std::wstring(value, n);
}

std::wstring CurrentDesktop() {
    wchar_t name[256] = L"";
    DWORD needed = 0;
    HDESK desktop = GetThreadDesktop(GetCurrentThreadId());
    if (!desktop || !GetUserObjectInformationW(desktop, UOI_NAME, name, sizeof name, &needed))
        return L"";
    return name;
}

// Whether this process can make a window (a window made and destroyed at once).
bool CanMakeWindows() {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (probe) DestroyWindow(probe);
    return probe != nullptr;
}

// A copy of a standard handle that a started program inherits (the handles Wine makes for a
// program's Unix files are not inheritable themselves).
HANDLE Inheritable(DWORD which) {
    HANDLE own = GetStdHandle(which), copy = nullptr;
    if (own == nullptr || own == INVALID_HANDLE_VALUE) return own;
    if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return own;
    return copy;
}

// Runs this program again, with the same command line and standard handles, on `desktop`, with
// DISPLAY set to `display` (removed when empty); false when it could not be started.
bool RunAgainOn(const std::wstring& desktop, const std::wstring& display, int* exitStatus) {
    wchar_t path[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, path, MAX_PATH)) return false;
    SetEnvironmentVariableW(L"DISPLAY", display.empty() ? nullptr : display.c_str());
    SetEnvironmentVariableW(kRelaunched, L"1");
    std::wstring desktopName = desktop;
    std::vector<wchar_t> commandLine(GetCommandLineW(),
                                     GetCommandLineW() + wcslen(GetCommandLineW()) + 1);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.lpDesktop = desktopName.data();
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = Inheritable(STD_INPUT_HANDLE);
    si.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
    si.hStdError = Inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(path, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi))
        return false;
    g_copy = pi.hProcess;
    SetConsoleCtrlHandler(OnStop, TRUE);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    *exitStatus = static_cast<int>(code);
    return true;
}

} // namespace

std::string DisplayName() {
    std::wstring display = Env(L"DISPLAY");
    if (display.empty()) display = Env(L"ZELMAR_DISPLAY");
    return Narrow(display);
}

bool OnRealDisplay() {
    return GetModuleHandleW(L"winex11.drv") != nullptr;
}

bool EnterDesktop(bool showsWindows, int* exitStatus, std::string* error) {
    std::wstring display = Env(L"DISPLAY");
    if (display.empty()) display = Env(L"ZELMAR_DISPLAY");
    const bool again = !Env(kRelaunched).empty();
    SetEnvironmentVariableW(kRelaunched, nullptr); // not for the programs this one starts
    if (showsWindows) {
        if (display.empty()) {
            *error = "DISPLAY is not set";
            *exitStatus = 1;
            return false;
        }
        // Desktop names cannot hold a backslash.
        std::wstring name = L"Zelmar display " + display;
        for (wchar_t& c : name)
            if (c == L'\\') c = L'/';
        if (CurrentDesktop() != name && !again && RunAgainOn(name, display, exitStatus))
            return false;
        if (!CanMakeWindows() || !OnRealDisplay()) {
            *error = "cannot open the display " + Narrow(display) +
                     " (is an X server running there, and may this user draw on it?)";
            *exitStatus = 1;
            return false;
        }
        return true;
    }
    // A default desktop whose driver was chosen by a program started with a display that this
    // run cannot open gives no windows at all (Wine's error 1400): the run moves to a desktop
    // of its own, without DISPLAY, where only the null driver loads.
    if (again || CanMakeWindows()) return true;
    const std::wstring headless = L"Zelmar headless";
    return CurrentDesktop() == headless || !RunAgainOn(headless, L"", exitStatus);
}

} // namespace zm
