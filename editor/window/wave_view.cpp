// The waveform view: a child window under the menu bar with the time ruler at its top, one lane
// per channel below it and the horizontal scroll bar. Painting goes into an off-screen bitmap
// first; the mouse sets the cursor and the selection, the wheel scrolls and zooms.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "document/wav.h"
#include "window/wave_lanes.h"
#include "window/wave_render.h"
#include "window/window_ids.h"
#include "window/window_state.h"
#include "zelkrn32_ext.h"
#include "zelusr32.h"

namespace zm {
namespace {

// Rows 0 to 21 of the client area belong to the ruler; the lanes' rectangle and the mouse test
// both take the split from this value.
constexpr int kRulerHeight = 22;
constexpr UINT_PTR kPlayTimer = 1;

RECT LanesRect() {
    RECT r;
    GetClientRect(g_editor.wave, &r);
    // The minimum keeps the top from passing the bottom: in a client 10 rows high the lanes get a
    // height of 0, not a negative one.
    r.top = std::min<LONG>(r.bottom, kRulerHeight);
    return r;
}

// A tick step for the ruler: the smallest "round" number of frames whose ticks stand at least
// `minPixels` apart.
double TickStep(double perPixel, int32_t rate, int minPixels) {
    // At 100 frames a pixel and 90 pixels, a step needs 9000 frames. At 44100 frames a second 0.2
    // s gives only 8820, so the step becomes 0.5 s, 22050 frames.
    const double wanted = perPixel * minPixels;
    if (g_editor.timeFormat == TimeFormat::Samples || rate <= 0) {
        // Tries 1, 2, 5, 10, 20, 50 and so on; growing decades end the loop. A wanted step of 9000
        // gives 10000.
        for (double decade = 1;; decade *= 10)
            for (double m : {1.0, 2.0, 5.0})
                if (m * decade >= wanted) return m * decade;
    }
    // Seconds in ascending order, which the search needs because it takes the first entry that is
    // wide enough.
    static const double seconds[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2,
                                     0.5,   1,     2,     5,    10,   15,   30,   60,
                                     120,   300,   600,   900,  1800, 3600, 7200, 18000};
    for (double s : seconds)
        if (s * rate >= wanted) return s * rate;
    // Past the table the step stays at ten hours, so ticks may then stand closer together than
    // minPixels.
    return 36000.0 * rate;
}

void PaintRuler(HDC dc, const RECT& client) {
    RECT ruler = client;
    ruler.bottom = kRulerHeight;
    FillRect(dc, &ruler, GetSysColorBrush(COLOR_BTNFACE));
    SoundFile* sf = Document();
    if (!sf) return;
    const ViewRange& v = g_editor.view;
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    const double step = TickStep(v.perPixel, sf->samplesPerSec, 90);
    // Starting at a multiple of the step keeps the ticks on round positions while the view
    // scrolls: a left edge at 12000 with a step of 5000 starts at 15000.
    for (double f = std::ceil(v.first / step) * step; f <= v.first + v.VisibleFrames(); f += step) {
        const int x = static_cast<int>(std::lround(v.XOf(f)));
        MoveToEx(dc, x, kRulerHeight - 8, nullptr);
        LineTo(dc, x, kRulerHeight);
        // A step can be fractional (0.001 s at 44100 is 44.1 frames), so the label uses the
        // position cut to a whole frame while the tick keeps the exact one.
        const std::wstring label = Widen(FormatTime(static_cast<int32_t>(f)));
        TextOutW(dc, x + 3, 2, label.c_str(), static_cast<int>(label.size()));
        for (int k = 1; k < 5; ++k) {
            const int xs = static_cast<int>(std::lround(v.XOf(f + step * k / 5)));
            MoveToEx(dc, xs, kRulerHeight - 4, nullptr);
            LineTo(dc, xs, kRulerHeight);
        }
    }
    MoveToEx(dc, 0, kRulerHeight - 1, nullptr);
    LineTo(dc, client.right, kRulerHeight - 1);
    // The pen has to leave the device context before it is deleted, as GDI does not delete a pen
    // that is still selected.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void OnPaint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    HDC mem = CreateCompatibleDC(dc);
    // The bitmap is made from the window's context because a new memory context holds a monochrome
    // bitmap and would yield another one. A side of 0 is raised to 1 for the same reason: GDI
    // answers an empty size with a monochrome bitmap.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(1, client.right),
                                            std::max<LONG>(1, client.bottom));
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    PaintRuler(mem, client);
    if (SoundFile* sf = Document()) {
        LaneState state;
        state.selFirst = g_editor.selFirst;
        state.selLast = g_editor.selLast;
        state.channel = g_editor.channel;
        state.cursor = g_editor.cursor;
        state.playFrame = CurrentPlayFrame();
        PaintLanes(mem, sf, g_editor.view, LanesRect(), state);
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(mem);
    EndPaint(window, &ps);
}

void UpdateScrollBar() {
    const ViewRange& v = g_editor.view;
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL};
    si.nMin = 0;
    // The range is in frames and includes both ends. With the page set, the thumb stops at nMax -
    // nPage + 1: 1000 frames with 200 visible scroll from 0 to 800. An empty sound gives 0, not
    // -1.
    si.nMax = std::max(0, v.length - 1);
    si.nPage = static_cast<UINT>(std::min<double>(v.VisibleFrames(), v.length));
    si.nPos = static_cast<int>(v.first);
    SetScrollInfo(g_editor.wave, SB_HORZ, &si, TRUE);
}

// Common end of every change to the view. Callers may leave `first` out of range, so the clamp has
// to come before the scroll bar and the repaint read it.
void ViewChanged() {
    ClampView(&g_editor.view);
    UpdateScrollBar();
    Redraw();
}

void OnScroll(WPARAM wParam) {
    ViewRange& v = g_editor.view;
    const double page = v.VisibleFrames();
    // The position inside wParam has only 16 bits; the track position fetched here has 32, which
    // sounds longer than 65535 frames need.
    SCROLLINFO si{sizeof si, SIF_TRACKPOS};
    GetScrollInfo(g_editor.wave, SB_HORZ, &si);
    switch (LOWORD(wParam)) {
    case SB_LINELEFT:
        v.first -= page / 10;
        break;
    case SB_LINERIGHT:
        v.first += page / 10;
        break;
    case SB_PAGELEFT:
        v.first -= page * 0.9;
        break;
    case SB_PAGERIGHT:
        v.first += page * 0.9;
        break;
    case SB_LEFT:
        v.first = 0;
        break;
    case SB_RIGHT:
        // Deliberately beyond the last full page; ViewChanged clamps it.
        v.first = v.length;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        v.first = si.nTrackPos;
        break;
    // The end-of-scroll notice arrives here too and changes nothing, so it causes no repaint.
    default:
        return;
    }
    ViewChanged();
}

int32_t FrameAtPoint(int x) {
    return g_editor.view.FrameAt(x);
}

int LaneAtPoint(int y) {
    const RECT r = LanesRect();
    SoundFile* sf = Document();
    return LaneAt(y, r.top, r.bottom - r.top, sf ? sf->channels : 1);
}

// The selection between the anchor and `frame` (frames from the smaller up to, not including,
// the larger: a drag from 100 to 200 selects 100 to 199).
void SelectTo(int32_t frame, int lane) {
    SoundFile* sf = Document();
    // The anchor stays fixed while the other end moves, so dragging back across it turns the
    // selection to its other side.
    const int32_t a = std::min(g_editor.anchor, frame), b = std::max(g_editor.anchor, frame);
    // A negative dragLane means no starting lane is held, and the current lane then counts as both
    // ends.
    const int32_t channel =
        ChannelOfDrag(g_editor.dragLane < 0 ? lane : g_editor.dragLane, lane, sf->channels);
    if (b > a)
        SetSelection(a, b - 1, channel);
    else
        SetSelection(0, -1, 2);
}

void OnButtonDown(int x, int y, bool shift) {
    // Arrow keys reach this window only while it has the focus, so even a click on the ruler takes
    // it.
    SetFocus(g_editor.wave);
    SoundFile* sf = Document();
    if (!sf || y < kRulerHeight) return;
    const int32_t frame = FrameAtPoint(x);
    const int lane = LaneAtPoint(y);
    if (shift) {
        // Extend from the far end of the selection, or from the cursor.
        const bool selected = g_editor.selLast >= g_editor.selFirst;
        // The anchor is the edge farther from the click. With 100 to 199 selected the middle is
        // 149: a click at 120 anchors at 200 and leaves 120 to 199, one at 180 anchors at 100 and
        // leaves 100 to 179.
        if (selected)
            g_editor.anchor = frame < (g_editor.selFirst + g_editor.selLast) / 2
                                  ? g_editor.selLast + 1
                                  : g_editor.selFirst;
        else
            g_editor.anchor = g_editor.cursor;
        // A selection in a single channel of a stereo sound stays in that channel, whichever lane
        // is clicked; otherwise the clicked lane is used.
        g_editor.dragLane = g_editor.channel == 2 || sf->channels == 1 ? -1 : g_editor.channel;
        SelectTo(frame, g_editor.dragLane < 0 ? lane : g_editor.dragLane);
        // A Shift click starts no drag and takes no capture, so the lane goes back to -1, the idle
        // value that OnMouseMove and OnButtonUp test.
        g_editor.dragLane = -1;
        return;
    }
    // The capture keeps moves and the button's release coming here when the pointer leaves the
    // window.
    SetCapture(g_editor.wave);
    g_editor.anchor = frame;
    g_editor.dragLane = lane;
    // Until the pointer reaches another frame the press counts as a click, which only places the
    // cursor.
    g_editor.dragMoved = false;
    SetSelection(0, -1, 2);
    SetCursor(frame);
}

// At the closest zooms (where the samples are points) the status bar's last part shows the
// values of the frame under the pointer.
void ShowValueAt(int x) {
    SoundFile* sf = Document();
    // The limit is an eighth of a frame per pixel, the zoom from which samples are drawn as
    // points. The buffer below holds two values, hence the limit on channels.
    if (!sf || g_editor.view.perPixel > 1.0 / kPointColumns || sf->channels < 1 || sf->channels > 2)
        return;
    const int32_t frame = FrameAtPoint(x);
    if (frame < 0 || frame >= sf->lengthSamples) return;
    int16_t v[2] = {0, 0};
    if (ZkReadFrames(sf, frame, 1, v) != 1) return;
    // Short, for the status bar's last part: the frame is under the pointer on the ruler.
    const std::string note = sf->channels == 1
                                 ? "Value " + std::to_string(v[0])
                                 : "L " + std::to_string(v[0]) + "  R " + std::to_string(v[1]);
    // Several columns share a frame at this zoom, so most moves produce the same text and need no
    // status update.
    if (note == g_editor.statusNote) return;
    g_editor.statusNote = note;
    UpdateStatus();
}

void OnMouseMove(int x, int y) {
    if (g_editor.dragLane < 0) ShowValueAt(x);
    if (g_editor.dragLane < 0 || GetCapture() != g_editor.wave) return;
    // Outside the view the drag stops at its edge. The width itself is allowed because the upper
    // end of a drag is not part of the selection.
    const int32_t frame = FrameAtPoint(std::clamp(x, 0, g_editor.view.width));
    // Once set, this stays set for the drag, so returning to the anchor clears the selection
    // instead of leaving the last one.
    if (frame != g_editor.anchor) g_editor.dragMoved = true;
    if (g_editor.dragMoved) SelectTo(frame, LaneAtPoint(y));
}

void OnButtonUp() {
    // Releasing the capture sends WM_CAPTURECHANGED at once, which runs this function again inside
    // the call. The inner run finishes the drag and sets dragLane to -1, so the outer one skips
    // the cursor step.
    if (GetCapture() == g_editor.wave) ReleaseCapture();
    if (g_editor.dragLane >= 0 && g_editor.dragMoved && g_editor.selLast >= g_editor.selFirst) {
        g_editor.cursor = g_editor.selFirst;
        UpdateStatus();
    }
    g_editor.dragLane = -1;
}

// Left and Right move the cursor by a pixel column's frames (at least one), with Ctrl by the
// width of the view, and drop the selection, as a click does. With Shift they extend the
// selection on their side instead (Left its start, Right its end; from the cursor when nothing
// is selected) and the cursor goes to the edge that moved.
void OnArrow(int direction, bool ctrl, bool shift) {
    SoundFile* sf = Document();
    if (!sf) return;
    const ViewRange& v = g_editor.view;
    const int32_t step =
        static_cast<int32_t>(std::lround(std::max(1.0, ctrl ? v.VisibleFrames() : v.perPixel)));
    // Positions are summed in 64 bits so that a large step cannot overflow before the clamp. The
    // cursor may equal the length, standing just behind the last frame.
    const int64_t length = sf->lengthSamples;
    if (!shift) {
        SetSelection(0, -1, 2);
        SetCursor(static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{g_editor.cursor} + int64_t{direction} * step, 0, length)));
        return;
    }
    const bool selected = g_editor.selLast >= g_editor.selFirst;
    // The selection as frames first .. end (end not included).
    int64_t first = selected ? g_editor.selFirst : g_editor.cursor;
    // With 100 to 199 selected and a step of 10, Right gives 100 to 209 with the cursor at 210,
    // and Left gives 90 to 199 with the cursor at 90.
    int64_t end = selected ? int64_t{g_editor.selLast} + 1 : g_editor.cursor;
    const int32_t channel = selected ? g_editor.channel : 2;
    if (direction < 0)
        first = std::max<int64_t>(0, first - step);
    else
        end = std::min<int64_t>(length, end + step);
    // Nothing selected and the cursor already at the end it would move towards: there is no frame
    // to add.
    if (end <= first) return;
    SetSelection(static_cast<int32_t>(first), static_cast<int32_t>(end - 1), channel);
    SetCursor(static_cast<int32_t>(direction < 0 ? first : end));
}

