// The Smooth/Enhance dialog (template 108): a trackbar from -5 to 5 with its value beside it.
#include "smooth.h"
#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

// Show, Read and Validate only cast the untyped block that the preset handling passes, so that the
// typed functions can stand in kDialog.
int Show(HWND window, void* block, int id) {
    return ShowSmoothControl(window, static_cast<SmoothParams*>(block), id);
}
int Read(HWND window, void* block, int id) {
    return ReadSmoothControl(window, static_cast<SmoothParams*>(block), id);
}
int Validate(HWND window, void* block) {
    return ValidateSmoothParams(window, static_cast<SmoothParams*>(block));
}

// Runs the command's own filter on the host's preview file with the block it is handed. No undo
// entry is made here, as the document itself is not touched.
int Preview(HWND, PresetDialogInfo* info, void* block, WPARAM) {
    SoundFile* pv = info->previewFile;
    // The difference is one less than the frame count, so adding a whole blockSize rounds up just
    // as the command does: 4097 frames in blocks of 4096 give (4096 + 4096) / 4096 = 2 steps.
    const uint32_t steps =
        (static_cast<uint32_t>(pv->selEnd - pv->selStart) + pv->blockSize) / pv->blockSize;
    ProgressInitEx(nullptr, g_progress, "Smooth/Enhance", static_cast<int>(steps));
    const int32_t r = SmoothEnhanceFilter(pv, static_cast<SmoothParams*>(block));
    FlushBuffer(pv);
    ProgressEnd(g_progress);
    return r;
}

const int kControls[] = {IDC_SMOOTH_TRACKBAR};

// The 1 is the number of ids in kControls and must grow with that list.
const PresetDialogSpec kDialog = {
    MakePresetTable(g_smoothPresets), Validate, Show, Read, kControls, 1, Preview, true,
};

} // namespace

// Updates the number and the trackbar together, so that both follow a preset or a drag.
int ShowSmoothControl(HWND window, SmoothParams* params, int id) {
    if (id != IDC_SMOOTH_TRACKBAR) return 0;
    ZmSetDlgItemText(window, IDC_SMOOTH_VALUE, "%d", params->operation);
    SendDlgItemMessageA(window, IDC_SMOOTH_TRACKBAR, FCM_SETPOS, 1, params->operation);
    return 1;
}

// Takes the value from the trackbar, not from the number beside it, and stores it unclamped;
// ValidateSmoothParams enforces the range.
int ReadSmoothControl(HWND window, SmoothParams* params, int id) {
    if (id != IDC_SMOOTH_TRACKBAR) return 0;
    params->operation =
        static_cast<int32_t>(SendDlgItemMessageA(window, IDC_SMOOTH_TRACKBAR, FCM_GETPOS, 0, 0));
    return 1;
}

INT_PTR CALLBACK SmoothEnhanceDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The same limits as in ValidateSmoothParams and the filter table; a wider range needs
        // changes in all three.
        SendDlgItemMessageA(window, IDC_SMOOTH_TRACKBAR, FCM_SETMIN, 0, -5);
        SendDlgItemMessageA(window, IDC_SMOOTH_TRACKBAR, FCM_SETMAX, 0, 5);
        const HFONT font = ZmGetUIFont(100);
        SendDlgItemMessageA(window, IDC_SMOOTH_LABEL_SMOOTH, WM_SETFONT,
                            reinterpret_cast<WPARAM>(font), 0);
        SendDlgItemMessageA(window, IDC_SMOOTH_LABEL_ENHANCE, WM_SETFONT,
                            reinterpret_cast<WPARAM>(font), 0);
        return TRUE;
    }
    case WM_HSCROLL: {
        auto* params = LiveBlock<SmoothParams>(window);
        // Without a live block there is nowhere to store the new value, so the scroll is ignored.
        if (params == nullptr) return FALSE;
        const int value = Trackbar_DefScrollProc(WM_HSCROLL, wParam, lParam, 1, 0);
        // The block is written and the controls redrawn only on a real change, so repeated
        // notifications at the same position cost nothing more.
        if (value != params->operation) {
            params->operation = value;
            ShowSmoothControl(window, params, IDC_SMOOTH_TRACKBAR);
        }
        return FALSE;
    }
    default:
        return HandlePresetMessage(kDialog, window, message, wParam, lParam);
    }
}
