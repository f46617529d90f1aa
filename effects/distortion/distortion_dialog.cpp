// The Distortion dialog (template 104): four level faders and the hard-clip switch, which turns
// the fourth fader from the curvature into the clamp level.
#include "distortion.h"
#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

// Ties a fader to the label that shows its value and, by member pointer, to the field it edits, so
// the same code serves all four levels.
struct FaderField {
    int fader;
    int label;
    int32_t DistortionParams::*field;
};

constexpr FaderField kFaders[] = {
    {IDC_DISTORTION_DRY, IDC_DISTORTION_DRY_VALUE, &DistortionParams::dryOut},
    {IDC_DISTORTION_DISTORTED, IDC_DISTORTION_DISTORTED_VALUE, &DistortionParams::distortedOut},
    {IDC_DISTORTION_THRESHOLD, IDC_DISTORTION_THRESHOLD_VALUE, &DistortionParams::threshold},
    {IDC_DISTORTION_CURVATURE, IDC_DISTORTION_CURVATURE_VALUE, &DistortionParams::curvature},
};

// Null means the id is not one of the four faders; the show and read functions turn that into 0,
// and the scroll handler ignores it.
const FaderField* FaderById(int id) {
    for (const FaderField& f : kFaders)
        if (f.fader == id) return &f;
    return nullptr;
}

// Show, Read and Validate only restore the block's type, because the callbacks in kDialog take it
// as void*.
int Show(HWND window, void* block, int id) {
    return ShowDistortionControl(window, static_cast<DistortionParams*>(block), id);
}
int Read(HWND window, void* block, int id) {
    return ReadDistortionControl(window, static_cast<DistortionParams*>(block), id);
}
int Validate(HWND window, void* block) {
    return ValidateDistortionParams(window, static_cast<DistortionParams*>(block));
}

// The dialog's block keeps its levels in tenths of a decibel through the preview.
int Preview(HWND, PresetDialogInfo* info, void* block, WPARAM) {
    SoundFile* pv = info->previewFile;
    ProgressInitEx(nullptr, g_progress, "Distortion", pv->selEnd - pv->selStart + 1);
    // The result is held until the flush and the end of the progress display are done, so a failed
    // or cancelled run is closed the same way as a good one.
    const int32_t r = DistortSelection(pv, static_cast<DistortionParams*>(block));
    FlushBuffer(pv);
    ProgressEnd(g_progress);
    return r;
}

// The 5 in kDialog is the length of this array, so adding or removing a control means changing
// both.
const int kControls[] = {IDC_DISTORTION_THRESHOLD, IDC_DISTORTION_CURVATURE,
                         IDC_DISTORTION_DISTORTED, IDC_DISTORTION_DRY, IDC_DISTORTION_HARD_CLIP};

const PresetDialogSpec kDialog = {
    MakePresetTable(g_distortionPresets), Validate, Show, Read, kControls, 5, Preview, false,
};

void SetRange(HWND window, int id, int minimum, int maximum) {
    SendDlgItemMessageA(window, id, FCM_SETMIN, 0, minimum);
    SendDlgItemMessageA(window, id, FCM_SETMAX, 0, maximum);
}

} // namespace

// The hard-clip id also rewrites the curvature fader's caption, since that field serves as the
// clamp level when hardClip is 1.
int ShowDistortionControl(HWND window, DistortionParams* params, int id) {
    if (id == IDC_DISTORTION_HARD_CLIP) {
        CheckDlgButton(window, IDC_DISTORTION_HARD_CLIP, params->hardClip);
        SetDlgItemTextA(window, IDC_DISTORTION_CURVATURE_CAPTION,
                        params->hardClip == 1 ? "&Clamp level\n(-Inf. to 0 dB)"
                                              : "&Curvature\n(-Inf. to 0 dB)");
        return 1;
    }
    const FaderField* f = FaderById(id);
    if (f == nullptr) return 0;
    const int32_t value = params->*(f->field);
    char text[64] = {};
    ZmFormatdBPercent(text, value, 2, 1, -800);
    SetDlgItemTextA(window, f->label, text);
    SendDlgItemMessageA(window, f->fader, FCM_SETPOS, 1, value);
    return 1;
}

// Stores the control's state as it comes, without clamping; the limits are left to the fader
// ranges and ValidateDistortionParams.
int ReadDistortionControl(HWND window, DistortionParams* params, int id) {
    if (id == IDC_DISTORTION_HARD_CLIP) {
        params->hardClip = IsDlgButtonChecked(window, IDC_DISTORTION_HARD_CLIP);
        return 1;
    }
    const FaderField* f = FaderById(id);
    if (f == nullptr) return 0;
    params->*(f->field) =
        static_cast<int32_t>(SendDlgItemMessageA(window, f->fader, FCM_GETPOS, 0, 0));
    return 1;
}

INT_PTR CALLBACK DistortionDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // These ranges repeat the limits in ValidateDistortionParams, so the two must be changed
        // together. Only the distorted output goes above 0, up to 400, which is 40 dB.
        SetRange(window, IDC_DISTORTION_THRESHOLD, -800, 0);
        SetRange(window, IDC_DISTORTION_CURVATURE, -800, 0);
        SetRange(window, IDC_DISTORTION_DISTORTED, -800, 400);
        SetRange(window, IDC_DISTORTION_DRY, -800, 0);
        return TRUE;
    case WM_COMMAND: {
        if (LOWORD(wParam) != IDC_DISTORTION_HARD_CLIP) return FALSE;
        auto* params = LiveBlock<DistortionParams>(window);
        if (params == nullptr) return FALSE;
        // Read first: showing sets the box and the caption from the block, so the other order
        // would put the old state back and lose the click.
        ReadDistortionControl(window, params, IDC_DISTORTION_HARD_CLIP);
        ShowDistortionControl(window, params, IDC_DISTORTION_HARD_CLIP);
        return TRUE;
    }
    case WM_VSCROLL: {
        auto* params = LiveBlock<DistortionParams>(window);
        if (params == nullptr) return TRUE;
        const int value = Fader_DefScrollProc(WM_VSCROLL, wParam, lParam, 1, 10);
        const FaderField* f = FaderById(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
        // An unchanged position needs no redraw. Otherwise the field is set first, because
        // ShowDistortionControl takes both the label text and the fader position from the block.
        if (f != nullptr && params->*(f->field) != value) {
            params->*(f->field) = value;
            ShowDistortionControl(window, params, f->fader);
        }
        return TRUE;
    }
    default:
        return HandlePresetMessage(kDialog, window, message, wParam, lParam);
    }
}
