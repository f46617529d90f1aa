// The Crossfade Loop dialog (template 106) and its loop graphic.
//
// The dialog edits a CrossfadeParams block: the loop (radio buttons 100 and 101), the two
// crossfades (check boxes 210 and 220 with trackbars 211 and 221 and their value texts) and the
// preview mode (combo box 250, kept in g_previewMode outside the block). Besides the shared
// preset messages it answers the two questions of the host's preview: which part of the
// document to copy (all of it, so the document's loop positions hold in the copy) and which part
// of the processed copy to play.
//
// The graphic (control 200, a ZmStatic whose window procedure the dialog replaces) shows three
// regions, Pre-Loop, Loop and Post-Loop, hatched with three brushes of one colour, and draws each
// active crossfade as two ramps crossing over its share of the region: the data fading out and
// the data fading in. It paints into a memory bitmap and copies it in one BitBlt.
#include <initializer_list>

#include "commands.h"
#include "crossfade/crossfade.h"
#include "crossfade/crossfade_ids.h"

// Not reset when the dialog closes, so the next one opens with the mode last chosen.
int32_t g_previewMode = 0;
CrossfadeParams g_loopGraphicParams = {};
HBRUSH g_preLoopBrush = nullptr;
HBRUSH g_loopBrush = nullptr;
HBRUSH g_postLoopBrush = nullptr;
// Non-null only while the graphic is subclassed; LoopGraphicWndProc forwards to it and OnDestroy
// puts it back.
WNDPROC g_prevGraphicProc = nullptr;

