// The Crossfade Loop dialog driven for real through template 106: set-up, showing and reading
// the block, presets, scrolling, the preview and the two preview questions; and the loop graphic
// drawn into a memory bitmap and read back at chosen pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "crossfade/crossfade.h"
#include "crossfade/crossfade_ids.h"
#include "hosted_dialog.h"
#include "loop_fixture.h"
#include "plugin.h"
#include "preset_dialog.h"
#include "test_doc.h"

namespace {

// Fixture that owns the document behind the dialog. The tests then work with three things: the
// open window, the live parameter block block_ that the dialog edits, and the record info_ handed
// to the procedure.
class CrossfadeDialog : public HostedDialog<CrossfadeParams> {
  protected:
    // Close comes first, so no dialog is left open on the document that emplace replaces. The
    // samples repeat every 2000 frames, so with the default loop frame 2000 holds 0 and the loop's
    // first frame 1000 holds 1000, which makes a copied frame easy to recognise.
    void Open(int channels = 1, std::vector<std::pair<int32_t, int32_t>> loops = {{1000, 1999}}) {
        Close();
        doc_.emplace(channels, 5000, [](int32_t f, int) { return int16_t(f % 2000); });
        SetLoops(*doc_, loops);
        // In the program the command sets this flag before it shows the dialog. Here the fixture
        // has to do so, and before the dialog opens, because the set-up enables or disables the
        // release choice from it.
        g_releaseLoopAvailable = loops.size() > 1;
        HostedDialog::Open(106, CrossfadeLoopDlgProc, *doc_, g_crossfadePresets[0].values);
    }
    // Every message sent here must be answered, and the dialog manager hands back the result
    // that the procedure stored.
    LONG Send(UINT message, WPARAM wParam, void* lParam) {
        // A value that no message handled here gives as its result. If the procedure ignores the
        // message, -77 is still stored afterwards and the last check names the message.
        SetWindowLongA(window_, DWL_MSGRESULT, -77);
        const LRESULT returned =
            SendMessageA(window_, message, wParam, reinterpret_cast<LPARAM>(lParam));
        const LONG stored = GetWindowLongA(window_, DWL_MSGRESULT);
        EXPECT_EQ(returned, stored);
        EXPECT_NE(stored, -77) << "message " << message << " not answered";
        return stored;
    }

    std::optional<TestDoc> doc_;
};

TEST_F(CrossfadeDialog, InitialisesControlsAndSubclassesTheGraphic) {
    // 7 lies past the last of the three modes and -4, further down, before the first. The set-up
    // must bring the global into 0..2 before selecting the combo box entry, giving 2 and 0.
    g_previewMode = 7;
    Open();
    EXPECT_FALSE(Enabled(IDC_XF_RELEASE)) << "one loop: no release loop";
    const char* modes[] = {"Loop the Loop", "Play Loop through Post-Loop", "Play as One Shot"};
    ASSERT_EQ(Item(IDC_XF_PREVIEW_MODE, CB_GETCOUNT), 3);
    for (int i = 0; i < 3; ++i) {
        char text[64] = {};
        Item(IDC_XF_PREVIEW_MODE, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, modes[i]);
        EXPECT_EQ(Item(IDC_XF_PREVIEW_MODE, CB_GETITEMDATA, i), i);
    }
    EXPECT_EQ(g_previewMode, 2) << "clamped";
    EXPECT_EQ(Item(IDC_XF_PREVIEW_MODE, CB_GETCURSEL), 2);
    // Comparing raw addresses works because the ANSI call is used to read the procedure back; for
    // a window procedure of the other character set Windows may return a handle instead of the
    // address.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(window_, IDC_XF_GRAPHIC), GWL_WNDPROC),
              reinterpret_cast<LONG>(LoopGraphicWndProc));
    EXPECT_NE(g_loopBrush, nullptr);

    // Destroying the dialog must free the three brushes and null the globals, so that a second
    // dialog creates its own. window_ is cleared by hand because the handle is dead and the next
    // Open begins with Close.
    DestroyWindow(window_);
    window_ = nullptr;
    EXPECT_EQ(g_preLoopBrush, nullptr);
    EXPECT_EQ(g_loopBrush, nullptr);
    EXPECT_EQ(g_postLoopBrush, nullptr);

    g_previewMode = -4;
    Open(2, {{1000, 1999}, {3000, 3999}});
    EXPECT_TRUE(Enabled(IDC_XF_RELEASE));
    EXPECT_EQ(g_previewMode, 0);
}

