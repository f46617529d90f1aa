// The editor's main window: the frame (title, menu bar, status bar), the message loop, and the
// small helpers every part of the window uses. The window procedure is a thin switch; the work
// of each message is in a function of its own, the menu commands in commands.cpp.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "document/wav.h"
#include "run/desktop.h"
#include "run/job.h"
#include "run/program_name.h"
#include "window/editor_window.h"
#include "window/lazy_imports.h"
#include "window/wave_lanes.h"
#include "window/window_ids.h"
#include "window/window_state.h"
#include "zelkrn32_ext.h"

namespace zm {

EditorState g_editor;

namespace {

const wchar_t kMainClass[] = L"ZelmarEditor";
const wchar_t kViewClass[] = L"ZelmarWaveView";

// Fits the children to the client area: the status bar first, then the wave view in what remains
// above it.
void Layout() {
    RECT r;
    GetClientRect(g_editor.main, &r);
    // The status bar docks itself to the bottom of its parent on WM_SIZE, so this must come before
    // its height is measured.
    SendMessageW(g_editor.status, WM_SIZE, 0, 0);
    RECT s;
    GetWindowRect(g_editor.status, &s);
    const int statusHeight = s.bottom - s.top;
    // In a window lower than the status bar the view gets height 0 instead of a negative one.
    MoveWindow(g_editor.wave, 0, 0, r.right, std::max(0L, r.bottom - statusHeight), TRUE);
    // Right edges in pixels, not widths: at 1000 pixels they are 220, 620, 720 and 880, and -1
    // runs the last part to the window's edge.
    const int parts[] = {r.right * 22 / 100, r.right * 62 / 100, r.right * 72 / 100,
                         r.right * 88 / 100, -1};
    SendMessageW(g_editor.status, SB_SETPARTS, 5, reinterpret_cast<LPARAM>(parts));
    UpdateStatus();
}

// Runs inside CreateWindowExW, before that call has returned a handle, so g_editor.main is set
// here first. False makes WM_CREATE answer -1, which destroys the window and gives RunEditorWindow
// a null handle.
bool OnCreate(HWND window) {
    g_editor.main = window;
    g_editor.wave = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_HSCROLL, 0, 0,
                                    100, 100, window, nullptr, g_editor.instance, nullptr);
    g_editor.status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                      window, nullptr, g_editor.instance, nullptr);
    if (!g_editor.wave || !g_editor.status) return false;
    lazy::DragAcceptFiles(window, TRUE);
    StartPlayer(g_editor.wave);
    // The menu named in the window class is already attached at this point.
    BuildEffectsMenu(GetMenu(window));
    return true;
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return OnCreate(window) ? 0 : -1;
    case WM_SIZE:
        Layout();
        return 0;
    // Hands the keyboard on to the wave view whenever the frame receives it.
    case WM_SETFOCUS:
        SetFocus(g_editor.wave);
        return 0;
    case WM_COMMAND:
        OnMenuCommand(LOWORD(wParam));
        return 0;
    case WM_INITMENUPOPUP:
        UpdateMenus();
        return 0;
    // Sent to the clipboard's owner: data promised earlier is now wanted, must be rendered before
    // the owner goes, or has been replaced.
    case WM_RENDERFORMAT:
    case WM_RENDERALLFORMATS:
    case WM_DESTROYCLIPBOARD:
        OnClipboardMessage(message, wParam);
        return 0;
    case WM_DROPFILES:
        OpenDroppedFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    // A cancelled question or a failed save keeps the window open, because DefWindowProcW, which
    // would destroy it, is not reached.
    case WM_CLOSE:
        if (AskSaveChanges()) DestroyWindow(window);
        return 0;
    // The child windows still exist during WM_DESTROY, so playback stops while the wave view given
    // to StartPlayer is there.
    case WM_DESTROY:
        StopPlayback();
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterClasses() {
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = g_editor.instance;
    wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszMenuName = MAKEINTRESOURCEW(IDM_MAIN_MENU);
    wc.lpszClassName = kMainClass;
    if (!RegisterClassExW(&wc)) return false;
    WNDCLASSEXW vc{sizeof vc};
    // Without this style a double click would reach ViewProc as two plain presses. No background
    // brush is set, so nothing erases the view before it paints.
    vc.style = CS_DBLCLKS;
    vc.lpfnWndProc = ViewProc;
    vc.hInstance = g_editor.instance;
    vc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_IBEAM));
    vc.lpszClassName = kViewClass;
    return RegisterClassExW(&vc) != 0;
}

std::string PartText(const char* label, const std::string& value) {
    return std::string(label) + value;
}

} // namespace

// An unknown id gives an empty string; text beyond 2047 characters is cut.
std::string LoadString(UINT id) {
    wchar_t buffer[2048];
    const int n = LoadStringW(g_editor.instance, id, buffer, 2048);
    return n > 0 ? Narrow(std::wstring(buffer, static_cast<size_t>(n))) : std::string();
}

// Null until the first ShowDocument. Fetch it again after a file is opened, since that replaces
// g_editor.sound.
SoundFile* Document() {
    return g_editor.sound ? g_editor.sound->sf : nullptr;
}

std::string FormatTime(int32_t frames) {
    SoundFile* sf = Document();
    char text[64] = "";
    ZmFormatStatusStringEx(sf, text, frames, static_cast<int>(g_editor.timeFormat), 0, 0);
    return text;
}