namespace {

constexpr const char* kPreviewModeTexts[] = {
    "Loop the Loop",
    "Play Loop through Post-Loop",
    "Play as One Shot",
};
constexpr int32_t kPreviewModeLast = 2;
// One id per ShowControl case is enough: the sustaining button stands for both radio buttons. The
// preview mode is absent because it isn't part of the block.
constexpr int kShownControls[] = {IDC_XF_SUSTAINING, IDC_XF_LOOP, IDC_XF_LOOP_PERCENT, IDC_XF_POST,
                                  IDC_XF_POST_PERCENT};

int ValidateBlock(HWND window, void* block) {
    return ValidateCrossfadeParams(window, static_cast<CrossfadeParams*>(block));
}

// Copies one control into the block without range checks; ValidateCrossfadeParams does the
// clamping. An id that has no field returns 0 and leaves the block alone.
int ReadControl(HWND window, void* block, int id) {
    auto* p = static_cast<CrossfadeParams*>(block);
    switch (id) {
    case IDC_XF_SUSTAINING:
    case IDC_XF_RELEASE:
        // The radio button ids double as the field's values, 100 sustaining and 101 release, so
        // the id needs no translation. Renumbering the controls would change the meaning of stored
        // parameters.
        p->whichLoop =
            DlgWhichRadioButton(window, IDC_XF_SUSTAINING, IDC_XF_RELEASE, IDC_XF_SUSTAINING);
        return 1;
    case IDC_XF_LOOP:
        p->loopFade = IsDlgButtonChecked(window, IDC_XF_LOOP) ? 1 : 0;
        return 1;
    case IDC_XF_POST:
        p->postFade = IsDlgButtonChecked(window, IDC_XF_POST) ? 1 : 0;
        return 1;
    case IDC_XF_LOOP_PERCENT:
        p->loopPercent = static_cast<uint32_t>(
            SendDlgItemMessageA(window, IDC_XF_LOOP_PERCENT, FCM_GETPOS, 0, 0));
        return 1;
    case IDC_XF_POST_PERCENT:
        p->postPercent = static_cast<uint32_t>(
            SendDlgItemMessageA(window, IDC_XF_POST_PERCENT, FCM_GETPOS, 0, 0));
        return 1;
    default:
        return 0;
    }
}

// A crossfade that is switched off keeps its percentage in the block; only its trackbar and text
// are greyed, so switching it on again brings the old length back.
void ShowSwitch(HWND window, int check, int trackbar, int text, bool on) {
    CheckDlgButton(window, check, on ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(window, trackbar), on);
    EnableWindow(GetDlgItem(window, text), on);
}

void ShowPercent(HWND window, int trackbar, int text, uint32_t percent) {
    ZmSetDlgItemText(window, text, "%u %%", percent);
    SendDlgItemMessageA(window, trackbar, FCM_SETPOS, 1, static_cast<LPARAM>(percent));
}

// Shows one field of the block. The radio buttons return early because the drawing depends only on
// the switches and percentages; the other ids go on to refresh the graphic.
int ShowControl(HWND window, void* block, int id) {
    auto* p = static_cast<CrossfadeParams*>(block);
    switch (id) {
    case IDC_XF_SUSTAINING:
    case IDC_XF_RELEASE:
        CheckRadioButton(window, IDC_XF_SUSTAINING, IDC_XF_RELEASE, p->whichLoop);
        return 1;
    case IDC_XF_LOOP:
        ShowSwitch(window, IDC_XF_LOOP, IDC_XF_LOOP_PERCENT, IDC_XF_LOOP_TEXT, p->loopFade != 0);
        break;
    case IDC_XF_POST:
        ShowSwitch(window, IDC_XF_POST, IDC_XF_POST_PERCENT, IDC_XF_POST_TEXT, p->postFade != 0);
        break;
    case IDC_XF_LOOP_PERCENT:
        ShowPercent(window, IDC_XF_LOOP_PERCENT, IDC_XF_LOOP_TEXT, p->loopPercent);
        break;
    case IDC_XF_POST_PERCENT:
        ShowPercent(window, IDC_XF_POST_PERCENT, IDC_XF_POST_TEXT, p->postPercent);
        break;
    default:
        return 0;
    }
    // WM_PAINT brings no parameters, so LoopGraphicWndProc draws from this copy. Without it the
    // graphic would keep showing the previous settings.
    g_loopGraphicParams = *p;
    InvalidateRect(GetDlgItem(window, IDC_XF_GRAPHIC), nullptr, TRUE);
    return 1;
}

const PresetDialogSpec kSpec = {
    MakePresetTable(g_crossfadePresets),
    ValidateBlock,
    ShowControl,
    ReadControl,
    kShownControls,
    static_cast<int>(sizeof(kShownControls) / sizeof(kShownControls[0])),
    nullptr, // the preview is answered below: both crossfades off needs no progress display
    false,
};

// The preview mode of the selected combo item; no selection keeps the mode.
void UpdatePreviewMode(HWND window) {
    const LRESULT item = SendDlgItemMessageA(window, IDC_XF_PREVIEW_MODE, CB_GETCURSEL, 0, 0);
    if (item == CB_ERR) return;
    // The mode comes from the item's data, not its index, so it stays right even if the combo box
    // orders its items differently from kPreviewModeTexts.
    g_previewMode = static_cast<int32_t>(
        SendDlgItemMessageA(window, IDC_XF_PREVIEW_MODE, CB_GETITEMDATA, item, 0));
}

BOOL OnInitDialog(HWND window) {
    // Matches ValidateCrossfadeParams, which forces the sustaining loop while this flag is 0.
    if (!g_releaseLoopAvailable) EnableWindow(GetDlgItem(window, IDC_XF_RELEASE), FALSE);
    for (int trackbar : {IDC_XF_LOOP_PERCENT, IDC_XF_POST_PERCENT}) {
        // The limits repeat kCrossfadePercentMin and kCrossfadePercentMax; change them together,
        // or the validator will alter positions the trackbar allows.
        SendDlgItemMessageA(window, trackbar, FCM_SETMIN, 0, 1);
        SendDlgItemMessageA(window, trackbar, FCM_SETMAX, 0, 100);
    }
    for (int32_t mode = 0; mode <= kPreviewModeLast; ++mode) {
        const LRESULT item = SendDlgItemMessageA(window, IDC_XF_PREVIEW_MODE, CB_ADDSTRING, 0,
                                                 reinterpret_cast<LPARAM>(kPreviewModeTexts[mode]));
        SendDlgItemMessageA(window, IDC_XF_PREVIEW_MODE, CB_SETITEMDATA, item, mode);
    }
    // Clamped before the selection is set, since an index outside the list would leave the combo
    // box with nothing selected.
    if (g_previewMode < 0) g_previewMode = 0;
    if (g_previewMode > kPreviewModeLast) g_previewMode = kPreviewModeLast;
    SendDlgItemMessageA(window, IDC_XF_PREVIEW_MODE, CB_SETCURSEL, g_previewMode, 0);
    // The brushes are made before the window procedure is replaced, so a paint through
    // LoopGraphicWndProc finds them ready.
    CreateLoopBrushes();
    if (HWND graphic = GetDlgItem(window, IDC_XF_GRAPHIC)) {
        // The call returns the previous procedure, needed for every message the graphic doesn't
        // handle itself. Passing a procedure through LONG works only where pointers are 32 bits
        // wide.
        g_prevGraphicProc = reinterpret_cast<WNDPROC>(
            SetWindowLongA(graphic, GWL_WNDPROC, reinterpret_cast<LONG>(LoopGraphicWndProc)));
    }
    return TRUE;
}

BOOL OnDestroy(HWND window) {
    // Child windows still exist during the parent's WM_DESTROY, so the graphic can get its own
    // procedure back. Its remaining messages then bypass LoopGraphicWndProc and the pointer
    // cleared here.
    HWND graphic = GetDlgItem(window, IDC_XF_GRAPHIC);
    if (graphic && g_prevGraphicProc) {
        SetWindowLongA(graphic, GWL_WNDPROC, reinterpret_cast<LONG>(g_prevGraphicProc));
        g_prevGraphicProc = nullptr;
    }
    DeleteLoopBrushes();
    return TRUE;
}

// Writes the trackbar's position straight into the dialog's block, so the text and the graphic
// follow the thumb while it is dragged. Scroll messages from other controls are left unhandled.
BOOL OnScroll(HWND window, WPARAM wParam, LPARAM lParam) {
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    if (id != IDC_XF_LOOP_PERCENT && id != IDC_XF_POST_PERCENT) return FALSE;
    PresetDialogInfo* info = DialogInfo(window);
    if (!info || !info->params) return TRUE;
    auto* p = static_cast<CrossfadeParams*>(info->params);
    uint32_t& field = id == IDC_XF_LOOP_PERCENT ? p->loopPercent : p->postPercent;
    const int position = Trackbar_DefScrollProc(WM_HSCROLL, wParam, lParam, 1, 0);
    // Moving from 25 to 26 stores 26, shows "26 %" and repaints; a message that leaves the
    // position unchanged costs no repaint.
    if (static_cast<uint32_t>(position) != field) {
        field = static_cast<uint32_t>(position);
        ShowControl(window, p, id);
    }
    return TRUE;
}

// Processes the preview copy in place. With both crossfades off the answer is 1 at once and the
// copy stays as it is; a cancelled or failed run answers 0.
BOOL OnPreview(HWND window, CrossfadeParams* block) {
    PresetDialogInfo* info = DialogInfo(window);
    if (!ValidateCrossfadeParams(window, block)) return DialogResult(window, 0);
    if (!block->loopFade && !block->postFade) return DialogResult(window, 1);
    if (!info || !info->soundFile || !info->previewFile) return DialogResult(window, 0);
    ProgressPrepare(window, g_progress, 0, 0, 0x12);
    // Loop positions come from the document while the samples changed are those of the copy, and
    // the final 1 skips the undo data. If only the loop crossfade is on and the loop starts at
    // frame 0, nothing is left to do: the result is -1 and the answer 0.
    const int result = CrossfadeLoop(info->soundFile, info->previewFile, block, 1);
    ProgressUnprepare(g_progress);
    return DialogResult(window, result == 0 ? 1 : 0);
}

int32_t ChannelSelectOf(const SoundFile* sf) {
    return sf->channels == 2 ? 2 : 0;
}

BOOL OnPreviewSource(HWND window, PreviewRange* range) {
    PresetDialogInfo* info = DialogInfo(window);
    if (!info || !info->soundFile || !range) return DialogResult(window, 0);
    range->first = 0;
    // Here the field holds the last frame, 999 for a file of 1000 frames; OnPlayRange puts a frame
    // count into the same field.
    range->lastOrCount = info->soundFile->lengthSamples - 1;
    range->channelSelect = ChannelSelectOf(info->soundFile);
    range->kind = 3;
    return DialogResult(window, 1);
}

BOOL OnPlayRange(HWND window, PreviewRange* range) {
    // Picks up the combo box's current choice first, because no command handler tracks it.
    UpdatePreviewMode(window);
    PresetDialogInfo* info = DialogInfo(window);
    if (!info || !info->soundFile || !info->params || !range) return DialogResult(window, 0);
    SoundFile* doc = info->soundFile;
    const auto* p = static_cast<const CrossfadeParams*>(info->params);
    const SampleLoopRecord* loop = GetSampleLoop(doc, p->whichLoop);
    if (!loop) return DialogResult(window, 0);
    range->channelSelect = ChannelSelectOf(doc);
    switch (g_previewMode) {
    case 1:
        range->first = loop->start;
        // From the loop start to the end of the file: a loop starting at frame 200 of 1000 plays
        // 800 frames.
        range->lastOrCount = doc->lengthSamples - loop->start;
        break;
    case 2:
        range->first = 0;
        range->lastOrCount = doc->lengthSamples;
        break;
    default:
        range->first = loop->start;
        // The loop's end is inclusive, hence the + 1: frames 200 to 599 are 400 frames. The other
        // two modes leave `kind` as the caller filled it.
        range->lastOrCount = loop->end - loop->start + 1;
        range->kind = -1;
        break;
    }
    return DialogResult(window, 1);
}

// Leaves `brush` selected; DrawLoopGraphic restores the original one after its last region.
void FillRegion(HDC dc, HBRUSH brush, const POINT* points, int count) {
    SelectObject(dc, brush);
    Polygon(dc, points, count);
}

} // namespace

