// The Insert Silence dialog (template 101): the length typed in the document's time format or
// stepped with a spinner, the place of the insertion, and the length in samples beside the
// longest length allowed.
//
// The spinner edits g_silenceSamples directly; the block's microseconds follow it only when the
// edit is read (PDM_GETPARAMS, and the end of a spinner action), so a typed length is taken over
// before the spinner steps from it. No preview.
#include "silence.h"

#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

constexpr int kLengthTextChars = 14; // read from the edit, without the terminating zero
constexpr int kTimeTextSize = 20;    // the kernel's formatted times fit in 20 bytes
constexpr int kMicrosecondsPerSecond = 1000000;
constexpr int kLabelFont = 102;
constexpr LPARAM kSpinnerBuddyFlags = 15;

// Spinner notifications that end a spinner action.
constexpr int kSpinEndScroll = 8;
constexpr int kSpinEndTrack = 9;
// GetPositionIncValuesEx directions.
constexpr int kStepDown = 2;
constexpr int kStepUp = 3;

// Each text carries its `position` value, which goes into the combo box as item data. Reading and
// showing work on that data, so the order of the list need not follow the numeric values.
struct PositionItem {
    const char* text;
    int32_t position;
};
constexpr PositionItem kPositionItems[] = {
    {"Cursor", kSilenceAtCursor},
    {"Start of file", kSilenceAtStart},
    {"End of file", kSilenceAtEnd},
};
// A list index as CB_SETCURSEL takes it, not a position value. It holds only until
// ShowInsertSilenceParam selects the block's own position.
constexpr int kInitialPositionIndex = 2;

// Read and shown in this order: the place first, then the length.
constexpr int kControlOrder[] = {IDC_SILENCE_POSITION, IDC_SILENCE_LENGTH};

// Takes 64 bits because a quotient from MulDivRound may exceed 32; the limits are applied before
// the value is narrowed.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : static_cast<int32_t>(v));
}

// Binds the shared preset handling to this dialog. The adapters let it call the typed functions
// through one common signature, and the control count is computed from kControlOrder, so a control
// added there is counted too.
const PresetDialogSpec kSpec = {
    MakePresetTable(g_insertSilencePresets),
    BlockAdapter<InsertSilenceParams>::Validate<ValidateInsertSilenceParams>,
    BlockAdapter<InsertSilenceParams>::Control<ShowInsertSilenceParam>,
    BlockAdapter<InsertSilenceParams>::Control<ReadInsertSilenceParam>,
    kControlOrder,
    static_cast<int>(sizeof kControlOrder / sizeof kControlOrder[0]),
    nullptr, // no preview
    false,
};

BOOL OnInitDialog(HWND window) {
    SoundFile* doc = DialogDocument(window);
    HWND spinner = GetDlgItem(window, IDC_SILENCE_SPINNER);
    // The spinner's limits are the same 1 and kSilenceSamplesMax that ReadInsertSilenceParam
    // applies to typed text; keep the two in step.
    SendMessageA(spinner, FCM_SETMIN, 0, 1);
    SendMessageA(spinner, FCM_SETMAX, 0, kSilenceSamplesMax);
    SendMessageA(spinner, FCM_SETBUDDY,
                 reinterpret_cast<WPARAM>(GetDlgItem(window, IDC_SILENCE_LENGTH)),
                 kSpinnerBuddyFlags);

    HFONT font = ZmGetUIFont(kLabelFont);
    SendDlgItemMessageA(window, IDC_SILENCE_SAMPLES, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    SendDlgItemMessageA(window, IDC_SILENCE_MAXIMUM, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);

    HWND combo = GetDlgItem(window, IDC_SILENCE_POSITION);
    for (const PositionItem& item : kPositionItems) {
        // CB_ADDSTRING answers the index at which the string landed, so the value is attached to
        // the right entry even in a combo box that sorts its list.
        const LRESULT index =
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text));
        SendMessageA(combo, CB_SETITEMDATA, index, item.position);
    }
    SendMessageA(combo, CB_SETCURSEL, kInitialPositionIndex, 0);

    // The time format and its name come from the document, so without one the maximum and the
    // length label keep their template text.
    if (doc != nullptr) {
        char text[kTimeTextSize];
        ZmFormatStatusStringEx(doc, text, kSilenceSamplesMax, -1, 0, 1);
        SetDlgItemTextA(window, IDC_SILENCE_MAXIMUM, text);
        char name[64] = "";
        GetStatusFormatStrings(doc->statusFormat, 0, name);
        ZmSetDlgItemText(window, IDC_SILENCE_LENGTH_LABEL, "&Insert (%s):", name);
    }
    return TRUE;
}

