// The DC Offset dialog (template 102): remove the measured offset, or adjust by an amount in
// the file's own sample size (8-bit steps for 8-bit files). No preview.
#include <cstdio>

#include "dcoffset.h"
#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

// Connects the parameter block to the dialog's controls in both directions. Show and Read handle
// one control id at a time, and kDialog hands them to the shared preset dialog code, which
// receives the messages not handled here. Mode, check box and spinner events are handled locally:
// they fetch the live block, update it from the controls or the spinner, and show the result
// again. The sample size of the document decides which amount field is shown, read and stepped.
constexpr int kAmountChars = 12; // edit text read back, terminator included

// Without a document this answers false, so the dialog falls back to the 16-bit field, range and
// caption.
bool EightBit(HWND window) {
    const SoundFile* doc = DialogDocument(window);
    return doc != nullptr && doc->bitsPerSample == 8;
}

// Only the field matching the file's sample size is edited; the other keeps its value.
int32_t* AmountField(HWND window, DcOffsetParams* params) {
    return EightBit(window) ? &params->adjust8 : &params->adjust16;
}

// These three adapters give the typed functions the void* signatures kDialog needs; the block must
// really be a DcOffsetParams.
int Show(HWND window, void* block, int id) {
    return ShowDcOffsetControl(window, static_cast<DcOffsetParams*>(block), id);
}
int Read(HWND window, void* block, int id) {
    return ReadDcOffsetControl(window, static_cast<DcOffsetParams*>(block), id);
}
int Validate(HWND window, void* block) {
    return ValidateDcOffsetParams(window, static_cast<DcOffsetParams*>(block));
}

// IDC_DCOFFSET_AUTO stands for both radio buttons, since Show and Read treat the pair as one
// setting. The spinner is left out because showing the amount also sets its position. The length
// is repeated as the 3 in kDialog and must follow changes here.
const int kControls[] = {IDC_DCOFFSET_AUTO, IDC_DCOFFSET_AMOUNT, IDC_DCOFFSET_FIVE_SECONDS};

const PresetDialogSpec kDialog = {
    MakePresetTable(g_dcOffsetPresets), Validate, Show, Read, kControls, 3, nullptr, false,
};

} // namespace

int ShowDcOffsetControl(HWND window, DcOffsetParams* params, int id) {
    switch (id) {
    case IDC_DCOFFSET_AUTO:
    case IDC_DCOFFSET_ADJUST: {
        const bool automatic = params->autoRemove != 0;
        // The five-second option matters only to the scan, and the amount and its spinner only to
        // manual adjustment, so exactly one group is enabled at a time.
        EnableWindow(GetDlgItem(window, IDC_DCOFFSET_FIVE_SECONDS), automatic);
        CheckRadioButton(window, IDC_DCOFFSET_AUTO, IDC_DCOFFSET_ADJUST,
                         automatic ? IDC_DCOFFSET_AUTO : IDC_DCOFFSET_ADJUST);
        EnableWindow(GetDlgItem(window, IDC_DCOFFSET_AMOUNT), !automatic);
        EnableWindow(GetDlgItem(window, IDC_DCOFFSET_SPINNER), !automatic);
        return 1;
    }
    case IDC_DCOFFSET_AMOUNT: {
        const int32_t value = *AmountField(window, params);
        char text[32];
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
        PrettyNumber(text);
        SetDlgItemTextA(window, IDC_DCOFFSET_AMOUNT, text);
        // The spinner's position is set along with the text so that the two agree after a preset
        // or a typed value.
        SendDlgItemMessageA(window, IDC_DCOFFSET_SPINNER, FCM_SETPOS, 1, value);
        return 1;
    }
    case IDC_DCOFFSET_FIVE_SECONDS:
        CheckDlgButton(window, IDC_DCOFFSET_FIVE_SECONDS, params->firstFiveSeconds);
        return 1;
    default:
        return 0;
    }
}