void CreateLoopBrushes() {
    // Releases any earlier set first, so calling this twice doesn't leak brushes.
    DeleteLoopBrushes();
    const COLORREF colour = ZmGetUIColor(18);
    g_preLoopBrush = CreateHatchBrush(HS_BDIAGONAL, colour);
    g_loopBrush = CreateHatchBrush(HS_HORIZONTAL, colour);
    g_postLoopBrush = CreateHatchBrush(HS_FDIAGONAL, colour);
}

void DeleteLoopBrushes() {
    // Clearing each handle makes a second call harmless. None of the brushes may still be selected
    // into a device context here, or GDI can't delete it.
    for (HBRUSH* brush : {&g_preLoopBrush, &g_loopBrush, &g_postLoopBrush}) {
        if (*brush) DeleteObject(*brush);
        *brush = nullptr;
    }
}

int DrawLoopGraphic(HWND control, HDC dc, const RECT* rect, const CrossfadeParams* params) {
    // Only the right and bottom edges are read, so the rectangle has to start at 0, 0.
    const int w = rect->right, h = rect->bottom;
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // The brush is borrowed from the parent's answer and therefore not deleted here.
    const auto background = reinterpret_cast<HBRUSH>(
        SendMessageA(GetParent(control), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(control)));
    FillRect(dc, rect, background);

    // Pixels left over by the division go to the middle region: a width of 302 gives x1 = 100 and
    // x2 = 202, so the loop is 102 wide and its neighbours 100 each.
    const int third = w / 3;
    const int x1 = third, x2 = w - third;
    // Keeps the gaps between hatch lines unfilled, so that neither of two crossing patterns paints
    // out the other.
    SetBkMode(dc, TRANSPARENT);
    const HGDIOBJ oldBrush = SelectObject(dc, g_preLoopBrush);
    // Rectangle leaves out its right and bottom edges; the + 1 puts this border on column x1,
    // which the loop region shares as its left edge.
    Rectangle(dc, 0, 0, x1 + 1, h);

    if (!params->loopFade) {
        SelectObject(dc, g_loopBrush);
        Rectangle(dc, x1, 0, x2, h);
    } else {
        // With w = 300, x1 = 100 and x2 = 200, 25 % gives d = 99 * 25 / 100 = 24. The loop falls
        // from full height at column 175 to nothing at 199 while the pre-loop data rises over the
        // same columns. At 100 % d is 99 and the ramps begin at x1.
        const int d = static_cast<int>((int64_t(x2 - x1 - 1) * params->loopPercent) / 100);
        const POINT loop[] = {{x1, h - 1}, {x1, 0}, {x2 - d - 1, 0}, {x2 - 1, h - 1}};
        FillRegion(dc, g_loopBrush, loop, 4);
        const POINT preLoop[] = {{x2 - 1, 0}, {x2 - 1, h - 1}, {x2 - d - 1, h - 1}};
        FillRegion(dc, g_preLoopBrush, preLoop, 3);
    }

    if (!params->postFade) {
        SelectObject(dc, g_postLoopBrush);
        Rectangle(dc, x2 - 1, 0, w, h);
    } else {
        // With the same width, 25 % gives d2 = 100 * 25 / 100 = 25: the loop falls from column 199
        // to 224 as the post-loop data rises. At 100 % the ramps end at w - 1, the last column.
        const int d2 = static_cast<int>((int64_t(w - x2) * params->postPercent) / 100);
        const POINT loopOn[] = {{x2 - 1, 0}, {x2 - 1, h - 1}, {x2 + d2 - 1, h - 1}};
        FillRegion(dc, g_loopBrush, loopOn, 3);
        const POINT post[] = {{x2 - 1, h - 1}, {x2 + d2 - 1, 0}, {w - 1, 0}, {w - 1, h - 1}};
        FillRegion(dc, g_postLoopBrush, post, 4);
    }
    // Frees the hatch brushes from the device context, which DeleteLoopBrushes relies on.
    SelectObject(dc, oldBrush);

    const HFONT font = ZmGetUIFont(102);
    const HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    // Opaque text clears the hatching behind the letters so the labels stay readable. TextOutA
    // takes explicit lengths, so a changed label needs its count changed too.
    SetBkMode(dc, OPAQUE);
    TextOutA(dc, 3, 3, "Pre-Loop", 8);
    TextOutA(dc, x1 + 3, 3, "Loop", 4);
    TextOutA(dc, x2 + 2, 3, "Post-Loop", 9);
    if (oldFont) SelectObject(dc, oldFont);
    return 1;
}

