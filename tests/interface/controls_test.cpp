// The custom controls, made as real child windows of a recording parent: the FCM_ messages,
// the scroll procedures' steps, and what keyboard, mouse and buddy edit send to the parent.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "zelusr32.h"
#include "zelusr32_ext.h"

namespace {

// One scroll message as the parent received it. Equality covers direction, code and sender, so a
// whole vector can be compared in order. The position in the high word of wParam is not kept, so
// these tests say nothing about it.
struct Scroll {
    UINT message;
    int code;
    HWND from;
    bool operator==(const Scroll& o) const {
        return message == o.message && code == o.code && from == o.from;
    }
};

// Global because a window procedure has no way to reach the fixture. SetUp empties it once the
// parent exists, and a test with several phases has to empty it between them.
std::vector<Scroll> g_scrolls;

// Records the scroll and otherwise leaves it to the default procedure. This parent never sends a
// position back, so a position that changes during a test was changed by the control itself.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_VSCROLL || message == WM_HSCROLL)
        g_scrolls.push_back({message, LOWORD(wParam), reinterpret_cast<HWND>(lParam)});
    return DefWindowProcA(window, message, wParam, lParam);
}

// Gives each test a new visible parent and an empty record. Make adds a control to that parent and
// Range prepares it. The tests then send messages to the control and read g_scrolls or the
// control's position.
class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static bool registered = false;
        // A window class stays registered for the life of the process, and registering the same
        // name again would fail, so only the first test does it. If registration fails the flag
        // stays false and the next test tries again.
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = RecordingProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "ZuTestParent";
            registered = RegisterClassA(&wc) != 0;
        }
        parent = CreateWindowA("ZuTestParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        // A fatal failure in SetUp keeps the test body from running, so no test works with a null
        // parent.
        ASSERT_NE(parent, nullptr);
        g_scrolls.clear();
    }
    // Destroying the parent destroys its children too, so tests need not destroy the controls they
    // made.
    void TearDown() override { DestroyWindow(parent); }

    // Classes are global: made with the test program's instance, not the library's.
    HWND Make(const char* cls, int x, int y, int w, int h, int id = 1) {
        // For a child window the menu argument carries the control id, which is why the number is
        // widened and cast to a handle.
        HWND c = CreateWindowA(cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleA(nullptr), nullptr);
        // Not an ASSERT, because the fatal macros can only be used in functions that return void.
        EXPECT_NE(c, nullptr) << cls;
        return c;
    }
    // The limits go first and the position last, because FCM_SETPOS clamps to the limits in force
    // at that moment. A position sent before its range could be stored as a different number.
    static void Range(HWND c, int min, int max, int pos) {
        SendMessageA(c, FCM_SETMIN, 0, min);
        SendMessageA(c, FCM_SETMAX, 0, max);
        SendMessageA(c, FCM_SETPOS, 1, pos);
    }

    HWND parent = nullptr;
};

// The parameter is a window class name, so each class listed below has to follow the same range
// and buddy rules.
class EveryClass : public ControlsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryClass, PositionIsClampedIntoTheRange) {
    HWND c = Make(GetParam(), 10, 10, 20, 80);
    // A negative range also checks the sign of the answers: -100 has to come back through LRESULT
    // as -100. From there 100 is cut to the maximum 0, and -900 to the minimum -800.
    Range(c, -800, 0, -100);
    EXPECT_EQ(SendMessageA(c, FCM_GETPOS, 0, 0), -100);
    SendMessageA(c, FCM_SETPOS, 1, 100);
    EXPECT_EQ(SendMessageA(c, FCM_GETPOS, 0, 0), 0);
    SendMessageA(c, FCM_SETPOS, 1, -900);
    EXPECT_EQ(SendMessageA(c, FCM_GETPOS, 0, 0), -800);
    // A new minimum above the position takes the position with it.
    SendMessageA(c, FCM_SETMIN, 0, -500);
    EXPECT_EQ(SendMessageA(c, FCM_GETPOS, 0, 0), -500);
    EXPECT_EQ(SendMessageA(c, FCM_GETMIN, 0, 0), -500);
    EXPECT_EQ(SendMessageA(c, FCM_GETMAX, 0, 0), 0);
    // Ranges beyond 16 bits (the Insert Silence spinner goes to 26460000).
    Range(c, 1, 26460000, 20000000);
    EXPECT_EQ(SendMessageA(c, FCM_GETPOS, 0, 0), 20000000);
    HWND edit =
        CreateWindowA("EDIT", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    SendMessageA(c, FCM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 15);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(c, FCM_GETBUDDY, 0, 0)), edit);
    // Painting with any state must not fail.
    UpdateWindow(c);
}