int ReadDcOffsetControl(HWND window, DcOffsetParams* params, int id) {
    switch (id) {
    case IDC_DCOFFSET_AUTO:
    case IDC_DCOFFSET_ADJUST:
        params->autoRemove = DlgWhichRadioButton(window, IDC_DCOFFSET_AUTO, IDC_DCOFFSET_ADJUST,
                                                 IDC_DCOFFSET_AUTO) == IDC_DCOFFSET_AUTO;
        return 1;
    case IDC_DCOFFSET_AMOUNT: {
        char text[kAmountChars] = {};
        GetDlgItemTextA(window, IDC_DCOFFSET_AMOUNT, text, kAmountChars);
        long value = 0;
        // The field changes only when myatol returns 0. Showing it again afterwards replaces
        // unreadable text with the last stored value and puts accepted text into the standard
        // format. No range check happens here: 200 typed for an 8-bit file stays 200 until
        // ValidateDcOffsetParams clamps it to 127.
        if (myatol(text, &value) == 0) *AmountField(window, params) = static_cast<int32_t>(value);
        ShowDcOffsetControl(window, params, IDC_DCOFFSET_AMOUNT);
        return 1;
    }
    case IDC_DCOFFSET_FIVE_SECONDS:
        params->firstFiveSeconds = IsDlgButtonChecked(window, IDC_DCOFFSET_FIVE_SECONDS);
        return 1;
    default:
        return 0;
    }
}

INT_PTR CALLBACK DcOffsetDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const bool eightBit = EightBit(window);
        const int minimum = eightBit ? -128 : -32768;
        const int maximum = eightBit ? 127 : 32767;
        ZmSetDlgItemText(window, IDC_DCOFFSET_ADJUST,
                         eightBit ? "Adjust &DC offset by (-128 to 127):"
                                  : "Adjust &DC offset by (-32,768 to 32,767):");
        SendDlgItemMessageA(window, IDC_DCOFFSET_SPINNER, FCM_SETMIN, 0, minimum);
        SendDlgItemMessageA(window, IDC_DCOFFSET_SPINNER, FCM_SETMAX, 0, maximum);
        SendDlgItemMessageA(window, IDC_DCOFFSET_SPINNER, FCM_SETBUDDY,
                            reinterpret_cast<WPARAM>(GetDlgItem(window, IDC_DCOFFSET_AMOUNT)), 12);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // Other ids, the amount edit included, return FALSE here and do not reach
        // HandlePresetMessage.
        if (id != IDC_DCOFFSET_AUTO && id != IDC_DCOFFSET_ADJUST && id != IDC_DCOFFSET_FIVE_SECONDS)
            return FALSE;
        auto* params = LiveBlock<DcOffsetParams>(window);
        if (params == nullptr) return FALSE;
        ReadDcOffsetControl(window, params, id);
        // Showing the mode again after reading it updates which controls are enabled.
        ShowDcOffsetControl(window, params, id);
        return TRUE;
    }
    case WM_VSCROLL: {
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != IDC_DCOFFSET_SPINNER) return FALSE;
        auto* params = LiveBlock<DcOffsetParams>(window);
        if (params == nullptr) return FALSE;
        const int code = LOWORD(wParam);
        // For these two codes the edit text is read first, so the value passed to
        // Spinner_DefScrollProc includes what the user has typed and not yet stored.
        if (code == 8 || code == 9) ReadDcOffsetControl(window, params, IDC_DCOFFSET_AMOUNT);
        int32_t* amount = AmountField(window, params);
        const int value = Spinner_DefScrollProc(WM_VSCROLL, wParam, lParam, 1,
                                                EightBit(window) ? 10 : 1000, *amount);
        // The text and spinner position are rewritten only when the value really changed.
        if (value != *amount) {
            *amount = value;
            ShowDcOffsetControl(window, params, IDC_DCOFFSET_AMOUNT);
        }
        return TRUE;
    }
    default:
        return HandlePresetMessage(kDialog, window, message, wParam, lParam);
    }
}