// Takes over painting alone; everything else goes to the control's former procedure, which must
// therefore be stored before this one is installed.
LRESULT CALLBACK LoopGraphicWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT)
        return CallWindowProcA(g_prevGraphicProc, window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT rect;
    GetClientRect(window, &rect);
    const int w = rect.right, h = rect.bottom;
    HDC memory = CreateCompatibleDC(dc);
    // Made from the window's context, not the memory one: a new memory context holds a monochrome
    // bitmap, and a bitmap compatible with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    if (memory && bitmap) {
        const HGDIOBJ old = SelectObject(memory, bitmap);
        DrawLoopGraphic(window, memory, &rect, &g_loopGraphicParams);
        BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
        // The bitmap must be deselected before it can be deleted.
        SelectObject(memory, old);
    } else {
        // When the off-screen bitmap can't be had, the same drawing goes straight to the window.
        DrawLoopGraphic(window, dc, &rect, &g_loopGraphicParams);
    }
    // Each handle is tested separately, since one may exist when creating the other failed.
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    EndPaint(window, &paint);
    return 0;
}

INT_PTR CALLBACK CrossfadeLoopDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(window);
    case WM_DESTROY:
        return OnDestroy(window);
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id != IDC_XF_SUSTAINING && id != IDC_XF_RELEASE && id != IDC_XF_LOOP &&
            id != IDC_XF_POST)
            return FALSE;
        if (PresetDialogInfo* info = DialogInfo(window); info && info->params) {
            // Reading before showing makes a click take effect in the block first; ShowControl
            // then enables or greys the matching trackbar from the new value.
            ReadControl(window, info->params, id);
            ShowControl(window, info->params, id);
        }
        return TRUE;
    }
    case WM_HSCROLL:
        return OnScroll(window, wParam, lParam);
    case PDM_GETPARAMS:
        // LOWORD yields 65535 for -1, hence the signed cast. ReadControl can't reach the preview
        // mode, which lives outside the block, so it is fetched here before the shared handler
        // reads the fields.
        if (static_cast<int16_t>(LOWORD(wParam)) == -1) UpdatePreviewMode(window);
        return HandlePresetMessage(kSpec, window, message, wParam, lParam);
    case PDM_SETPARAMS:
    case PDM_VALIDATE:
        return HandlePresetMessage(kSpec, window, message, wParam, lParam);
    case PDM_PREVIEW:
        return OnPreview(window, reinterpret_cast<CrossfadeParams*>(lParam));
    case PDM_GETPREVIEWSOURCE:
        return OnPreviewSource(window, reinterpret_cast<PreviewRange*>(lParam));
    case PDM_GETPLAYRANGE:
        return OnPlayRange(window, reinterpret_cast<PreviewRange*>(lParam));
    default:
        return FALSE;
    }
}
