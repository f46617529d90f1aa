// "ZmFader" (vertical, the maximum at the top) and "ZmTrackbar" (horizontal, the minimum at the
// left): one slider with two orientations.
//
// The slider draws a sunken groove with tick marks and a raised thumb. The keyboard (arrows,
// Page Up/Down, Home/End), the mouse wheel and clicks beside the thumb (repeated while held)
// send line, page and end codes to the parent and leave the position to the dialog (see the
// step rule in controls.cpp). Dragging the thumb moves it at once and sends SB_THUMBTRACK while
// it moves, SB_THUMBPOSITION where it is let go, then SB_ENDSCROLL.
#include <windows.h>
#include <windowsx.h>

#include "controls_internal.h"

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
// Measure keeps half of this free at each end of the groove, so the thumb stays inside the client
// area at both the minimum and the maximum.
constexpr int kThumbLength = 8; // along the groove, in pixels

bool IsVertical(HWND window) {
    return KindOf(window) == ControlKind::Fader;
}

// Taken afresh by Measure wherever it is needed and never stored, so a resized window needs no
// update step.
struct Geometry {
    bool vertical;
    RECT client;
    int first, last; // thumb centre at the ends of the groove (pixels along it)
};

Geometry Measure(HWND window) {
    Geometry g;
    g.vertical = IsVertical(window);
    GetClientRect(window, &g.client);
    const int length = g.vertical ? g.client.bottom : g.client.right;
    g.first = kThumbLength / 2;
    g.last = length - kThumbLength / 2 - 1;
    // A window shorter than the thumb gets a travel of 0 instead of a negative one. PositionAt
    // tests for that before it divides.
    if (g.last < g.first) g.last = g.first;
    return g;
}

// Pixel of the thumb centre for a position, and the position for a pixel.
int PixelOf(const Geometry& g, const ControlState& st, int32_t pos) {
    // Widened before subtracting, because the distance between two 32-bit limits may not fit in 32
    // bits.
    const long long span = static_cast<long long>(st.max) - st.min;
    // An empty range would divide by zero; the thumb rests at the minimum's end, which is the
    // bottom of a fader and the left of a trackbar.
    if (span <= 0) return g.vertical ? g.last : g.first;
    // With a client length of 108 the ends are 4 and 103. Position 50 of 0..100 gives 50 * 99 /
    // 100 = 49, so pixel 54 on a fader and 53 on a trackbar.
    const long long along = (static_cast<long long>(pos) - st.min) * (g.last - g.first) / span;
    return g.vertical ? g.last - static_cast<int>(along) : g.first + static_cast<int>(along);
}

int32_t PositionAt(const Geometry& g, const ControlState& st, int pixel) {
    const int pixels = g.last - g.first;
    if (pixels <= 0) return st.min;
    const int along = g.vertical ? g.last - pixel : pixel - g.first;
    const long long span = static_cast<long long>(st.max) - st.min;
    // Adding half the divisor rounds instead of truncating: 50 pixels along a travel of 99 with a
    // span of 100 is 50.5, and (10000 + 99) / 198 gives 51. The mouse may be beyond the ends
    // during a drag, so the value can lie outside the range until the next line.
    const long long value = st.min + (static_cast<long long>(along) * span * 2 + pixels) /
                                         (2LL * pixels); // nearest position
    return ClampToRange(st, value);
}

// The thumb fills the whole width across the groove, so a press level with it counts as a hit even
// beside the groove.
RECT ThumbRect(const Geometry& g, const ControlState& st) {
    const int c = PixelOf(g, st, st.pos);
    RECT r = g.client;
    if (g.vertical) {
        r.top = c - kThumbLength / 2;
        r.bottom = r.top + kThumbLength;
    } else {
        r.left = c - kThumbLength / 2;
        r.right = r.left + kThumbLength;
    }
    return r;
}

// The parent's handler runs before this returns and may have moved the slider, so callers must not
// rely on a position read earlier. The high word carries only 16 bits: -5 goes out as 65531, which
// a cast to short turns back.
void Notify(HWND window, int code) {
    ControlState* st = ControlOf(window);
    HWND parent = GetParent(window);
    if (st == nullptr || parent == nullptr) return;
    SendMessageA(parent, IsVertical(window) ? WM_VSCROLL : WM_HSCROLL,
                 MAKEWPARAM(code, static_cast<WORD>(st->pos)), reinterpret_cast<LPARAM>(window));
}

