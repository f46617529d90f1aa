// "ZmStatic": a plain static whose owner usually replaces its window procedure and paints it
// (the loop graphic). On its own it fills the parent's static background and draws its text
// with its font; it keeps an FCM_ position like the other controls but shows none.
#include <windows.h>

#include "controls_internal.h"

namespace {

void Paint(HWND window, HDC dc) {
    ControlState* st = ControlOf(window);
    RECT r;
    GetClientRect(window, &r);
    FillRect(dc, &r, ParentBackground(window, dc));
    char text[256];
    const int n = GetWindowTextA(window, text, sizeof text);
    if (n <= 0) return;
    HGDIOBJ oldFont = st->font ? SelectObject(dc, st->font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    DrawTextA(dc, text, n, &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    if (oldFont) SelectObject(dc, oldFont);
}

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result;
    if (HandleCommonMessage(window, message, wParam, lParam, &result)) return result;
    if (ControlOf(window) == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        return PaintControl(window, Paint);
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(window, &r);
        HDC dc = reinterpret_cast<HDC>(wParam);
        FillRect(dc, &r, ParentBackground(window, dc));
        return 1;
    }
    case WM_SETTEXT: {
        const LRESULT done = DefWindowProcA(window, message, wParam, lParam);
        Repaint(window, TRUE);
        return done;
    }
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

bool RegisterStaticClass(HINSTANCE instance) {
    return RegisterControlClass(instance, kStaticClass, StaticProc);
}