void UpdateTitle() {
    const std::string title =
        DocumentName() + (IsDirty() ? "*" : "") + " - " + LoadString(IDS_APP_NAME);
    SetWindowTextW(g_editor.main, Widen(title).c_str());
}

void UpdateStatus() {
    SoundFile* sf = Document();
    // Layout can call this before any document is open.
    if (!g_editor.status || !sf) return;
    std::string parts[5];
    parts[0] = PartText("Cursor ", FormatTime(g_editor.cursor));
    // selLast is inclusive and a selLast below selFirst means no selection, so frames 100 to 199
    // count as 199 - 100 + 1 = 100.
    if (g_editor.selLast >= g_editor.selFirst)
        parts[1] = PartText("Selection ",
                            FormatTime(g_editor.selFirst) + " - " + FormatTime(g_editor.selLast) +
                                " (" + FormatTime(g_editor.selLast - g_editor.selFirst + 1) + ")");
    else
        parts[1] = "No selection";
    const char* channels[] = {"Left", "Right", "Both"};
    parts[2] = sf->channels == 1 ? "Mono" : channels[std::clamp(g_editor.channel, 0, 2)];
    parts[3] = std::to_string(sf->samplesPerSec) + " Hz, " + std::to_string(sf->bitsPerSample) +
               "-bit, " + (sf->channels == 1 ? "mono" : "stereo");
    parts[4] = g_editor.statusNote;
    // SendMessageW returns only after the bar has copied the text, so the temporary wide string
    // lives long enough.
    for (int i = 0; i < 5; ++i)
        SendMessageW(g_editor.status, SB_SETTEXTW, i,
                     reinterpret_cast<LPARAM>(Widen(parts[i]).c_str()));
}

void Redraw() {
    if (g_editor.wave) InvalidateRect(g_editor.wave, nullptr, FALSE);
}

// Clips the range to the document. With 1000 frames, -5 to 1200 becomes 0 to 999, while 1200 to
// 1500 becomes 1200 to 999, which counts as empty. Anything but a stereo document forces channel
// 0.
void SetSelection(int32_t first, int32_t last, int32_t channel) {
    SoundFile* sf = Document();
    const int32_t length = sf ? sf->lengthSamples : 0;
    if (last >= length) last = length - 1;
    if (first < 0) first = 0;
    g_editor.selFirst = first;
    g_editor.selLast = last;
    g_editor.channel = sf && sf->channels == 2 ? channel : 0;
    Redraw();
    UpdateStatus();
}

void SetCursor(int32_t frame) {
    SoundFile* sf = Document();
    // The upper bound is the length itself, so the cursor can stand just behind the last frame.
    g_editor.cursor = std::clamp(frame, 0, sf ? sf->lengthSamples : 0);
    ScrollToShow(g_editor.cursor);
    Redraw();
    UpdateStatus();
}

int RunEditorWindow(const std::string& file) {
    g_editor.instance = GetModuleHandleW(nullptr);
    // Registers the status bar's class, which OnCreate needs.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
    lazy::InitCommonControlsEx(&icc);
    // Message boxes of the commands are real ones, owned by this window.
    ZkSetOption("interactive", 1);
    if (!RegisterClasses()) {
        std::fprintf(stderr, "%sthe window classes could not be registered\n", MessagePrefix());
        return kExitFailed;
    }
    // Must precede the first OpenFile: RememberFile rewrites the whole [recent] section from the
    // list in memory, so an unloaded list would erase the stored entries.
    LoadRecentFiles();
    LoadUndoLimit();
    g_editor.keys = LoadAcceleratorsW(g_editor.instance, MAKEINTRESOURCEW(IDA_MAIN_KEYS));
    HWND window = CreateWindowExW(WS_EX_ACCEPTFILES, kMainClass, L"Zelmar", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 900, 520, nullptr, nullptr,
                                  g_editor.instance, nullptr);
    if (!window) {
        std::fprintf(stderr, "%sthe window could not be created (error %lu)\n", MessagePrefix(),
                     GetLastError());
        return kExitFailed;
    }
    // The file named on the command line, or the demo sound; one that cannot be read is said so
    // in a message box, and the window starts with the demo sound instead.
    if (file.empty() || !OpenFile(file)) OpenFile("");
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);

    MSG msg;
    // Ends on WM_QUIT (0) and also on an error (-1).
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Shortcuts go to the main window although the wave view has the focus; a translated key
        // is not dispatched a second time.
        if (TranslateAcceleratorW(g_editor.main, g_editor.keys, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Frees the document here instead of during the destruction of globals; WM_DESTROY has already
    // stopped playback.
    g_editor.sound.reset();
    return kExitOk;
}

int EditVerb(const std::string& input) {
    // Before the first window: the run moves to the desktop that shows windows on the display.
    int status = kExitOk;
    std::string why;
    // On false the run ends with the status EnterDesktop set; an empty `why` means there is
    // nothing to print.
    if (!EnterDesktop(true, &status, &why)) {
        if (!why.empty())
            std::fprintf(stderr, "%sedit shows a window on a display: %s\n", MessagePrefix(),
                         why.c_str());
        return status;
    }
    // What killed runs left in the temp folder goes before this run makes its own files.
    SayStaleFilesFreed(RemoveStaleTempFiles());
    return RunEditorWindow(input);
}

} // namespace zm