TEST_F(CrossfadeDialog, ShowsTheBlockAndReadsItBack) {
    Open(2, {{1000, 1999}, {3000, 3999}});
    // In field order: release loop, loop crossfade on at 40 %, post-loop crossfade off at 0 %. The
    // block is passed by address and corrected in place, so the caller sees 1 % as well as the
    // text control.
    CrossfadeParams shown{101, 1, 40, 0, 0}; // 0 % is out of range
    EXPECT_EQ(Send(PDM_SETPARAMS, 0, &shown), 1);
    EXPECT_EQ(shown.postPercent, 1u) << "clamped in the block";
    EXPECT_EQ(IsDlgButtonChecked(window_, IDC_XF_RELEASE), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(window_, IDC_XF_LOOP), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(window_, IDC_XF_POST), BST_UNCHECKED);
    EXPECT_EQ(Item(IDC_XF_LOOP_PERCENT, FCM_GETPOS), 40);
    EXPECT_EQ(Text(IDC_XF_LOOP_TEXT), "40 %");
    EXPECT_EQ(Text(IDC_XF_POST_TEXT), "1 %");
    EXPECT_TRUE(Enabled(IDC_XF_LOOP_PERCENT) && Enabled(IDC_XF_LOOP_TEXT));
    EXPECT_FALSE(Enabled(IDC_XF_POST_PERCENT) || Enabled(IDC_XF_POST_TEXT));
    // The graphic draws from its own copy of the block, which must be taken after the clamping. A
    // bytewise comparison is valid because the block is five 4-byte fields without padding.
    EXPECT_EQ(0, std::memcmp(&g_loopGraphicParams, &shown, sizeof(shown)));

    // The user switches the post-loop crossfade on: the live block follows at once.
    CheckDlgButton(window_, IDC_XF_POST, BST_CHECKED);
    // CheckDlgButton changes the button without notifying the dialog, so the click notification is
    // sent by hand. The procedure must then write to block_, not to the local block that was shown
    // earlier.
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDC_XF_POST, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window_, IDC_XF_POST)));
    EXPECT_EQ(block_.postFade, 1);
    EXPECT_TRUE(Enabled(IDC_XF_POST_PERCENT));
    EXPECT_EQ(g_loopGraphicParams.postFade, 1);

    Item(IDC_XF_POST_PERCENT, FCM_SETPOS, 1, 65);
    // CB_SETCURSEL raises no selection notification, so g_previewMode can become 1 only when
    // PDM_GETPARAMS reads the combo box.
    Item(IDC_XF_PREVIEW_MODE, CB_SETCURSEL, 1);
    CrossfadeParams read{};
    // 0xFFFF in place of a preset index asks for what the controls hold now. Small numbers load a
    // preset row instead, as the preset test below does with 0 and 1.
    EXPECT_EQ(Send(PDM_GETPARAMS, 0xFFFF, &read), 1);
    EXPECT_EQ(read.whichLoop, 101u);
    EXPECT_EQ(read.loopFade, 1);
    EXPECT_EQ(read.loopPercent, 40u);
    EXPECT_EQ(read.postFade, 1);
    EXPECT_EQ(read.postPercent, 65u);
    EXPECT_EQ(g_previewMode, 1);
}

TEST_F(CrossfadeDialog, TrackbarScrollStoresAndShowsTheNewPercentage) {
    Open();
    CrossfadeParams shown{100, 1, 40, 1, 90};
    Send(PDM_SETPARAMS, 0, &shown);
    // PDM_SETPARAMS fills the controls, while a scroll writes one percentage into the live block.
    // Starting both from the same values lets the 90 show that scrolling one trackbar leaves the
    // other's percentage alone.
    block_ = shown;
    HWND trackbar = GetDlgItem(window_, IDC_XF_LOOP_PERCENT);
    SendMessageA(window_, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0),
                 reinterpret_cast<LPARAM>(trackbar));
    EXPECT_EQ(block_.loopPercent, 41u);
    EXPECT_EQ(Text(IDC_XF_LOOP_TEXT), "41 %");
    EXPECT_EQ(g_loopGraphicParams.loopPercent, 41u);
    EXPECT_EQ(block_.postPercent, 90u);
    // A scroll message whose control is not one of the percentage trackbars must be declined. The
    // procedure is called directly, since its own FALSE would be hidden behind the dialog
    // manager's return value.
    EXPECT_FALSE(CrossfadeLoopDlgProc(window_, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0),
                                      reinterpret_cast<LPARAM>(GetDlgItem(window_, IDC_XF_LOOP))));
}

