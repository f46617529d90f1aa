// The custom controls' common part: module start-up (the four window classes are registered as
// global classes when the library is attached, so dialog templates of any module can name
// them), the FCM_ messages every control answers, the scroll step rule of the three
// *_DefScrollProc functions, and the interface colours and fonts.
//
// Step rule. A control sends its parent WM_VSCROLL (fader, spinner) or WM_HSCROLL (trackbar)
// with a scroll code and itself as lParam; it does not move for line and page codes: the
// dialog asks the scroll procedure for the new value and shows it with FCM_SETPOS. A drag moves
// the thumb at once (SB_THUMBTRACK, SB_THUMBPOSITION carry the control's own position).
//   line codes    value +/- small step
//   page codes    to the next multiple of the large step in that direction (large step 0: a
//                 tenth of the range for trackbars, the small step otherwise)
//   top / bottom  the end of the range (fader and spinner: SB_TOP is the maximum; trackbar:
//                 SB_LEFT is the minimum)
//   other codes   the value unchanged
// The result is clamped into the control's range.
#include <windows.h>

#include <new>

#include "controls_internal.h"
#include "zelusr32.h"
#include "zelusr32_ext.h"

const char kFaderClass[] = "ZmFader";
const char kSpinnerClass[] = "ZmSpinner";
const char kTrackbarClass[] = "ZmTrackbar";
const char kStaticClass[] = "ZmStatic";

namespace {

HINSTANCE g_instance;
HFONT g_fonts[3]; // interface fonts 100, 101, 102, made on first use

} // namespace

ControlKind KindOf(HWND window) {
    if (window == nullptr || !IsWindow(window)) return ControlKind::None;
    char name[32];
    if (!GetClassNameA(window, name, sizeof name)) return ControlKind::None;
    if (lstrcmpiA(name, kFaderClass) == 0) return ControlKind::Fader;
    if (lstrcmpiA(name, kSpinnerClass) == 0) return ControlKind::Spinner;
    if (lstrcmpiA(name, kTrackbarClass) == 0) return ControlKind::Trackbar;
    if (lstrcmpiA(name, kStaticClass) == 0) return ControlKind::Static;
    return ControlKind::None;
}

ControlState* ControlOf(HWND window) {
    if (KindOf(window) == ControlKind::None) return nullptr;
    return reinterpret_cast<ControlState*>(GetWindowLongPtrA(window, 0));
}

void Repaint(HWND window, BOOL erase) {
    if (IsWindowVisible(window)) InvalidateRect(window, nullptr, erase);
}

int32_t ClampToRange(const ControlState& st, long long value) {
    if (value < st.min) return st.min;
    if (value > st.max) return st.max;
    return static_cast<int32_t>(value);
}

HBRUSH ParentBackground(HWND window, HDC dc) {
    HWND parent = GetParent(window);
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORSTATIC,
                                                                  reinterpret_cast<WPARAM>(dc),
                                                                  reinterpret_cast<LPARAM>(window)))
                          : nullptr;
    return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

bool HandleCommonMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* st = reinterpret_cast<ControlState*>(GetWindowLongPtrA(window, 0));
    switch (message) {
    case WM_NCCREATE: {
        auto* fresh = new (std::nothrow) ControlState;
        if (fresh == nullptr) {
            *result = FALSE;
            return true;
        }
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(fresh));
        *result = DefWindowProcA(window, message, wParam, lParam);
        return true;
    }
    case WM_NCDESTROY:
        SetWindowLongPtrA(window, 0, 0);
        delete st;
        *result = DefWindowProcA(window, message, wParam, lParam);
        return true;
    }
    if (st == nullptr) return false;
    switch (message) {
    case FCM_GETPOS:
        *result = st->pos;
        return true;
    case FCM_GETMIN:
        *result = st->min;
        return true;
    case FCM_GETMAX:
        *result = st->max;
        return true;
    case FCM_GETBUDDY:
        *result = reinterpret_cast<LRESULT>(st->buddy);
        return true;
    case FCM_SETMIN:
        st->min = static_cast<int32_t>(lParam);
        if (st->max < st->min) st->max = st->min;
        st->pos = ClampToRange(*st, st->pos);
        Repaint(window, TRUE);
        *result = st->min;
        return true;
    case FCM_SETMAX:
        st->max = static_cast<int32_t>(lParam);
        if (st->min > st->max) st->min = st->max;
        st->pos = ClampToRange(*st, st->pos);
        Repaint(window, TRUE);
        *result = st->max;
        return true;
    case FCM_SETPOS:
        st->pos = ClampToRange(*st, static_cast<int32_t>(lParam));
        if (wParam) Repaint(window, TRUE);
        *result = st->pos;
        return true;
    case FCM_SETBUDDY:
        st->buddy = reinterpret_cast<HWND>(wParam);
        st->buddyFlags = static_cast<uint32_t>(lParam);
        *result = 1;
        return true;
    case WM_SETFONT:
        st->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) Repaint(window, TRUE);
        *result = 0;
        return true;
    case WM_GETFONT:
        *result = reinterpret_cast<LRESULT>(st->font);
        return true;
    case WM_ENABLE:
        Repaint(window, TRUE);
        *result = 0;
        return true;
    }
    return false;
}

LRESULT PaintControl(HWND window, void (*paint)(HWND, HDC)) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    paint(window, dc);
    EndPaint(window, &ps);
    return 0;
}

bool RegisterControlClass(HINSTANCE instance, const char* name, WNDPROC proc) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = name;
    return RegisterClassExA(&wc) != 0;
}