INSTANTIATE_TEST_SUITE_P(Classes, EveryClass,
                         ::testing::Values("ZmFader", "ZmSpinner", "ZmTrackbar", "ZmStatic"));

// A scroll code and the value the procedure must answer. Start value, range and step sizes are
// fixed in the test that uses it.
struct StepCase {
    int code;
    int expected;
};

// Fader -6000..2000 at 37 with steps 1 and 100 (the Volume dialog's).
class FaderSteps : public ControlsTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FaderSteps, DefScrollProcStepsFromThePosition) {
    HWND f = Make("ZmFader", 10, 10, 20, 120);
    Range(f, -6000, 2000, 37);
    EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, MAKEWPARAM(GetParam().code, 37),
                                  reinterpret_cast<LPARAM>(f), 1, 100),
              GetParam().expected);
    // The procedure computes; the fader itself stays where the dialog put it.
    EXPECT_EQ(SendMessageA(f, FCM_GETPOS, 0, 0), 37);
}

// Up means a larger value. A line moves 37 by 1, but a page goes to the next multiple of the large
// step: from 37 with 100 that is 100 or 0, not 137 or -63. Top and bottom give the range's ends,
// and the thumb and end codes give the position unchanged.
INSTANTIATE_TEST_SUITE_P(Codes, FaderSteps,
                         ::testing::Values(StepCase{SB_LINEUP, 38}, StepCase{SB_LINEDOWN, 36},
                                           StepCase{SB_PAGEUP, 100}, StepCase{SB_PAGEDOWN, 0},
                                           StepCase{SB_TOP, 2000}, StepCase{SB_BOTTOM, -6000},
                                           StepCase{SB_THUMBTRACK, 37},
                                           StepCase{SB_THUMBPOSITION, 37},
                                           StepCase{SB_ENDSCROLL, 37}));

// From -5 a page of 10 goes up to 0, which is also the maximum, and down to the multiple -10. At
// the minimum a line down would be -801, and has to stay at -800.
TEST_F(ControlsTest, FaderStepsStopAtTheEnds) {
    HWND f = Make("ZmFader", 10, 10, 20, 120);
    Range(f, -800, 0, -5);
    const LPARAM l = reinterpret_cast<LPARAM>(f);
    EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, SB_PAGEUP, l, 1, 10), 0);
    EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, SB_PAGEDOWN, l, 1, 10), -10);
    SendMessageA(f, FCM_SETPOS, 1, -800);
    EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, SB_LINEDOWN, l, 1, 10), -800);
    EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, SB_PAGEDOWN, l, 1, 10), -800);
}

// Trackbars with large step 0: a tenth of the range per page; left is the minimum.
struct TrackCase {
    // The range is part of the case because the page size is derived from it when the large step
    // is 0.
    int min, max, pos, code, expected;
};

class TrackbarSteps : public ControlsTest, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(TrackbarSteps, DefScrollProcStepsFromThePosition) {
    const TrackCase& c = GetParam();
    HWND t = Make("ZmTrackbar", 10, 10, 120, 20);
    Range(t, c.min, c.max, c.pos);
    EXPECT_EQ(Trackbar_DefScrollProc(WM_HSCROLL, MAKEWPARAM(c.code, 0), reinterpret_cast<LPARAM>(t),
                                     1, 0),
              c.expected);
}

