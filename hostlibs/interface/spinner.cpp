// "ZmSpinner": up and down arrows beside a buddy edit.
//
// A press on an arrow (repeated while it is held) sends the parent WM_VSCROLL with SB_LINEUP or
// SB_LINEDOWN; the dialog computes the value with Spinner_DefScrollProc and shows it in the
// edit and with FCM_SETPOS. The spinner never sends SB_ENDSCROLL: with kBuddyTakeOver, a press
// after the user typed in the buddy (its text differs from what it showed at the last
// FCM_SETPOS) is sent as code 8 (up) or 9 (down) instead, so the dialog reads the typed text
// and steps from it. FCM_SETBUDDY's other flags let the edit's own keys and
// the wheel step the value (the edit is subclassed for that until either window goes away).
#include <windows.h>
#include <windowsx.h>

#include "controls_internal.h"
#include "zelusr32_ext.h"

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
const char kBuddyOwnerProp[] = "ZmSpinnerOwner";
const char kBuddyProcProp[] = "ZmSpinnerBuddyProc";

// The buddy's text is compared with what it showed when the dialog last set the value: a
// difference is text the user typed.
void Snapshot(ControlState* st) {
    st->shownText[0] = 0;
    if (st->buddy && IsWindow(st->buddy))
        GetWindowTextA(st->buddy, st->shownText, sizeof st->shownText);
}

bool BuddyTyped(const ControlState* st) {
    if (!IsWindow(st->buddy)) return false;
    char now[sizeof st->shownText];
    GetWindowTextA(st->buddy, now, sizeof now);
    return lstrcmpA(now, st->shownText) != 0;
}

// Sends one step up (direction > 0) or down to the parent; `page` for the large step.
void Step(HWND spinner, int direction, bool page) {
    ControlState* st = ControlOf(spinner);
    HWND parent = GetParent(spinner);
    if (st == nullptr || parent == nullptr) return;
    int code = page ? (direction > 0 ? SB_PAGEUP : SB_PAGEDOWN)
                    : (direction > 0 ? SB_LINEUP : SB_LINEDOWN);
    if (st->buddy && (st->buddyFlags & kBuddyTakeOver) && BuddyTyped(st))
        code = direction > 0 ? kSpinTakeOverUp : kSpinTakeOverDown;
    SendMessageA(parent, WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(st->pos)),
                 reinterpret_cast<LPARAM>(spinner));
    Snapshot(st);
}

void ReleaseBuddy(HWND buddy) {
    if (buddy == nullptr || !IsWindow(buddy)) return;
    auto old = reinterpret_cast<WNDPROC>(GetPropA(buddy, kBuddyProcProp));
    if (old) SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropA(buddy, kBuddyProcProp);
    RemovePropA(buddy, kBuddyOwnerProp);
}

LRESULT CALLBACK BuddyProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    auto old = reinterpret_cast<WNDPROC>(GetPropA(edit, kBuddyProcProp));
    auto spinner = static_cast<HWND>(GetPropA(edit, kBuddyOwnerProp));
    ControlState* st = ControlOf(spinner);
    if (old == nullptr) return DefWindowProcA(edit, message, wParam, lParam);
    if (st != nullptr) {
        const uint32_t flags = st->buddyFlags;
        if (message == WM_KEYDOWN) {
            if ((flags & kBuddyArrowKeys) && (wParam == VK_UP || wParam == VK_DOWN)) {
                Step(spinner, wParam == VK_UP ? 1 : -1, false);
                return 0;
            }
            if ((flags & kBuddyPageKeys) && (wParam == VK_PRIOR || wParam == VK_NEXT)) {
                Step(spinner, wParam == VK_PRIOR ? 1 : -1, true);
                return 0;
            }
        } else if (message == WM_MOUSEWHEEL && (flags & kBuddyWheel)) {
            Step(spinner, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 1 : -1, false);
            return 0;
        }
    }
    if (message == WM_NCDESTROY) {
        ReleaseBuddy(edit);
        if (st && st->buddy == edit) st->buddy = nullptr;
    }
    return CallWindowProcA(old, edit, message, wParam, lParam);
}