TEST_F(CrossfadeDialog, LoadsBuiltInPresetsByIndex) {
    Open();
    // Differs from row 0 in the loop, both switches and both percentages, so a field that the
    // preset load forgets to copy shows up in the comparison.
    CrossfadeParams p{101, 0, 3, 1, 4};
    EXPECT_EQ(Send(PDM_GETPARAMS, 0, &p), 1);
    EXPECT_EQ(0, std::memcmp(&p, &g_crossfadePresets[0].values, sizeof(p)));
    EXPECT_STREQ(info_.presetName, "before") << "row 0 has no name";
    EXPECT_EQ(Send(PDM_GETPARAMS, 1, &p), 1);
    EXPECT_STREQ(info_.presetName, "Crossfade Sustaining loop (25 %)");
    CrossfadeParams untouched{101, 0, 3, 1, 4};
    // An index without a preset row answers 0 and must leave the block as it was. That is
    // different from being unanswered: Send still requires a stored result.
    EXPECT_EQ(Send(PDM_GETPARAMS, 2, &untouched), 0);
    EXPECT_EQ(untouched.loopPercent, 3u);
    // Only one loop is defined here, so the release choice 101 falls back to 100.
    EXPECT_EQ(Send(PDM_VALIDATE, 0, &untouched), 1);
    EXPECT_EQ(untouched.whichLoop, 100u);
    // These two messages are left to the host, so the procedure must return FALSE. Send cannot be
    // used for them because it insists on an answer.
    EXPECT_FALSE(CrossfadeLoopDlgProc(window_, 0x603, 0, 0));
    EXPECT_FALSE(CrossfadeLoopDlgProc(window_, 0x606, 0, 0));
}

TEST_F(CrossfadeDialog, AsksForTheWholeDocumentAsPreviewSource) {
    for (int channels : {1, 2}) {
        Open(channels);
        PreviewRange range{9, 9, 9, 9};
        EXPECT_EQ(Send(PDM_GETPREVIEWSOURCE, 0, &range), 1);
        EXPECT_EQ(range.first, 0);
        // The preview source is given by its last frame, inclusive: 4999 for 5000 frames. The play
        // range in the next test uses the same field as a count.
        EXPECT_EQ(range.lastOrCount, 4999);
        EXPECT_EQ(range.channelSelect, channels == 2 ? 2 : 0);
        EXPECT_EQ(range.kind, 3);
        DestroyWindow(window_);
        window_ = nullptr;
    }
}

TEST_F(CrossfadeDialog, PlayRangeFollowsThePreviewMode) {
    struct Case {
        int mode;
        int channels;
        uint32_t whichLoop;
        // With 5000 frames, the loop 1000..1999 gives 1000 frames when looped and 4000 when played
        // on to the end; the release loop 3000..3499 gives 500 and 2000. One-shot mode starts at 0
        // and takes all 5000.
        PreviewRange expected;
    };
    // The host fills the fourth field with 55; only the looped mode sets it.
    for (const Case c : {Case{0, 1, 100, {1000, 1000, 0, -1}}, Case{1, 1, 100, {1000, 4000, 0, 55}},
                         Case{2, 1, 100, {0, 5000, 0, 55}}, Case{0, 2, 101, {3000, 500, 2, -1}},
                         Case{1, 2, 101, {3000, 2000, 2, 55}}}) {
        Open(c.channels, {{1000, 1999}, {3000, 3499}});
        // Written to the block without touching the radio buttons, so the loop must be looked up
        // from the live block, whereas the mode is read from the combo box.
        block_.whichLoop = c.whichLoop;
        Item(IDC_XF_PREVIEW_MODE, CB_SETCURSEL, c.mode);
        PreviewRange range{-9, -9, -9, 55};
        EXPECT_EQ(Send(PDM_GETPLAYRANGE, 0, &range), 1);
        EXPECT_EQ(g_previewMode, c.mode);
        EXPECT_EQ(range.first, c.expected.first) << c.mode;
        EXPECT_EQ(range.lastOrCount, c.expected.lastOrCount) << c.mode;
        EXPECT_EQ(range.channelSelect, c.expected.channelSelect) << c.mode;
        EXPECT_EQ(range.kind, c.expected.kind) << c.mode;
        DestroyWindow(window_);
        window_ = nullptr;
    }
}

