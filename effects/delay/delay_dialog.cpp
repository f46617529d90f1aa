// The Delay/Echo dialog (template 103): delay and decay times in seconds (edits with spin
// arrows), the delayed and dry levels (faders with value labels), and the two check boxes.
//
// The PDM messages go to the shared preset handling; this file carries the controls, the
// scroll handling that keeps the live block in step, and the preview, which processes the
// host's preview copy completely with the command's own processing.
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "delay.h"
#include "delay_ids.h"
#include "preset_dialog.h"
#include "undo_progress.h"
#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

// Moves the delay settings between a DelayParams block and the dialog's controls. ShowDelayParam
// goes from block to controls and ReadDelayParam the other way, one control id at a time, and
// kDelayDialog hands both to the shared preset handling. DelayEchoDlgProc keeps initialisation,
// commands and scrolling here and passes other messages on. OnCommand and OnVScroll change the
// live block directly and then redraw from it, so the block and not the control is what counts.
constexpr int kFaderSmallStep = 1;
constexpr int kFaderLargeStep = 10;
constexpr int kSpinSmallStep = 1;
constexpr int kSpinLargeStep = 10000;
constexpr int kBuddyFlags = 15;
constexpr int kEditChars = 15; // 14 characters and the zero

// Seconds typed in an edit as time units, truncated toward zero. A product within a millionth
// of a unit of a whole number is that number: 0.29 s is 29000 units although 0.29 * 100000.0
// is 28999.999... in binary floating point. Beyond the 32-bit range the nearest end is taken.
int32_t SecondsToUnits(double seconds) {
    // 0.123456 s gives 12345.6; the nearest whole number is 0.4 away, far outside the tolerance,
    // so the fraction is cut and 12345 comes back.
    double units = seconds * static_cast<double>(kDelayTimeUnits);
    const double nearest = std::nearbyint(units);
    if (std::fabs(units - nearest) < 1e-6) units = nearest;
    // Both limits are tested before the cast, because converting a double outside the int32_t
    // range is undefined. 21475 s would be 2147500000 units and becomes INT32_MAX.
    if (units >= 2147483647.0) return INT32_MAX;
    if (units <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(units);
}

void ShowTime(HWND window, int edit, int spinner, int32_t value) {
    char format[32];
    InternationalizeFmt(format, "%ld#%.05ld", '#', ',');
    // The value is split into whole seconds and a rest padded to five digits: 5000 units give 0
    // and 05000. Without the padding 0.05 s would read as 0.5 s.
    ZmSetDlgItemText(window, edit, format, static_cast<long>(value / kDelayTimeUnits),
                     static_cast<long>(value % kDelayTimeUnits));
    // The spin arrows get the same value as the text, so the two agree after each redraw.
    SendDlgItemMessageA(window, spinner, FCM_SETPOS, 1, value);
}

void ShowLevel(HWND window, int fader, int label, int32_t value) {
    char text[64];
    ZmFormatdBPercent(text, value, 2, 1, kDelayLevelMin);
    SetDlgItemTextA(window, label, text);
    SendDlgItemMessageA(window, fader, FCM_SETPOS, 1, value);
}

// Leaves the field as it was when myatof reports a failure, so unreadable text keeps the previous
// time. The range of the delay or decay is not checked here.
void ReadTime(HWND window, int edit, int32_t* field) {
    char text[kEditChars];
    GetDlgItemTextA(window, edit, text, kEditChars);
    double seconds = 0.0;
    if (myatof(text, &seconds) == 0) *field = SecondsToUnits(seconds);
}

// The shared handling knows the block only as void*; the cast relies on kDelayDialog being used
// with DelayParams blocks alone.
int Preview(HWND, PresetDialogInfo* info, void* block, WPARAM) {
    return RunDelayEcho(info->previewFile, static_cast<const DelayParams*>(block));
}

// Each id here has a case in ShowDelayParam and in ReadDelayParam, which return 0 for others. Spin
// arrows, value labels and the caption are left out because they are updated along with their main
// control.
constexpr int kDelayControls[] = {IDC_DELAY_TIME, IDC_DELAY_DECAY,    IDC_DELAY_OUT,
                                  IDC_DELAY_DRY,  IDC_DELAY_MULTIPLE, IDC_DELAY_PRE};

const PresetDialogSpec kDelayDialog = {
    MakePresetTable(g_delayPresets),
    BlockAdapter<DelayParams>::Validate<ValidateDelayParams>,
    BlockAdapter<DelayParams>::Control<ShowDelayParam>,
    BlockAdapter<DelayParams>::Control<ReadDelayParam>,
    kDelayControls,
    static_cast<int>(sizeof kDelayControls / sizeof kDelayControls[0]),
    Preview,
    false,
};

// Sets ranges and ties each pair of spin arrows to its edit; no setting is read or shown here.
BOOL OnInitDialog(HWND window) {
    SendDlgItemMessageA(window, IDC_DELAY_TIME_SPIN, FCM_SETMIN, 0, kDelayTimeMin);
    SendDlgItemMessageA(window, IDC_DELAY_TIME_SPIN, FCM_SETMAX, 0, kDelayTimeMax);
    SendDlgItemMessageA(window, IDC_DELAY_TIME_SPIN, FCM_SETBUDDY,
                        reinterpret_cast<WPARAM>(GetDlgItem(window, IDC_DELAY_TIME)), kBuddyFlags);
    SendDlgItemMessageA(window, IDC_DELAY_DECAY_SPIN, FCM_SETMIN, 0, kDecayTimeMin);
    SendDlgItemMessageA(window, IDC_DELAY_DECAY_SPIN, FCM_SETMAX, 0, kDecayTimeMax);
    SendDlgItemMessageA(window, IDC_DELAY_DECAY_SPIN, FCM_SETBUDDY,
                        reinterpret_cast<WPARAM>(GetDlgItem(window, IDC_DELAY_DECAY)), kBuddyFlags);
    for (const int fader : {IDC_DELAY_OUT, IDC_DELAY_DRY}) {
        SendDlgItemMessageA(window, fader, FCM_SETMIN, 0, kDelayLevelMin);
        SendDlgItemMessageA(window, fader, FCM_SETMAX, 0, kDelayLevelMax);
    }
    // TRUE lets Windows give the focus to the default control.
    return TRUE;
}

BOOL OnCommand(HWND window, WPARAM wParam) {
    if (LOWORD(wParam) != IDC_DELAY_MULTIPLE) return FALSE;
    if (DelayParams* live = LiveBlock<DelayParams>(window)) {
        // The box must be stored before it is shown: ShowDelayParam sets the check mark and the
        // decay controls from the block, so the reverse order would undo the click.
        ReadDelayParam(window, live, IDC_DELAY_MULTIPLE);
        ShowDelayParam(window, live, IDC_DELAY_MULTIPLE);
    }
    return TRUE;
}

// Turns the scrolled control into a pointer to its block member, gets the new value and redraws on
// a change. Without a live block, or for an unknown control, nothing is touched.
BOOL OnVScroll(HWND window, WPARAM wParam, LPARAM lParam) {
    DelayParams* live = LiveBlock<DelayParams>(window);
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    if (live == nullptr) return FALSE;
    int32_t* field = nullptr;
    // ShowDelayParam and ReadTime work with the edit's id, so for spin arrows this is replaced by
    // the id of their edit.
    int shown = id;
    switch (id) {
    case IDC_DELAY_OUT:
        field = &live->delayOut;
        break;
    case IDC_DELAY_DRY:
        field = &live->dryOut;
        break;
    case IDC_DELAY_TIME_SPIN:
        field = &live->delayTime;
        shown = IDC_DELAY_TIME;
        break;
    case IDC_DELAY_DECAY_SPIN:
        field = &live->decayTime;
        shown = IDC_DELAY_DECAY;
        break;
    default:
        return FALSE;
    }
    int value;
    if (id == IDC_DELAY_OUT || id == IDC_DELAY_DRY) {
        value = Fader_DefScrollProc(WM_VSCROLL, wParam, lParam, kFaderSmallStep, kFaderLargeStep);
    } else {
        // The end of a scroll takes over what was typed in the edit before stepping from it.
        const int code = LOWORD(wParam);
        // Must come before the spinner call, which is given *field as its starting value. With
        // 50000 stored and 0.6 typed, the field becomes 60000 first and any step counts from
        // there.
        if (code == 8 || code == 9) ReadTime(window, shown, field);
        value = Spinner_DefScrollProc(WM_VSCROLL, wParam, lParam, kSpinSmallStep, kSpinLargeStep,
                                      *field);
    }
    // After ReadTime the comparison is with the typed value, so the edit is rewritten only when
    // the scroll procedure returns something else.
    if (value != *field) {
        *field = value;
        ShowDelayParam(window, live, shown);
    }
    return TRUE;
}

} // namespace