// Left lowers the value here, although SB_LINELEFT has the same number as SB_LINEUP, which raises
// a fader. In 1 to 100 a page moves 50 by 10, to 40 or 60, and in -5 to 5 it moves 0 by 1. Line
// steps at either end stay there.
INSTANTIATE_TEST_SUITE_P(
    Codes, TrackbarSteps,
    ::testing::Values(TrackCase{1, 100, 50, SB_LINELEFT, 49},
                      TrackCase{1, 100, 50, SB_LINERIGHT, 51},
                      TrackCase{1, 100, 50, SB_PAGELEFT, 40},
                      TrackCase{1, 100, 50, SB_PAGERIGHT, 60}, TrackCase{1, 100, 50, SB_LEFT, 1},
                      TrackCase{1, 100, 50, SB_RIGHT, 100}, TrackCase{1, 100, 1, SB_LINELEFT, 1},
                      TrackCase{-5, 5, 0, SB_PAGERIGHT, 1}, TrackCase{-5, 5, 0, SB_PAGELEFT, -1},
                      TrackCase{-5, 5, 5, SB_LINERIGHT, 5}));

// Spinner steps come from the value the dialog passes, within the spinner's range; codes 8 and 9
// (a step after typing) step like the line codes.
class SpinnerSteps : public ControlsTest, public ::testing::WithParamInterface<StepCase> {};

// The last argument is the value to step from. The spinner itself stands at 1, so a procedure that
// read the control's position would answer 2 instead of 10001 for a line up.
TEST_P(SpinnerSteps, DefScrollProcStepsFromTheGivenValue) {
    HWND s = Make("ZmSpinner", 10, 10, 12, 20);
    Range(s, 1, 500000, 1); // the spinner's own position is not what counts
    EXPECT_EQ(Spinner_DefScrollProc(WM_VSCROLL, MAKEWPARAM(GetParam().code, 0),
                                    reinterpret_cast<LPARAM>(s), 1, 10000, 10000),
              GetParam().expected);
}

// With a page of 10000, page up from 10000 gives 20000, while page down would give 0 and is held
// at the minimum 1. The thumb code returns the value that was passed in.
INSTANTIATE_TEST_SUITE_P(Codes, SpinnerSteps,
                         ::testing::Values(StepCase{SB_LINEUP, 10001}, StepCase{SB_LINEDOWN, 9999},
                                           StepCase{kSpinTakeOverUp, 10001},
                                           StepCase{kSpinTakeOverDown, 9999},
                                           StepCase{SB_PAGEUP, 20000}, StepCase{SB_PAGEDOWN, 1},
                                           StepCase{SB_TOP, 500000}, StepCase{SB_BOTTOM, 1},
                                           StepCase{SB_THUMBTRACK, 10000}));

// Neither a line up from 200 nor a page of 10 from 195 may pass the maximum of 200.
TEST_F(ControlsTest, SpinnerClampsTheGivenValueAtTheTop) {
    HWND s = Make("ZmSpinner", 10, 10, 12, 20);
    Range(s, 1, 200, 1);
    const LPARAM l = reinterpret_cast<LPARAM>(s);
    EXPECT_EQ(Spinner_DefScrollProc(WM_VSCROLL, SB_LINEUP, l, 1, 10, 200), 200);
    EXPECT_EQ(Spinner_DefScrollProc(WM_VSCROLL, SB_PAGEUP, l, 1, 10, 195), 200);
}

// What each input sends to the parent.
struct InputCase {
    // The codes are in the order the parent must receive them. An empty list says that the key
    // must send nothing.
    const char* cls;
    UINT message;
    WPARAM key;
    std::vector<int> codes;
};

class KeyInput : public ControlsTest, public ::testing::WithParamInterface<InputCase> {};