TEST_F(CrossfadeDialog, PreviewProcessesTheCopyOnly) {
    Open();
    TestDoc copy(1, 5000, [](int32_t f, int) { return int16_t(f % 2000); });
    // The preview writes to this copy but takes the loop points from the document: the copy is
    // given no loops of its own.
    info_.previewFile = copy;
    const std::vector<int16_t> original = copy.Samples();

    CrossfadeParams off{100, 0, 25, 0, 25};
    EXPECT_EQ(Send(PDM_PREVIEW, 0, &off), 1);
    EXPECT_TRUE(SamplesEqual(original, copy.Samples()));

    CrossfadeParams post{100, 0, 25, 1, 25};
    EXPECT_EQ(Send(PDM_PREVIEW, 0, &post), 1);
    // Frame 2000 held 0. The post-loop crossfade gives the loop's data full weight on its first
    // frame, so the value of frame 1000 lands here unmixed.
    EXPECT_EQ(copy.At(2000), 1000) << "the first frame after the loop is the loop's first";
    EXPECT_TRUE(SamplesEqual(original, doc_->Samples()));
    EXPECT_EQ(ZkUndoDepth(*doc_), 0);
    EXPECT_EQ(ZkUndoDepth(copy), 0);

    // A loop at the start of the file: the message shows during a preview too; Cancel fails it.
    SetLoops(*doc_, {{0, 999}});
    // With the loop at frame 0 there is nothing to fade in from. Cancel makes the processing
    // return an error, which the dialog must turn into the answer 0.
    MessageRecorder messages(IDCANCEL);
    CrossfadeParams loop{100, 1, 25, 0, 25};
    EXPECT_EQ(Send(PDM_PREVIEW, 0, &loop), 0);
    EXPECT_EQ(messages.shown().size(), 1u);
}

// ---- The loop graphic ----

struct BlitCall {
    int x, y, w, h;
    DWORD rop;
};
// Kept global because the functions placed in the import slots are plain callbacks with no context
// argument. They accumulate, so the test clears them before each paint.
std::vector<BlitCall> g_blits;
std::vector<std::string> g_texts;
bool g_failBitmaps = false;

// The recorders call the real functions by address: this program's own calls go through the
// hooked import slots too.
template <class F> F Real(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(GetModuleHandleA("GDI32.dll"), name));
}
BOOL WINAPI RecordBitBlt(HDC dc, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    g_blits.push_back({x, y, w, h, rop});
    return Real<decltype(&BitBlt)>("BitBlt")(dc, x, y, w, h, src, sx, sy, rop);
}
BOOL WINAPI RecordTextOut(HDC dc, int x, int y, LPCSTR text, int n) {
    // TextOutA takes a length and does not need a terminator, so exactly n characters are kept.
    g_texts.emplace_back(text, size_t(n));
    return Real<decltype(&TextOutA)>("TextOutA")(dc, x, y, text, n);
}
HBITMAP WINAPI MaybeFailBitmap(HDC dc, int w, int h) {
    // A null bitmap is how GDI reports that it has run out of resources, which sends the control
    // down its direct painting path.
    if (g_failBitmaps) return nullptr;
    return Real<decltype(&CreateCompatibleBitmap)>("CreateCompatibleBitmap")(dc, w, h);
}