void SetBuddy(HWND spinner, ControlState* st, HWND buddy, uint32_t flags) {
    if (st->buddy && st->buddy != buddy) ReleaseBuddy(st->buddy);
    st->buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
    st->buddyFlags = flags;
    Snapshot(st);
    if (st->buddy == nullptr) return;
    if ((flags & (kBuddyArrowKeys | kBuddyPageKeys | kBuddyWheel)) &&
        GetPropA(st->buddy, kBuddyProcProp) == nullptr) {
        SetPropA(st->buddy, kBuddyOwnerProp, spinner);
        auto old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(st->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc)));
        SetPropA(st->buddy, kBuddyProcProp, reinterpret_cast<HANDLE>(old));
    }
}

int PartAt(HWND spinner, int y) {
    RECT r;
    GetClientRect(spinner, &r);
    return y < r.bottom / 2 ? 1 : -1;
}

void Paint(HWND spinner, HDC dc) {
    ControlState* st = ControlOf(spinner);
    RECT r;
    GetClientRect(spinner, &r);
    RECT up = r, down = r;
    up.bottom = r.bottom / 2;
    down.top = up.bottom;
    const UINT disabled = IsWindowEnabled(spinner) ? 0 : DFCS_INACTIVE;
    DrawFrameControl(dc, &up, DFC_SCROLL,
                     DFCS_SCROLLUP | disabled | (st->pressedPart > 0 ? DFCS_PUSHED : 0));
    DrawFrameControl(dc, &down, DFC_SCROLL,
                     DFCS_SCROLLDOWN | disabled | (st->pressedPart < 0 ? DFCS_PUSHED : 0));
}

LRESULT CALLBACK SpinnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) {
        if (ControlState* st = ControlOf(window)) ReleaseBuddy(st->buddy);
    }
    LRESULT result;
    if (message != FCM_SETBUDDY && message != FCM_SETPOS &&
        HandleCommonMessage(window, message, wParam, lParam, &result))
        return result;
    ControlState* st = ControlOf(window);
    if (st == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case FCM_SETBUDDY:
        SetBuddy(window, st, reinterpret_cast<HWND>(wParam), static_cast<uint32_t>(lParam));
        return 1;
    case FCM_SETPOS:
        Snapshot(st);
        return HandleCommonMessage(window, message, wParam, lParam, &result) ? result : 0;
    case WM_PAINT:
        return PaintControl(window, Paint);
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        if (!IsWindowEnabled(window)) return 0;
        SetCapture(window);
        st->pressedPart = PartAt(window, GET_Y_LPARAM(lParam));
        Repaint(window, FALSE);
        Step(window, st->pressedPart, false);
        SetTimer(window, kRepeatTimer, 400, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer && st->pressedPart != 0) {
            POINT pt;
            GetCursorPos(&pt);
            ScreenToClient(window, &pt);
            RECT r;
            GetClientRect(window, &r);
            if (PtInRect(&r, pt) && PartAt(window, pt.y) == st->pressedPart)
                Step(window, st->pressedPart, false);
            SetTimer(window, kRepeatTimer, 80, nullptr);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (st->pressedPart != 0) {
            st->pressedPart = 0;
            KillTimer(window, kRepeatTimer);
            Repaint(window, FALSE);
        }
        if (message == WM_LBUTTONUP && GetCapture() == window) ReleaseCapture();
        return 0;
    case WM_MOUSEWHEEL:
        Step(window, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 1 : -1, false);
        return 0;
    case WM_DESTROY:
        KillTimer(window, kRepeatTimer);
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

bool RegisterSpinnerClass(HINSTANCE instance) {
    return RegisterControlClass(instance, kSpinnerClass, SpinnerProc);
}

void SpinnerPress(HWND spinner, int direction) {
    if (ControlOf(spinner) != nullptr && direction != 0) Step(spinner, direction, false);
}