// Steps g_silenceSamples by an amount that suits the document's time format, then redraws the
// length. Without a live block or a document there is nothing to step, yet the message still
// counts as handled.
BOOL OnSpinner(HWND window, WPARAM wParam, LPARAM lParam) {
    InsertSilenceParams* block = LiveBlock<InsertSilenceParams>(window);
    SoundFile* doc = DialogDocument(window);
    if (block == nullptr || doc == nullptr) return TRUE;
    const int code = LOWORD(wParam);
    if (code == kSpinEndScroll || code == kSpinEndTrack) {
        // The steps themselves change only g_silenceSamples and the displayed text; this read
        // brings the block's length up to date. The following show rewrites the edit, so text that
        // could not be parsed is replaced by the last accepted length.
        ReadInsertSilenceParam(window, block, IDC_SILENCE_LENGTH);
        ShowInsertSilenceParam(window, block, IDC_SILENCE_LENGTH);
    }
    ZmPosFormat fmt;
    pcmFillPosFmt(doc, &fmt);
    int smallStep = 1, largeStep = 1;
    // Every code other than line down and page down counts as upward, the end notifications
    // included, since they run through this part as well.
    const int direction = code == SB_LINEDOWN || code == SB_PAGEDOWN ? kStepDown : kStepUp;
    // Both steps start at 1 and are passed by address, together with the current length, for the
    // kernel to fill in for this format and direction.
    GetPositionIncValuesEx(&fmt, &smallStep, &largeStep, direction, g_silenceSamples, 0);
    const int value =
        Spinner_DefScrollProc(WM_VSCROLL, wParam, lParam, smallStep, largeStep, g_silenceSamples);
    if (value != g_silenceSamples) {
        g_silenceSamples = value;
        ShowInsertSilenceParam(window, block, IDC_SILENCE_LENGTH);
    }
    return TRUE;
}

} // namespace

// Reads one control into the block. The length goes through two stages: text to samples in
// g_silenceSamples, then samples to microseconds in the block.
int ReadInsertSilenceParam(HWND window, InsertSilenceParams* p, int id) {
    if (id == IDC_SILENCE_POSITION) {
        const LRESULT index = SendDlgItemMessageA(window, id, CB_GETCURSEL, 0, 0);
        p->position =
            static_cast<int32_t>(SendDlgItemMessageA(window, id, CB_GETITEMDATA, index, 0));
        return 1;
    }
    if (id != IDC_SILENCE_LENGTH) return 0;
    SoundFile* doc = DialogDocument(window);
    // The id is known, so the answer is still 1, but the length stays as it was because the text
    // cannot be interpreted without a document.
    if (doc == nullptr) return 1;
    char text[kLengthTextChars + 1] = "";
    GetDlgItemTextA(window, id, text, sizeof text);
    ZmPosFormat fmt;
    pcmFillPosFmt(doc, &fmt);
    int samples = 0;
    // Zero means that the text was parsed. Otherwise g_silenceSamples and the block both keep
    // their previous values.
    if (ParsePositionStringEx(text, &fmt, &samples, 1) == 0) {
        g_silenceSamples = Clamp(samples, 1, kSilenceSamplesMax);
        // At 44100 Hz, 22050 samples give 500000 microseconds. At 8000 Hz the largest count would
        // give 3307500000, beyond 32 bits, and is cut to kSilenceLengthMax. The lower limit of 1
        // is left to ValidateInsertSilenceParams.
        p->length = Clamp(MulDivRound(g_silenceSamples, kMicrosecondsPerSecond, doc->samplesPerSec),
                          INT32_MIN, kSilenceLengthMax);
    }
    return 1;
}

int ShowInsertSilenceParam(HWND window, InsertSilenceParams* p, int id) {
    if (id == IDC_SILENCE_POSITION) {
        HWND combo = GetDlgItem(window, id);
        const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // Searches by item data, not by index. If no entry matches, the current selection
            // stays.
            if (SendMessageA(combo, CB_GETITEMDATA, i, 0) == p->position) {
                SendMessageA(combo, CB_SETCURSEL, i, 0);
                break;
            }
        }
        return 1;
    }
    if (id != IDC_SILENCE_LENGTH) return 0;
    // The length is drawn from g_silenceSamples, not from the block, so a caller with a new block
    // must derive the sample count first, as PDM_SETPARAMS does.
    SendDlgItemMessageA(window, IDC_SILENCE_SPINNER, FCM_SETPOS, 1, g_silenceSamples);
    char text[kTimeTextSize] = "";
    if (SoundFile* doc = DialogDocument(window)) {
        ZmFormatStatusStringEx(doc, text, g_silenceSamples, -1, 0, 1);
        ZmSetDlgItemText(window, IDC_SILENCE_LENGTH, "%s", text);
    }
    // The buffer is reused for the plain count. A 32-bit number needs at most 11 characters and
    // the terminator, which leaves 8 of the 20 bytes for PrettyNumber's changes in place.
    wsprintfA(text, "%ld", static_cast<long>(g_silenceSamples));
    PrettyNumber(text);
    SetDlgItemTextA(window, IDC_SILENCE_SAMPLES, text);
    return 1;
}

INT_PTR CALLBACK InsertSilenceDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(window);
    case WM_VSCROLL:
        // lParam holds the control that sent the scroll message; one from any other control is
        // left unhandled.
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != IDC_SILENCE_SPINNER) return FALSE;
        return OnSpinner(window, wParam, lParam);
    case PDM_SETPARAMS:
        // The dialog shows samples: derive them from the block before it is validated and shown.
        if (SoundFile* doc = DialogDocument(window)) {
            const auto* block = reinterpret_cast<const InsertSilenceParams*>(lParam);
            // A block of 2000000 microseconds at 44100 Hz becomes 88200 samples. The clamp here
            // only makes the result fit 32 bits; the allowed range is enforced by the validation.
            g_silenceSamples =
                Clamp(MulDivRound(block->length, doc->samplesPerSec, kMicrosecondsPerSecond),
                      INT32_MIN, INT32_MAX);
        }
        return HandlePresetMessage(kSpec, window, message, wParam, lParam);
    default:
        return HandlePresetMessage(kSpec, window, message, wParam, lParam);
    }
}