// A press and its release together give one step code and one SB_ENDSCROLL. The control only
// reports the key: the position is still 50 afterwards, and moving it is up to the parent.
TEST_P(KeyInput, SendsScrollCodesToTheParent) {
    const InputCase& c = GetParam();
    HWND w = Make(c.cls, 10, 10, 100, 100);
    Range(w, 0, 100, 50);
    SendMessageA(w, WM_KEYDOWN, c.key, 0);
    SendMessageA(w, WM_KEYUP, c.key, 0);
    // Built here because the sender's handle is not known until the control exists, so it cannot
    // be part of the parameters.
    std::vector<Scroll> expected;
    for (int code : c.codes)
        expected.push_back({c.message, code, w});
    EXPECT_EQ(g_scrolls, expected);
    EXPECT_EQ(SendMessageA(w, FCM_GETPOS, 0, 0), 50);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyInput,
    ::testing::Values(InputCase{"ZmFader", WM_VSCROLL, VK_UP, {SB_LINEUP, SB_ENDSCROLL}},
                      InputCase{"ZmFader", WM_VSCROLL, VK_NEXT, {SB_PAGEDOWN, SB_ENDSCROLL}},
                      InputCase{"ZmFader", WM_VSCROLL, VK_HOME, {SB_TOP, SB_ENDSCROLL}},
                      InputCase{"ZmTrackbar", WM_HSCROLL, VK_RIGHT, {SB_LINERIGHT, SB_ENDSCROLL}},
                      InputCase{"ZmTrackbar", WM_HSCROLL, VK_LEFT, {SB_LINELEFT, SB_ENDSCROLL}},
                      InputCase{"ZmTrackbar", WM_HSCROLL, VK_END, {SB_RIGHT, SB_ENDSCROLL}},
                      InputCase{"ZmFader", WM_VSCROLL, 'A', {}}));

// Unlike a key, a drag moves the control itself. Pressing on the thumb sends nothing, the single
// move gives one SB_THUMBTRACK, and the release gives SB_THUMBPOSITION and then SB_ENDSCROLL.
TEST_F(ControlsTest, DraggingTheFaderThumbMovesItAndReportsTheDrag) {
    HWND f = Make("ZmFader", 10, 10, 20, 108);
    Range(f, -800, 0, -800); // thumb at the bottom: centre at y = 108 - 4 - 1
    SendMessageA(f, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 103));
    SendMessageA(f, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 4)); // to the top
    SendMessageA(f, WM_LBUTTONUP, 0, MAKELPARAM(10, 4));
    EXPECT_EQ(SendMessageA(f, FCM_GETPOS, 0, 0), 0);
    const std::vector<Scroll> expected{{WM_VSCROLL, SB_THUMBTRACK, f},
                                       {WM_VSCROLL, SB_THUMBPOSITION, f},
                                       {WM_VSCROLL, SB_ENDSCROLL, f}};
    EXPECT_EQ(g_scrolls, expected);
    // A dialog that gets the thumb code and asks the procedure reads 0, the place where the drag
    // left the fader.
    EXPECT_EQ(Fader_DefScrollProc(WM_VSCROLL, SB_THUMBPOSITION, reinterpret_cast<LPARAM>(f), 1, 10),
              0);
}

// The thumb is at the left end and the click at x = 90 is to its right, so the press asks for one
// page right. The position stays 0, because only a drag moves the control without the parent.
TEST_F(ControlsTest, ClickBesideTheThumbPagesTowardTheClick) {
    HWND t = Make("ZmTrackbar", 10, 10, 108, 20);
    Range(t, 0, 100, 0); // thumb at the left
    SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(90, 10));
    SendMessageA(t, WM_LBUTTONUP, 0, MAKELPARAM(90, 10));
    const std::vector<Scroll> expected{{WM_HSCROLL, SB_PAGERIGHT, t},
                                       {WM_HSCROLL, SB_ENDSCROLL, t}};
    EXPECT_EQ(g_scrolls, expected);
    EXPECT_EQ(SendMessageA(t, FCM_GETPOS, 0, 0), 0);
}

