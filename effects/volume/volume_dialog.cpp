// The Volume dialog (template 100): one fader for the gain and a label that shows it.
//
// The fader runs from -6000 (-Inf) to 2000 (+20 dB) in hundredths of a decibel; while the
// user drags it the live block follows. The PDM messages go to the shared preset handling;
// this file carries the fader, its label and the preview, which scales the host's preview copy
// exactly as the command scales the document.
#include "preset_dialog.h"
#include "undo_progress.h"
#include "volume/volume.h"
#include "volume/volume_ids.h"
#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

constexpr char kVolumeTitle[] = "Volume";
constexpr int kFaderSmallStep = 1;
constexpr int kFaderLargeStep = 100;

int PreviewVolume(HWND, PresetDialogInfo* info, void* block, WPARAM) {
    SoundFile* p = info->previewFile;
    const int32_t n = p->selEnd - p->selStart + 1;
    ProgressInitEx(nullptr, g_progress, kVolumeTitle, n);
    const int32_t ratio = VolumeRatio(*static_cast<const VolumeParams*>(block));
    int outcome = 0;
    if (ratio != kVolumeUnity) {
        outcome = SampleModify(p, kModifyScale, p->selStart, n, p->channelSelect, ratio,
                               kVolumeUnity, ProgressCallback);
    }
    ProgressEnd(g_progress);
    return outcome;
}

constexpr int kVolumeControls[] = {IDC_VOLUME_FADER};

const PresetDialogSpec kVolumeSpec = {
    MakePresetTable(g_volumePresets),
    BlockAdapter<VolumeParams>::Validate<ValidateVolumeParams>,
    BlockAdapter<VolumeParams>::Control<ShowVolumeParam>,
    BlockAdapter<VolumeParams>::Control<ReadVolumeParam>,
    kVolumeControls,
    1,
    PreviewVolume,
    true, // wParam chooses the preview's progress mode
};

BOOL OnInitDialog(HWND window) {
    SendDlgItemMessageA(window, IDC_VOLUME_FADER, FCM_SETMIN, 0, kVolumeGainMin);
    SendDlgItemMessageA(window, IDC_VOLUME_FADER, FCM_SETMAX, 0, kVolumeGainMax);
    return TRUE;
}

BOOL OnVScroll(HWND window, WPARAM wParam, LPARAM lParam) {
    const int v = Fader_DefScrollProc(WM_VSCROLL, wParam, lParam, kFaderSmallStep, kFaderLargeStep);
    VolumeParams* live = LiveBlock<VolumeParams>(window);
    if (live != nullptr && v != live->gain) {
        live->gain = v;
        ShowVolumeParam(window, live, IDC_VOLUME_FADER);
    }
    return FALSE;
}

} // namespace

int ShowVolumeParam(HWND window, VolumeParams* block, int id) {
    if (id != IDC_VOLUME_FADER) return 0;
    char text[40];
    ZmFormatdBPercent(text, block->gain, 2, 2, kVolumeGainMin);
    SetDlgItemTextA(window, IDC_VOLUME_VALUE, text);
    SendDlgItemMessageA(window, IDC_VOLUME_FADER, FCM_SETPOS, 1, block->gain);
    return 1;
}

int ReadVolumeParam(HWND window, VolumeParams* block, int id) {
    if (id != IDC_VOLUME_FADER) return 0;
    block->gain =
        static_cast<int32_t>(SendDlgItemMessageA(window, IDC_VOLUME_FADER, FCM_GETPOS, 0, 0));
    return 1;
}

INT_PTR CALLBACK VolumeDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(window);
    case WM_COMMAND:
        return FALSE;
    case WM_VSCROLL:
        return OnVScroll(window, wParam, lParam);
    default:
        return HandlePresetMessage(kVolumeSpec, window, message, wParam, lParam);
    }
}