// WM_PAINT of the subclassed control paints off-screen and copies the picture in one BitBlt;
// without a memory bitmap it paints straight into the window.
TEST_F(CrossfadeDialog, GraphicPaintsWithOneBitBlt) {
    Open();
    ImportSlot blit("GDI32.dll", "BitBlt", reinterpret_cast<void*>(&RecordBitBlt));
    ImportSlot text("GDI32.dll", "TextOutA", reinterpret_cast<void*>(&RecordTextOut));
    ImportSlot bitmap("GDI32.dll", "CreateCompatibleBitmap",
                      reinterpret_cast<void*>(&MaybeFailBitmap));
    ASSERT_TRUE(blit.installed() && text.installed() && bitmap.installed());
    HWND graphic = GetDlgItem(window_, IDC_XF_GRAPHIC);
    RECT client;
    GetClientRect(graphic, &client);
    const std::vector<std::string> labels = {"Pre-Loop", "Loop", "Post-Loop"};
    for (bool fail : {false, true}) {
        g_failBitmaps = fail;
        g_blits.clear();
        g_texts.clear();
        // UpdateWindow sends WM_PAINT at once if some part is invalid, so both recordings are
        // complete when it returns. Without the invalidation there would be nothing to paint.
        InvalidateRect(graphic, nullptr, TRUE);
        UpdateWindow(graphic);
        EXPECT_EQ(g_texts, labels) << "drawn " << (fail ? "directly" : "off-screen");
        if (fail) {
            EXPECT_TRUE(g_blits.empty());
        } else {
            // A single copy of the full client area at the origin is what keeps the control from
            // flickering; a second or partial copy would make intermediate stages visible.
            ASSERT_EQ(g_blits.size(), 1u);
            EXPECT_EQ(g_blits[0].x, 0);
            EXPECT_EQ(g_blits[0].y, 0);
            EXPECT_EQ(g_blits[0].w, client.right);
            EXPECT_EQ(g_blits[0].h, client.bottom);
            EXPECT_EQ(g_blits[0].rop, DWORD(SRCCOPY));
        }
    }
    g_failBitmaps = false;
}

// Both sizes are multiples of 8 as well, so the picture divides into whole cells of the hatch
// pattern.
constexpr int kW = 600, kH = 128; // thirds at 200 and 400

// Draws the graphic into a 32-bit bitmap instead of the screen, then answers questions about its
// pixels. The dialog must be open, since its set-up creates the brushes that the drawing uses.
class LoopGraphic : public CrossfadeDialog {
  protected:
    void Draw(const CrossfadeParams& p) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = kW;
        bi.bmiHeader.biHeight = -kH; // top-down
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT rect{0, 0, kW, kH};
        EXPECT_EQ(DrawLoopGraphic(GetDlgItem(window_, IDC_XF_GRAPHIC), dc, &rect, &p), 1);
        // GDI may batch drawing calls. The bits of a DIB section can be read reliably only after a
        // flush.
        GdiFlush();
        // Copied while the bitmap exists, since DeleteObject frees the bits. At 32 bits a pixel
        // the rows have no padding, so pixel (x, y) is at y * kW + x.
        pixels_.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + kW * kH);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // The ink of `text` written at (0, 0) of a blank bitmap with the labels' font; also sets
    // label_ to the text's extent.
    std::vector<bool> TextInk(const char* text) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = kW;
        bi.bmiHeader.biHeight = -kH;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT rect{0, 0, kW, kH};
        FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HGDIOBJ oldFont = SelectObject(dc, ZmGetUIFont(102));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        TextOutA(dc, 0, 0, text, int(std::strlen(text)));
        GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &label_);
        GdiFlush();
        // Ink reads pixels_, so the picture of an earlier Draw is overwritten here. A caller that
        // still needs it must keep a copy.
        pixels_.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + kW * kH);
        std::vector<bool> ink(pixels_.size());
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ink[size_t(y) * kW + x] = Ink(x, y);
        SelectObject(dc, oldFont);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return ink;
    }
    bool Ink(int x, int y) const {
        const COLORREF c = GetSysColor(18);
        // A COLORREF stores red in its lowest byte, a 32-bit DIB pixel stores blue there, so the
        // channels are swapped before comparing. The top byte of the pixel carries no colour and
        // is masked off.
        const uint32_t rgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        return (pixels_[size_t(y) * kW + x] & 0xFFFFFF) == rgb;
    }
    // The hatches present in the 8 x 8 cell (aligned to the brush grid) that holds (x, y).
    enum { kHorizontal = 1, kRising = 2, kFalling = 4, kBlank = 8 };
    int Hatches(int x, int y) const {
        // Clearing the low three bits finds the cell: (370, 108) belongs to the cell from (368,
        // 104) to (375, 111). Any point of a cell gives the same answer.
        const int x0 = x & ~7, y0 = y & ~7;
        int found = 0, ink = 0;
        for (int j = 0; j < 8; ++j) {
            int row = 0;
            for (int i = 0; i < 8; ++i)
                row += Ink(x0 + i, y0 + j);
            ink += row;
            if (row == 8) found |= kHorizontal;
        }
        // A diagonal of the brush wraps round the cell edge, hence the & 7. For k = 0 the rising
        // line passes (0, 0), (1, 7), (2, 6) and so on, and counts only if all eight pixels are
        // inked.
        for (int k = 0; k < 8; ++k) {
            bool rising = true, falling = true;
            for (int i = 0; i < 8; ++i) {
                rising = rising && Ink(x0 + i, y0 + ((k - i) & 7));   // "/": x + y constant
                falling = falling && Ink(x0 + i, y0 + ((k + i) & 7)); // "\": x - y constant
            }
            if (rising) found |= kRising;
            if (falling) found |= kFalling;
        }
        // Ink without a complete line gives 0, not kBlank, so a cell cut by a ramp edge matches
        // none of the expected values. Overlapping hatches add up: horizontal and rising give 3.
        return ink == 0 ? kBlank : found;
    }

    std::vector<uint32_t> pixels_;
    SIZE label_{};
};