// Follows one spinner and its edit through mouse presses, typed text, text set by the dialog and
// the edit's own keys. No SB_ENDSCROLL is expected from a spinner, so each press or key adds
// exactly one entry.
TEST_F(ControlsTest, SpinnerArrowsAndBuddyKeys) {
    HWND edit = CreateWindowA("EDIT", "0.10000", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, parent,
                              nullptr, nullptr, nullptr);
    HWND s = Make("ZmSpinner", 72, 10, 12, 20);
    Range(s, 1, 500000, 10000);
    SendMessageA(s, FCM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 15);

    SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2)); // upper half
    SendMessageA(s, WM_LBUTTONUP, 0, MAKELPARAM(5, 2));
    SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 18)); // lower half
    SendMessageA(s, WM_LBUTTONUP, 0, MAKELPARAM(5, 18));
    // Typed text: the next press asks the dialog to take it over first; a value shown by the
    // dialog (text, then FCM_SETPOS) is not typed text.
    SetWindowTextA(edit, "0.2");
    SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2));
    SendMessageA(s, WM_LBUTTONUP, 0, MAKELPARAM(5, 2));
    SetWindowTextA(edit, "0.25");
    // The order counts: FCM_SETPOS after the text marks that text as shown by the dialog, so the
    // next key gives plain SB_LINEDOWN. The text "0.3" below has no such message after it, and the
    // key then gives kSpinTakeOverDown.
    SendMessageA(s, FCM_SETPOS, 1, 25000);
    // The edit's own keys step through the spinner.
    SendMessageA(edit, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(edit, WM_KEYDOWN, VK_PRIOR, 0);
    SetWindowTextA(edit, "0.3");
    SendMessageA(edit, WM_KEYDOWN, VK_DOWN, 0);

    const std::vector<Scroll> expected{
        {WM_VSCROLL, SB_LINEUP, s},       {WM_VSCROLL, SB_LINEDOWN, s},
        {WM_VSCROLL, kSpinTakeOverUp, s}, {WM_VSCROLL, SB_LINEDOWN, s},
        {WM_VSCROLL, SB_PAGEUP, s},       {WM_VSCROLL, kSpinTakeOverDown, s}};
    EXPECT_EQ(g_scrolls, expected);
    // Destroying the spinner gives the edit its own procedure back.
    DestroyWindow(s);
    // Emptied so that the check below sees only what the edit sends once its spinner is gone.
    g_scrolls.clear();
    SendMessageA(edit, WM_KEYDOWN, VK_UP, 0);
    EXPECT_TRUE(g_scrolls.empty());
}

// With kBuddyTakeOver alone, the edit's arrow keys send nothing, but changed text is still
// noticed: the next press on the lower half sends kSpinTakeOverDown instead of SB_LINEDOWN.
TEST_F(ControlsTest, BuddyFlagsChooseWhatTheEditPassesOn) {
    HWND edit = CreateWindowA("EDIT", "5", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, parent, nullptr,
                              nullptr, nullptr);
    HWND s = Make("ZmSpinner", 72, 10, 12, 20);
    Range(s, 1, 200, 5);
    SendMessageA(s, FCM_SETBUDDY, reinterpret_cast<WPARAM>(edit), kBuddyTakeOver); // 8
    SendMessageA(edit, WM_KEYDOWN, VK_UP, 0);
    EXPECT_TRUE(g_scrolls.empty());
    SetWindowTextA(edit, "17");
    SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 18));
    SendMessageA(s, WM_LBUTTONUP, 0, MAKELPARAM(5, 18));
    const std::vector<Scroll> expected{{WM_VSCROLL, kSpinTakeOverDown, s}};
    EXPECT_EQ(g_scrolls, expected);
}

TEST(InterfaceLook, FontsAndColours) {
    EXPECT_EQ(ZmGetUIColor(18), GetSysColor(18));
    HFONT f100 = ZmGetUIFont(100), f102 = ZmGetUIFont(102);
    ASSERT_NE(f100, nullptr);
    ASSERT_NE(f102, nullptr);
    EXPECT_NE(f100, f102);
    // The same handle goes to each caller, so a caller that deleted it would leave the next one
    // with a dead font.
    EXPECT_EQ(ZmGetUIFont(100), f100); // one font object for the library's life
    // A number other than 100 and 102 still has to give a font, not null.
    EXPECT_NE(ZmGetUIFont(7), nullptr);
}

} // namespace