void OnWheel(WPARAM wParam, LPARAM lParam) {
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // Wheel messages carry screen coordinates, unlike the other mouse messages here, and they are
    // negative on a monitor left of or above the main one.
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ScreenToClient(g_editor.wave, &p);
    if (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) {
        // A notch is 120: up gives a factor of 0.8, down 1.25, so the two cancel out. Finer wheels
        // send smaller deltas and get a matching part.
        ZoomBy(std::pow(0.8, delta / 120.0), p.x);
        return;
    }
    g_editor.view.first -= g_editor.view.VisibleFrames() / 8 * delta / 120.0;
    ViewChanged();
}

} // namespace

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The casts keep the sign, since a captured drag reports negative positions left of or above
    // the window. For WM_SIZE, x is the new client width.
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    switch (message) {
    case WM_PAINT:
        OnPaint(window);
        return 0;
    // Reports the background as erased: OnPaint copies a full picture over the client area, and
    // erasing first would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        g_editor.view.width = std::max(1, x);
        ViewChanged();
        return 0;
    case WM_HSCROLL:
        OnScroll(wParam);
        return 0;
    case WM_LBUTTONDOWN:
        OnButtonDown(x, y, (wParam & MK_SHIFT) != 0);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(x, y);
        return 0;
    case WM_LBUTTONUP:
    // Losing the capture to another window ends a drag just as releasing the button does.
    case WM_CAPTURECHANGED:
        OnButtonUp();
        return 0;
    case WM_LBUTTONDBLCLK:
        OnMenuCommand(IDM_EDIT_SELECT_ALL);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_LEFT || wParam == VK_RIGHT) {
            OnArrow(wParam == VK_LEFT ? -1 : 1, GetKeyState(VK_CONTROL) < 0,
                    GetKeyState(VK_SHIFT) < 0);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_MOUSEWHEEL:
        OnWheel(wParam, lParam);
        return 0;
    case WM_TIMER:
        if (wParam == kPlayTimer) OnPlayTimer();
        return 0;
    case WM_APP_PLAY_ENDED:
        OnPlayEnded(wParam, lParam);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void ZoomBy(double factor, int aroundX) {
    const ViewRange& v = g_editor.view;
    if (aroundX < 0) {
        const double cx = v.XOf(g_editor.cursor);
        // A negative column asks for the cursor as the centre of the zoom, or the middle of the
        // view when the cursor is out of sight.
        aroundX = cx >= 0 && cx <= v.width ? static_cast<int>(cx) : v.width / 2;
    }
    ZoomAround(&g_editor.view, factor, aroundX);
    ViewChanged();
}

void ZoomToFrames(int32_t first, int32_t count) {
    ShowFrames(&g_editor.view, first, count);
    ViewChanged();
}

void ScrollToShow(int32_t frame) {
    ViewRange& v = g_editor.view;
    if (frame < v.first || frame > v.first + v.VisibleFrames()) {
        // A frame out of sight is put in the middle: with 200 frames visible, frame 1000 gives a
        // left edge of 900. A visible one leaves the view alone.
        v.first = frame - v.VisibleFrames() / 2;
        ViewChanged();
    }
}

void OnDocumentChanged(uint32_t updateFlags, int32_t first, int32_t last) {
    SoundFile* sf = Document();
    if (!sf) return;
    UpdateLanes(sf, updateFlags, first, last);
    g_editor.view.length = sf->lengthSamples;
    g_editor.cursor = std::clamp(g_editor.cursor, 0, sf->lengthSamples);
    // When the whole selection lay beyond the new end, this also empties it: 100 to 199 in a sound
    // cut to 50 frames gets a last frame of 49, below its first.
    if (g_editor.selLast >= sf->lengthSamples) g_editor.selLast = sf->lengthSamples - 1;
    // Mono uses channel 0. In a stereo sound with nothing selected that 0 turns back into 2, both
    // channels, while a selection in the left channel keeps it.
    if (sf->channels == 1)
        g_editor.channel = 0;
    else if (g_editor.channel == 0 && g_editor.selLast < g_editor.selFirst)
        g_editor.channel = 2;
    ViewChanged();
    UpdateStatus();
}

namespace {

INT_PTR CALLBACK GoToProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        CentreOnMain(dialog);
        SetDlgItemTextW(dialog, IDC_GO_TO_POSITION, Widen(FormatTime(g_editor.cursor)).c_str());
        SendDlgItemMessageW(dialog, IDC_GO_TO_POSITION, EM_SETSEL, 0, -1);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            SoundFile* sf = Document();
            wchar_t text[64] = L"";
            GetDlgItemTextW(dialog, IDC_GO_TO_POSITION, text, 64);
            ZmPosFormat fmt{};
            pcmFillPosFmt(sf, &fmt);
            // Set after the fill, so the text is read in the format the view displays.
            fmt.kind = static_cast<int32_t>(g_editor.timeFormat);
            int frame = 0;
            if (!sf || ParsePositionStringEx(Narrow(text).c_str(), &fmt, &frame, 1) != 0) {
                SetDlgItemTextW(dialog, IDC_GO_TO_STATUS, L"Not a position in the view's format.");
                MessageBeep(0);
                return TRUE;
            }
            // The length itself is accepted, as the cursor may stand behind the last frame. Both
            // refusals leave the dialog open with the typed text.
            if (frame > sf->lengthSamples) {
                SetDlgItemTextW(
                    dialog, IDC_GO_TO_STATUS,
                    Widen("The sound ends at " + FormatTime(sf->lengthSamples) + ".").c_str());
                MessageBeep(0);
                return TRUE;
            }
            EndDialog(dialog, IDOK);
            SetSelection(0, -1, 2);
            SetCursor(frame);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void GoToDialog() {
    if (!Document()) return;
    DialogBoxParamW(g_editor.instance, MAKEINTRESOURCEW(IDD_GO_TO), g_editor.main, GoToProc, 0);
}

void StartPlayTimer() {
    // 40 ms is 25 ticks a second. Starting again while it runs replaces the timer with this id
    // instead of adding a second.
    SetTimer(g_editor.wave, kPlayTimer, 40, nullptr);
}

void StopPlayTimer() {
    // A tick already in the message queue is not withdrawn, so OnPlayTimer can still run once
    // after this.
    KillTimer(g_editor.wave, kPlayTimer);
}

} // namespace zm