struct GraphicCase {
    const char* what;
    CrossfadeParams params;
    std::vector<std::tuple<int, int, int>> cells; // x, y, hatches
};

TEST_F(LoopGraphic, RegionsAndRampsAtChosenPixels) {
    Open();
    // Short names for the table below; the values must stay equal to the bits that Hatches
    // returns.
    enum { H = 1, R = 2, F = 4, B = 8 }; // horizontal (loop), rising (pre-loop), falling (post)
    // The loop fills x 200 to 400, so 25 % is the strip 350..400, and 350 + 20 = 370 lies inside
    // it. Near the top, y = 20, neither ramp reaches and the cell is blank; near the bottom, y =
    // 108, both overlap. At 100 % the ramps span the third, so (220, 60) still shows only the loop
    // and (380, 60) only the pre-loop hatch.
    const GraphicCase cases[] = {
        {"no crossfades",
         {100, 0, 25, 0, 25},
         {{40, 64, R}, {40, 110, R}, {300, 64, H}, {300, 110, H}, {520, 64, F}, {520, 110, F}}},
        {"loop 25 %",
         {100, 1, 25, 0, 25},
         {{40, 64, R}, {264, 64, H}, {370, 20, B}, {370, 108, H | R}, {520, 64, F}}},
        {"loop 100 %",
         {100, 1, 100, 0, 25},
         {{300, 20, B}, {300, 108, H | R}, {220, 60, H}, {380, 60, R}, {520, 64, F}}},
        {"post 25 %",
         {100, 0, 25, 1, 25},
         {{300, 64, H}, {420, 20, B}, {420, 108, H | F}, {520, 64, F}}},
        {"post 100 %",
         {100, 0, 25, 1, 100},
         {{300, 64, H}, {500, 20, B}, {500, 108, H | F}, {420, 64, H}, {580, 64, F}}},
        {"both 25 %",
         {100, 1, 25, 1, 25},
         {{40, 64, R}, {264, 64, H}, {370, 108, H | R}, {420, 108, H | F}, {520, 64, F}}},
    };
    for (const GraphicCase& c : cases) {
        Draw(c.params);
        for (const auto& [x, y, hatches] : c.cells)
            EXPECT_EQ(Hatches(x, y), hatches) << c.what << " at " << x << "," << y;
    }
}

// Each label covers the hatch behind it: inside its box the graphic holds exactly the ink of
// the text alone, drawn with the same font on a blank bitmap.
TEST_F(LoopGraphic, LabelsAreWrittenOpaqueOverTheHatches) {
    Open();
    Draw({100, 0, 25, 0, 25});
    // TextInk replaces pixels_, so the graphic is kept here and put back for each label.
    const std::vector<uint32_t> graphic = pixels_;
    struct Label {
        const char* text;
        int left;
    };
    for (const Label l : {Label{"Pre-Loop", 3}, Label{"Loop", 203}, Label{"Post-Loop", 402}}) {
        const std::vector<bool> alone = TextInk(l.text);
        pixels_ = graphic;
        int ink = 0;
        for (int y = 0; y < label_.cy; ++y)
            for (int x = 0; x < label_.cx; ++x) {
                const bool expected = alone[size_t(y) * kW + x];
                ink += expected;
                ASSERT_EQ(Ink(l.left + x, 3 + y), expected) << l.text << " at " << x << "," << y;
            }
        // Guards the comparison above: a font that failed to draw would leave both boxes empty and
        // equal.
        EXPECT_GT(ink, 3) << l.text;
        // Proves that there was a hatch to cover. Without it, a region drawn with no hatch would
        // pass as an opaque label.
        EXPECT_NE(Hatches(l.left + 8, 3 + label_.cy + 16), kBlank) << "hatched below " << l.text;
    }
}

} // namespace