void Paint(HWND window, HDC target) {
    ControlState* st = ControlOf(window);
    const Geometry g = Measure(window);
    const int w = g.client.right, h = g.client.bottom;
    HDC dc = CreateCompatibleDC(target);
    // Made compatible with the target, since a new memory DC holds a monochrome bitmap. If either
    // object can't be created, drawing goes straight to the target.
    HBITMAP bitmap = dc ? CreateCompatibleBitmap(target, w, h) : nullptr;
    HDC draw = bitmap ? dc : target;
    HGDIOBJ oldBitmap = bitmap ? SelectObject(dc, bitmap) : nullptr;

    FillRect(draw, &g.client, ParentBackground(window, draw));
    // Groove along the middle, ticks at every tenth of the range on one side.
    RECT groove = g.client;
    if (g.vertical) {
        const int mid = w / 2;
        groove = RECT{mid - 2, g.first, mid + 2, g.last + 1};
    } else {
        const int mid = h / 2;
        groove = RECT{g.first, mid - 2, g.last + 1, mid + 2};
    }
    DrawEdge(draw, &groove, EDGE_SUNKEN, BF_RECT);
    HPEN tickPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(draw, tickPen);
    for (int i = 0; i <= 10; ++i) {
        const int p = g.first + (g.last - g.first) * i / 10;
        if (g.vertical) {
            MoveToEx(draw, 0, p, nullptr);
            LineTo(draw, 3, p);
        } else {
            MoveToEx(draw, p, h - 1, nullptr);
            LineTo(draw, p, h - 3);
        }
    }
    // A pen must be out of the DC before it is deleted; the same holds for the bitmap below.
    SelectObject(draw, oldPen);
    DeleteObject(tickPen);

    RECT thumb = ThumbRect(g, *st);
    DrawEdge(draw, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
    if (!IsWindowEnabled(window)) {
        InflateRect(&thumb, -2, -2);
        FillRect(draw, &thumb, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    if (st->focused) {
        RECT focus = g.client;
        DrawFocusRect(draw, &focus);
    }
    if (bitmap) {
        BitBlt(target, 0, 0, w, h, dc, 0, 0, SRCCOPY);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
    }
    if (dc) DeleteDC(dc);
}

// Which way a click at `pixel` pages: toward the click.
int PageCodeAt(HWND window, int pixel) {
    ControlState* st = ControlOf(window);
    const Geometry g = Measure(window);
    const int c = PixelOf(g, *st, st->pos);
    if (g.vertical) return pixel < c ? SB_PAGEUP : SB_PAGEDOWN;
    return pixel < c ? SB_PAGELEFT : SB_PAGERIGHT;
}

// Answers -1 for keys the slider does not use. Callers test for less than 0 because SB_LINEUP and
// SB_LINELEFT are themselves 0.
int KeyCode(bool vertical, WPARAM key) {
    // Fader: up is louder. Trackbar: right and up are larger.
    switch (key) {
    case VK_UP:
    case VK_RIGHT:
        return vertical ? SB_LINEUP : SB_LINERIGHT;
    case VK_DOWN:
    case VK_LEFT:
        return vertical ? SB_LINEDOWN : SB_LINELEFT;
    case VK_PRIOR:
        return vertical ? SB_PAGEUP : SB_PAGERIGHT;
    case VK_NEXT:
        return vertical ? SB_PAGEDOWN : SB_PAGELEFT;
    case VK_HOME:
        return vertical ? SB_TOP : SB_LEFT;
    case VK_END:
        return vertical ? SB_BOTTOM : SB_RIGHT;
    default:
        return -1;
    }
}

void DragTo(HWND window, int32_t position, bool notify) {
    ControlState* st = ControlOf(window);
    const int32_t p = ClampToRange(*st, position);
    // Mouse moves within one position neither repaint nor notify.
    if (p == st->pos) return;
    st->pos = p;
    Repaint(window, FALSE);
    if (notify) Notify(window, SB_THUMBTRACK);
}

LRESULT CALLBACK SliderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result;
    if (HandleCommonMessage(window, message, wParam, lParam, &result)) return result;
    ControlState* st = ControlOf(window);
    if (st == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    const bool vertical = IsVertical(window);
    switch (message) {
    case WM_GETDLGCODE:
        // Without this the dialog manager would use the arrow keys to move the focus between
        // controls.
        return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintControl(window, Paint);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        st->focused = message == WM_SETFOCUS;
        Repaint(window, FALSE);
        return 0;
    case WM_KEYDOWN: {
        const int code = KeyCode(vertical, wParam);
        if (code < 0) break;
        Notify(window, code);
        return 0;
    }
    case WM_KEYUP:
        // The same filter as for the press, so only keys that can scroll end with SB_ENDSCROLL.
        if (KeyCode(vertical, wParam) < 0) break;
        Notify(window, SB_ENDSCROLL);
        return 0;
    case WM_MOUSEWHEEL: {
        // Only the sign counts: one message is one line step, however large its delta. A wheel has
        // no release, so the end code follows at once.
        const bool up = GET_WHEEL_DELTA_WPARAM(wParam) > 0;
        Notify(window,
               vertical ? (up ? SB_LINEUP : SB_LINEDOWN) : (up ? SB_LINERIGHT : SB_LINELEFT));
        Notify(window, SB_ENDSCROLL);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        if (GetFocus() != window) SetFocus(window);
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const Geometry g = Measure(window);
        const RECT thumb = ThumbRect(g, *st);
        const int pixel = vertical ? pt.y : pt.x;
        // Capture brings the release here even when the button goes up outside the window.
        SetCapture(window);
        if (PtInRect(&thumb, pt)) {
            st->dragging = true;
            // Keeps the thumb from jumping to the mouse: grabbed at 57 with its centre at 54, grab
            // is 3, and a move to 67 puts the centre near 64.
            st->grab = pixel - PixelOf(g, *st, st->pos);
        } else {
            st->repeatCode = PageCodeAt(window, pixel);
            Notify(window, st->repeatCode);
            SetTimer(window, kRepeatTimer, 400, nullptr);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st->dragging) {
            const Geometry g = Measure(window);
            const int pixel = vertical ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
            DragTo(window, PositionAt(g, *st, pixel - st->grab), true);
        }
        return 0;
    case WM_TIMER:
        // A tick still queued after the release finds repeatCode at -1 and does nothing.
        if (wParam == kRepeatTimer && st->repeatCode >= 0) {
            POINT pt;
            GetCursorPos(&pt);
            ScreenToClient(window, &pt);
            // Keep paging only while the thumb has not reached the mouse.
            if (PageCodeAt(window, vertical ? pt.y : pt.x) == st->repeatCode)
                Notify(window, st->repeatCode);
            // Setting the same id replaces the first 400 ms delay with 80 ms. It is set even when
            // no page was sent, so paging resumes if the held mouse moves further on.
            SetTimer(window, kRepeatTimer, 80, nullptr);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (st->dragging) {
            // Cleared before notifying, because ReleaseCapture below, or a parent that takes the
            // capture, brings WM_CAPTURECHANGED back here; the second pass must not send the end
            // codes again.
            st->dragging = false;
            Notify(window, SB_THUMBPOSITION);
            Notify(window, SB_ENDSCROLL);
        } else if (st->repeatCode >= 0) {
            st->repeatCode = -1;
            KillTimer(window, kRepeatTimer);
            Notify(window, SB_ENDSCROLL);
        }
        if (message == WM_LBUTTONUP && GetCapture() == window) ReleaseCapture();
        return 0;
    case WM_DESTROY:
        KillTimer(window, kRepeatTimer);
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// Both classes share one window procedure, which tells them apart through KindOf.
bool RegisterSliderClasses(HINSTANCE instance) {
    return RegisterControlClass(instance, kFaderClass, SliderProc) &&
           RegisterControlClass(instance, kTrackbarClass, SliderProc);
}

// Plays a complete drag for a caller without a mouse. Unlike DragTo it notifies even when the
// position is unchanged, and each code carries the position as the parent left it after the one
// before.
void SliderDragTo(HWND slider, int32_t position) {
    ControlState* st = ControlOf(slider);
    if (st == nullptr) return;
    const int32_t p = ClampToRange(*st, position);
    st->pos = p;
    Repaint(slider, FALSE);
    Notify(slider, SB_THUMBTRACK);
    Notify(slider, SB_THUMBPOSITION);
    Notify(slider, SB_ENDSCROLL);
}
