// The Convert to 8-Bit dialog (template 105): three methods, and the dither amount in bits with
// two decimals in an edit with spin arrows (enabled for Dither only).
#include <cstdio>

#include "convert8.h"
#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

// Edits a Convert8Params block through the dialog's controls. ShowConvert8Control writes a field
// to its controls and ReadConvert8Control does the reverse, both chosen by control id, returning 1
// for an id they handle and 0 otherwise. The dialog procedure answers setup, radio clicks and spin
// arrows itself and hands other messages, with the kDialog table of callbacks, to the shared
// preset handler. The amount is held as whole hundredths of a bit, so 150 stands for 1.50.
constexpr int kAmountChars = 20; // edit text read back, terminator included

int Show(HWND window, void* block, int id) {
    return ShowConvert8Control(window, static_cast<Convert8Params*>(block), id);
}
int Read(HWND window, void* block, int id) {
    return ReadConvert8Control(window, static_cast<Convert8Params*>(block), id);
}
int Validate(HWND window, void* block) {
    return ValidateConvert8Params(window, static_cast<Convert8Params*>(block));
}

// Requantises the preview file in place. The amplitude is computed for every method but used by
// Dither alone: 1.50 bits is 150, which DitherAmplitude turns into 250 and then 640 sixteen-bit
// units.
int Preview(HWND, PresetDialogInfo* info, void* block, WPARAM) {
    const auto* params = static_cast<Convert8Params*>(block);
    return RequantizeTo8Bit(info->previewFile, params->method, DitherAmplitude(params->dither));
}

// One radio id stands for the group, since Show and Read treat the three alike. The count in
// kDialog must match this array.
const int kControls[] = {IDC_CONVERT8_TRUNCATE, IDC_CONVERT8_AMOUNT};

const PresetDialogSpec kDialog = {
    MakePresetTable(g_convert8Presets), Validate, Show, Read, kControls, 2, Preview, false,
};

} // namespace

int ShowConvert8Control(HWND window, Convert8Params* params, int id) {
    switch (id) {
    case IDC_CONVERT8_TRUNCATE:
    case IDC_CONVERT8_ROUND:
    case IDC_CONVERT8_DITHER: {
        // The method number is the button's offset from the first id, so method 2 checks button
        // 102. The ids must stay consecutive and in the order of the methods.
        CheckRadioButton(window, IDC_CONVERT8_TRUNCATE, IDC_CONVERT8_DITHER,
                         IDC_CONVERT8_TRUNCATE + static_cast<int>(params->method));
        const BOOL dither = params->method == kConvert8Dither;
        EnableWindow(GetDlgItem(window, IDC_CONVERT8_AMOUNT), dither);
        EnableWindow(GetDlgItem(window, IDC_CONVERT8_SPINNER), dither);
        return 1;
    }
    case IDC_CONVERT8_AMOUNT: {
        char format[32];
        InternationalizeFmt(format, "%u#%.02u", '#', ',');
        // The remainder is padded to two digits: 105 gives 1 and 05, not 1 and 5.
        ZmSetDlgItemText(window, IDC_CONVERT8_AMOUNT, format, params->dither / 100,
                         params->dither % 100);
        SendDlgItemMessageA(window, IDC_CONVERT8_SPINNER, FCM_SETPOS, 1,
                            static_cast<LPARAM>(params->dither));
        return 1;
    }
    default:
        return 0;
    }
}

int ReadConvert8Control(HWND window, Convert8Params* params, int id) {
    switch (id) {
    case IDC_CONVERT8_TRUNCATE:
    case IDC_CONVERT8_ROUND:
    case IDC_CONVERT8_DITHER:
        params->method =
            static_cast<uint32_t>(DlgWhichRadioButton(window, IDC_CONVERT8_TRUNCATE,
                                                      IDC_CONVERT8_DITHER, IDC_CONVERT8_TRUNCATE) -
                                  IDC_CONVERT8_TRUNCATE);
        return 1;
    case IDC_CONVERT8_AMOUNT: {
        // Zeroed, so the text is an empty string if nothing is copied.
        char text[kAmountChars] = {};
        GetDlgItemTextA(window, IDC_CONVERT8_AMOUNT, text, kAmountChars);
        double bits = 0.0;
        // A nonzero result leaves the stored amount alone, and the Show below puts it back in the
        // edit.
        if (myatof(text, &bits) == 0) {
            // Negative amounts read as 0, which validation raises to the smallest amount; very
            // large ones stop at a value validation brings down to the largest. The product is
            // rounded to a double before it is truncated, so that a typed 1.2 reads as 120 and
            // not as 119 from the extended precision of the x87 unit.
            const volatile double hundredths = bits * 100.0;
            // Both bounds are tested before the cast, because converting a double outside the
            // range of uint32_t is undefined.
            if (hundredths <= 0.0)
                params->dither = 0;
            else if (hundredths >= 4294967295.0)
                params->dither = 0xFFFFFFFFu;
            else
                params->dither = static_cast<uint32_t>(hundredths);
        }
        // Rewrites the edit in its normal form: a typed 1.239 is stored as 123 and comes back with
        // two decimals.
        ShowConvert8Control(window, params, IDC_CONVERT8_AMOUNT);
        return 1;
    }
    default:
        return 0;
    }
}

INT_PTR CALLBACK ConvertTo8BitDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // The arrows count in the block's own unit, so 1 to 200 is 0.01 to 2.00 bits.
        SendDlgItemMessageA(window, IDC_CONVERT8_SPINNER, FCM_SETMIN, 0, 1);
        SendDlgItemMessageA(window, IDC_CONVERT8_SPINNER, FCM_SETMAX, 0, 200);
        SendDlgItemMessageA(window, IDC_CONVERT8_SPINNER, FCM_SETBUDDY,
                            reinterpret_cast<WPARAM>(GetDlgItem(window, IDC_CONVERT8_AMOUNT)), 8);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id < IDC_CONVERT8_TRUNCATE || id > IDC_CONVERT8_DITHER) return FALSE;
        auto* params = LiveBlock<Convert8Params>(window);
        if (params == nullptr) return FALSE;
        // Read comes first so that Show sees the new method and enables or disables the amount and
        // its arrows to match.
        ReadConvert8Control(window, params, id);
        ShowConvert8Control(window, params, id);
        return TRUE;
    }
    case WM_VSCROLL: {
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != IDC_CONVERT8_SPINNER) return FALSE;
        auto* params = LiveBlock<Convert8Params>(window);
        if (params == nullptr) return FALSE;
        const int code = LOWORD(wParam);
        // With these codes the typed text is taken in first, so the step starts from what the edit
        // shows and not from an older stored amount.
        if (code == 8 || code == 9) ReadConvert8Control(window, params, IDC_CONVERT8_AMOUNT);
        const int value = Spinner_DefScrollProc(WM_VSCROLL, wParam, lParam, 1, 10,
                                                static_cast<int>(params->dither));
        if (static_cast<uint32_t>(value) != params->dither) {
            params->dither = static_cast<uint32_t>(value);
            ShowConvert8Control(window, params, IDC_CONVERT8_AMOUNT);
        }
        return TRUE;
    }
    default:
        return HandlePresetMessage(kDialog, window, message, wParam, lParam);
    }
}