// Returns 1 when the id belongs to a parameter and 0 otherwise. The block is only read.
int ShowDelayParam(HWND window, DelayParams* block, int id) {
    switch (id) {
    case IDC_DELAY_TIME:
        ShowTime(window, IDC_DELAY_TIME, IDC_DELAY_TIME_SPIN, block->delayTime);
        break;
    case IDC_DELAY_DECAY:
        ShowTime(window, IDC_DELAY_DECAY, IDC_DELAY_DECAY_SPIN, block->decayTime);
        break;
    case IDC_DELAY_OUT:
        ShowLevel(window, IDC_DELAY_OUT, IDC_DELAY_OUT_VALUE, block->delayOut);
        break;
    case IDC_DELAY_DRY:
        ShowLevel(window, IDC_DELAY_DRY, IDC_DELAY_DRY_VALUE, block->dryOut);
        break;
    case IDC_DELAY_MULTIPLE: {
        const BOOL on = block->multiple != 0;
        CheckDlgButton(window, IDC_DELAY_MULTIPLE, on ? BST_CHECKED : BST_UNCHECKED);
        // The decay time has a meaning only with multiple echoes, so its edit, caption and arrows
        // are enabled and disabled together.
        for (const int control : {IDC_DELAY_DECAY, IDC_DELAY_DECAY_CAPTION, IDC_DELAY_DECAY_SPIN}) {
            EnableWindow(GetDlgItem(window, control), on);
        }
        break;
    }
    case IDC_DELAY_PRE:
        // Only the value 1 counts as on, the same test that RunDelayEcho uses to choose the
        // pre-delay ways.
        CheckDlgButton(window, IDC_DELAY_PRE, block->preDelay == 1 ? BST_CHECKED : BST_UNCHECKED);
        break;
    default:
        return 0;
    }
    return 1;
}