namespace {

long long FloorDiv(long long a, long long b) {
    long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The step rule above; `increasing` tells which way the line/page codes 0 and 2 go.
int StepValue(HWND control, int code, int smallStep, int largeStep, long long current,
              bool zeroLargeIsTenth, bool code0Increases) {
    ControlState* st = ControlOf(control);
    ControlState unbounded;
    unbounded.min = INT32_MIN;
    unbounded.max = INT32_MAX;
    const ControlState& range = st ? *st : unbounded;
    long long page = largeStep;
    if (page <= 0) {
        page = zeroLargeIsTenth && st ? (static_cast<long long>(st->max) - st->min + 9) / 10
                                      : smallStep;
        if (page <= 0) page = 1;
    }
    const long long sign = code0Increases ? 1 : -1;
    long long v = current;
    switch (code) {
    case SB_LINEUP:
        v = current + sign * smallStep;
        break;
    case SB_LINEDOWN:
        v = current - sign * smallStep;
        break;
    case SB_PAGEUP:
    case SB_PAGEDOWN: {
        const bool up = (code == SB_PAGEUP) == code0Increases;
        v = up ? (FloorDiv(current, page) + 1) * page : -(FloorDiv(-current, page) + 1) * page;
        break;
    }
    case SB_TOP:
        v = code0Increases ? range.max : range.min;
        break;
    case SB_BOTTOM:
        v = code0Increases ? range.min : range.max;
        break;
    default:
        break;
    }
    return ClampToRange(range, v);
}

int ControlPosition(HWND control, int fallback) {
    ControlState* st = ControlOf(control);
    return st ? st->pos : fallback;
}

} // namespace

// Called by a dialog procedure for WM_VSCROLL from a fader: the fader's new position.
ZU_API int WINAPI Fader_DefScrollProc(UINT message, WPARAM wParam, LPARAM lParam, int smallStep,
                                      int largeStep) {
    HWND control = reinterpret_cast<HWND>(lParam);
    const int code = LOWORD(wParam);
    const int current = ControlPosition(control, static_cast<short>(HIWORD(wParam)));
    return StepValue(control, code, smallStep, largeStep, current, false, true);
}

// Called for WM_VSCROLL from a spinner with the value the dialog holds: the new value. Codes 8
// and 9 (a step after the buddy's text was typed) step up and down like the line codes.
ZU_API int WINAPI Spinner_DefScrollProc(UINT message, WPARAM wParam, LPARAM lParam, int smallStep,
                                        int largeStep, int current) {
    HWND control = reinterpret_cast<HWND>(lParam);
    int code = LOWORD(wParam);
    if (code == kSpinTakeOverUp)
        code = SB_LINEUP;
    else if (code == kSpinTakeOverDown)
        code = SB_LINEDOWN;
    else if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK || code == SB_ENDSCROLL)
        code = -1;
    return StepValue(control, code, smallStep, largeStep, current, false, true);
}

// Called for WM_HSCROLL from a trackbar: the trackbar's new position (left is the minimum).
ZU_API int WINAPI Trackbar_DefScrollProc(UINT message, WPARAM wParam, LPARAM lParam, int smallStep,
                                         int largeStep) {
    HWND control = reinterpret_cast<HWND>(lParam);
    const int code = LOWORD(wParam);
    const int current = ControlPosition(control, static_cast<short>(HIWORD(wParam)));
    return StepValue(control, code, smallStep, largeStep, current, true, false);
}

// Interface colours follow the system's: index i is GetSysColor(i) (18, the button text, draws
// the hatches of graphics); an unknown index gives the window text colour.
ZU_API COLORREF WINAPI ZmGetUIColor(int index) {
    if (index < 0 || index > COLOR_MENUBAR) index = COLOR_WINDOWTEXT;
    return GetSysColor(index);
}

// Interface fonts: 100 the dialog font, 101 its bold form, 102 a small font for labels inside
// graphics. Any other number gives the default GUI font. The fonts live as long as the library.
ZU_API HFONT WINAPI ZmGetUIFont(int index) {
    if (index < 100 || index > 102) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HFONT& font = g_fonts[index - 100];
    if (font == nullptr) {
        HDC screen = GetDC(nullptr);
        const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen) ReleaseDC(nullptr, screen);
        const int points = index == 102 ? 7 : 8;
        font = CreateFontA(-MulDiv(points, dpi, 72), 0, 0, 0, index == 101 ? FW_BOLD : FW_NORMAL, 0,
                           0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                           index == 102 ? "Small Fonts" : "MS Sans Serif");
        if (font == nullptr) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    return font;
}

// The entry point the loader calls (declared for -Wmissing-declarations).
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        DisableThreadLibraryCalls(instance);
        if (!RegisterSliderClasses(instance) || !RegisterSpinnerClass(instance) ||
            !RegisterStaticClass(instance)) {
            UnregisterControlClasses(instance);
            return FALSE;
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        ProgressDetach();
        UnregisterControlClasses(instance);
        for (HFONT& font : g_fonts) {
            if (font) DeleteObject(font);
            font = nullptr;
        }
        g_instance = nullptr;
    }
    return TRUE;
}

void UnregisterControlClasses(HINSTANCE instance) {
    UnregisterClassA(kFaderClass, instance);
    UnregisterClassA(kSpinnerClass, instance);
    UnregisterClassA(kTrackbarClass, instance);
    UnregisterClassA(kStaticClass, instance);
}
