// What the custom controls of the interface library share: their state record, the scroll step
// rule behind the *_DefScrollProc functions, and what the library does at attach and detach.
#pragma once

#include <windows.h>

#include <cstdint>

// One record per control window, at offset 0 of the window's extra bytes, made at WM_NCCREATE
// and freed at WM_NCDESTROY.
struct ControlState {
    int32_t min = 0;
    int32_t max = 100;
    int32_t pos = 0;
    HWND buddy = nullptr;
    uint32_t buddyFlags = 0;
    HFONT font = nullptr;
    bool focused = false;
    bool dragging = false;    // sliders: the thumb follows the mouse
    int grab = 0;             // sliders: mouse offset from the thumb centre while dragging
    int repeatCode = -1;      // code sent again by the repeat timer while a button is held
    int pressedPart = 0;      // spinner: 1 up arrow, -1 down arrow
    char shownText[128] = ""; // spinner: the buddy's text when the value was last set
};

enum class ControlKind { None, Fader, Spinner, Trackbar, Static };

extern const char kFaderClass[];
extern const char kSpinnerClass[];
extern const char kTrackbarClass[];
extern const char kStaticClass[];

// The state of one of this library's controls, or null for any other window.
ControlState* ControlOf(HWND window);
ControlKind KindOf(HWND window);

// Shared handling of the FCM_ messages, WM_SETFONT/WM_GETFONT and the state's life. Returns
// true with *result set when it handled the message.
bool HandleCommonMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Clamps into [min, max].
int32_t ClampToRange(const ControlState& st, long long value);

// The background brush the parent gives for statics (WM_CTLCOLORSTATIC), or the button face.
HBRUSH ParentBackground(HWND window, HDC dc);

// Marks a control for repainting. Nothing is marked while it is hidden (a scripted dialog is
// never shown): showing a window paints it whole anyway, and each mark is a call to the window
// server.
void Repaint(HWND window, BOOL erase);

// WM_PAINT of a control: `paint` draws the whole client area between BeginPaint and EndPaint.
LRESULT PaintControl(HWND window, void (*paint)(HWND, HDC));

// Registers one control class: global, redrawn when resized, room for the state record.
bool RegisterControlClass(HINSTANCE instance, const char* name, WNDPROC proc);

// Registration of each class (at DLL attach) and unregistration (at detach).
bool RegisterSliderClasses(HINSTANCE instance);
bool RegisterSpinnerClass(HINSTANCE instance);
bool RegisterStaticClass(HINSTANCE instance);
void UnregisterControlClasses(HINSTANCE instance);

// Puts a slider (fader or trackbar) at `position` the way a drag by the user does: the thumb
// moves, then the parent gets SB_THUMBTRACK, SB_THUMBPOSITION and SB_ENDSCROLL.
void SliderDragTo(HWND slider, int32_t position);
// One press of a spinner arrow (up > 0, down < 0), as the mouse does it.
void SpinnerPress(HWND spinner, int direction);

// Removes the progress display's console handler (at DLL detach).
void ProgressDetach();