int ReadDelayParam(HWND window, DelayParams* block, int id) {
    switch (id) {
    case IDC_DELAY_TIME:
        ReadTime(window, IDC_DELAY_TIME, &block->delayTime);
        // Showing the time again puts the edit into its standard form and brings the spin arrows
        // into step; after unreadable text it restores the stored value.
        ShowDelayParam(window, block, IDC_DELAY_TIME);
        break;
    case IDC_DELAY_DECAY:
        ReadTime(window, IDC_DELAY_DECAY, &block->decayTime);
        ShowDelayParam(window, block, IDC_DELAY_DECAY);
        break;
    case IDC_DELAY_OUT:
        // The fader's position is the level itself, so it is stored without conversion.
        block->delayOut =
            static_cast<int32_t>(SendDlgItemMessageA(window, IDC_DELAY_OUT, FCM_GETPOS, 0, 0));
        break;
    case IDC_DELAY_DRY:
        block->dryOut =
            static_cast<int32_t>(SendDlgItemMessageA(window, IDC_DELAY_DRY, FCM_GETPOS, 0, 0));
        break;
    case IDC_DELAY_MULTIPLE:
        block->multiple = IsDlgButtonChecked(window, IDC_DELAY_MULTIPLE);
        break;
    case IDC_DELAY_PRE:
        // Reduced to 0 or 1 because the setting is later compared with exactly 1.
        block->preDelay = IsDlgButtonChecked(window, IDC_DELAY_PRE) != 0 ? 1 : 0;
        break;
    default:
        return 0;
    }
    return 1;
}

// The three messages handled here return directly and do not reach HandlePresetMessage.
INT_PTR CALLBACK DelayEchoDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(window);
    case WM_COMMAND:
        return OnCommand(window, wParam);
    case WM_VSCROLL:
        return OnVScroll(window, wParam, lParam);
    default:
        return HandlePresetMessage(kDelayDialog, window, message, wParam, lParam);
    }
}
