// The Channel Converter dialog (template 109): four faders for the mixing matrix with labels in
// percent and decibels, two invert switches, the output channel count and the plain-conversion
// switch.
//
// Only the controls that matter are enabled, and the state follows from what is shown: the
// output buttons set the new-right group (its from-right fader only when the file has a right
// channel), UpdateSourceControls sets the from-right faders of both groups by the file's channel
// count, and the plain-conversion switch, shown last, disables every mixing control or restores
// the state for the current output.
#include <cmath>
#include <cstdlib>

#include "channels.h"
#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

constexpr char kTitle[] = "Channel Converter";
constexpr int kFaderSmallStep = 1;
constexpr int kFaderLargeStep = 10;

// The order in which the controls are read and shown: the plain-conversion switch comes last
// because it decides the final enabled state.
constexpr int kControlOrder[] = {
    IDC_CHANNELS_MONO,
    IDC_CHANNELS_INVERT_LEFT,
    IDC_CHANNELS_INVERT_RIGHT,
    IDC_CHANNELS_LEFT_FROM_LEFT,
    IDC_CHANNELS_LEFT_FROM_RIGHT,
    IDC_CHANNELS_RIGHT_FROM_LEFT,
    IDC_CHANNELS_RIGHT_FROM_RIGHT,
    IDC_CHANNELS_CONVERT_ONLY,
};

// Each fader with its field and value label.
struct FaderSlot {
    int fader;
    int label;
    int32_t ChannelParams::*field;
};
constexpr FaderSlot kFaders[] = {
    {IDC_CHANNELS_LEFT_FROM_LEFT, IDC_CHANNELS_LEFT_FROM_LEFT_VALUE, &ChannelParams::leftFromLeft},
    {IDC_CHANNELS_LEFT_FROM_RIGHT, IDC_CHANNELS_LEFT_FROM_RIGHT_VALUE,
     &ChannelParams::leftFromRight},
    {IDC_CHANNELS_RIGHT_FROM_LEFT, IDC_CHANNELS_RIGHT_FROM_LEFT_VALUE,
     &ChannelParams::rightFromLeft},
    {IDC_CHANNELS_RIGHT_FROM_RIGHT, IDC_CHANNELS_RIGHT_FROM_RIGHT_VALUE,
     &ChannelParams::rightFromRight},
};

const FaderSlot* FaderOf(int id) {
    for (const FaderSlot& slot : kFaders)
        if (slot.fader == id) return &slot;
    return nullptr;
}

// The new right channel, without its from-right fader (which needs a stereo source).
constexpr int kRightFromLeftGroup[] = {IDC_CHANNELS_INVERT_RIGHT, IDC_CHANNELS_RIGHT_FROM_LEFT,
                                       IDC_CHANNELS_RIGHT_FROM_LEFT_VALUE,
                                       IDC_CHANNELS_RIGHT_FROM_LEFT_CAPTION};
constexpr int kRightFromRightGroup[] = {IDC_CHANNELS_RIGHT_FROM_RIGHT,
                                        IDC_CHANNELS_RIGHT_FROM_RIGHT_VALUE,
                                        IDC_CHANNELS_RIGHT_FROM_RIGHT_CAPTION};
// The new left channel, without its from-right fader.
constexpr int kLeftFromLeftGroup[] = {IDC_CHANNELS_LEFT_FROM_LEFT, IDC_CHANNELS_INVERT_LEFT,
                                      IDC_CHANNELS_LEFT_FROM_LEFT_VALUE,
                                      IDC_CHANNELS_LEFT_FROM_LEFT_CAPTION};
// Everything that reads the old right channel.
constexpr int kFromRightControls[] = {
    IDC_CHANNELS_LEFT_FROM_RIGHT,         IDC_CHANNELS_LEFT_FROM_RIGHT_VALUE,
    IDC_CHANNELS_LEFT_FROM_RIGHT_CAPTION, IDC_CHANNELS_RIGHT_FROM_RIGHT,
    IDC_CHANNELS_RIGHT_FROM_RIGHT_VALUE,  IDC_CHANNELS_RIGHT_FROM_RIGHT_CAPTION};
// Every mixing control.
constexpr int kMixingControls[] = {IDC_CHANNELS_INVERT_RIGHT,
                                   IDC_CHANNELS_RIGHT_FROM_LEFT,
                                   IDC_CHANNELS_RIGHT_FROM_LEFT_VALUE,
                                   IDC_CHANNELS_RIGHT_FROM_LEFT_CAPTION,
                                   IDC_CHANNELS_RIGHT_FROM_RIGHT,
                                   IDC_CHANNELS_RIGHT_FROM_RIGHT_VALUE,
                                   IDC_CHANNELS_RIGHT_FROM_RIGHT_CAPTION,
                                   IDC_CHANNELS_INVERT_LEFT,
                                   IDC_CHANNELS_LEFT_FROM_LEFT,
                                   IDC_CHANNELS_LEFT_FROM_LEFT_VALUE,
                                   IDC_CHANNELS_LEFT_FROM_LEFT_CAPTION,
                                   IDC_CHANNELS_LEFT_FROM_RIGHT,
                                   IDC_CHANNELS_LEFT_FROM_RIGHT_VALUE,
                                   IDC_CHANNELS_LEFT_FROM_RIGHT_CAPTION};

template <size_t N> void EnableControls(HWND window, const int (&ids)[N], bool enable) {
    for (int id : ids)
        EnableWindow(GetDlgItem(window, id), enable ? TRUE : FALSE);
}

void ShowOutput(HWND window, const ChannelParams* p) {
    CheckRadioButton(window, IDC_CHANNELS_MONO, IDC_CHANNELS_STEREO,
                     IDC_CHANNELS_MONO + p->outputStereo);
    if (p->convertOnly != 0) return;
    if (p->outputStereo == 1) {
        EnableControls(window, kRightFromLeftGroup, true);
        const SoundFile* doc = DialogDocument(window);
        if (doc != nullptr && doc->channels >= 2)
            EnableControls(window, kRightFromRightGroup, true);
    } else {
        EnableControls(window, kRightFromLeftGroup, false);
        EnableControls(window, kRightFromRightGroup, false);
    }
}

void ShowConvertOnly(HWND window, const ChannelParams* p) {
    CheckDlgButton(window, IDC_CHANNELS_CONVERT_ONLY, p->convertOnly);
    if (p->convertOnly == 1) {
        EnableControls(window, kMixingControls, false);
        return;
    }
    EnableControls(window, kLeftFromLeftGroup, true);
    UpdateSourceControls(window);
    ShowOutput(window, p);
}

void ShowFader(HWND window, const FaderSlot& slot, const ChannelParams* p) {
    char text[64];
    FormatMixLabel(text, p->*slot.field);
    SetDlgItemTextA(window, slot.label, text);
    SendDlgItemMessageA(window, slot.fader, FCM_SETPOS, 1, p->*slot.field);
}

int PreviewBlock(HWND window, PresetDialogInfo* info, void* block, WPARAM wParam) {
    SoundFile* pv = info->previewFile;
    ProgressInitEx(nullptr, g_progress, kTitle, pv->lengthSamples);
    const int32_t result = MixChannels(pv, static_cast<const ChannelParams*>(block));
    ProgressEnd(g_progress);
    return result;
}

const PresetDialogSpec kSpec = {
    MakePresetTable(g_channelPresets),
    BlockAdapter<ChannelParams>::Validate<ValidateChannelParams>,
    BlockAdapter<ChannelParams>::Control<ShowChannelControl>,
    BlockAdapter<ChannelParams>::Control<ReadChannelControl>,
    kControlOrder,
    static_cast<int>(sizeof kControlOrder / sizeof kControlOrder[0]),
    PreviewBlock,
    true, // mode 0x11 when wParam is non-zero
};

BOOL OnInitDialog(HWND window) {
    for (const FaderSlot& slot : kFaders) {
        SendDlgItemMessageA(window, slot.fader, FCM_SETMIN, 0, -200);
        SendDlgItemMessageA(window, slot.fader, FCM_SETMAX, 0, 200);
    }
    UpdateSourceControls(window);
    return TRUE;
}

BOOL OnCommand(HWND window, int id) {
    switch (id) {
    case IDC_CHANNELS_INVERT_LEFT:
    case IDC_CHANNELS_INVERT_RIGHT:
    case IDC_CHANNELS_MONO:
    case IDC_CHANNELS_STEREO:
    case IDC_CHANNELS_CONVERT_ONLY:
        break;
    default:
        return FALSE;
    }
    if (ChannelParams* p = LiveBlock<ChannelParams>(window)) {
        ReadChannelControl(window, p, id);
        ShowChannelControl(window, p, id);
    }
    return TRUE;
}

BOOL OnVScroll(HWND window, WPARAM wParam, LPARAM lParam) {
    const FaderSlot* slot = FaderOf(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
    if (slot == nullptr) return FALSE;
    const int position =
        Fader_DefScrollProc(WM_VSCROLL, wParam, lParam, kFaderSmallStep, kFaderLargeStep);
    ChannelParams* p = LiveBlock<ChannelParams>(window);
    if (p != nullptr && p->*slot->field != position) {
        p->*slot->field = position;
        ShowFader(window, *slot, p);
    }
    return TRUE;
}

} // namespace

void FormatMixLabel(char* buffer, int32_t percent) {
    if (percent == 0) {
        wsprintfA(buffer, "0 %%\n(-Inf. dB)");
        return;
    }
    const int32_t magnitude = std::abs(percent);
    // 20 x log10(|p| / 100) in tenths of a decibel, truncated toward zero. Taken as
    // log10(|p|) - 2 so that 1 % and 10 % come out as exactly -40.0 and -20.0 dB: log10 of the
    // inexact 0.01 and 0.1 can land just above -2 and -1 and truncate a tenth too high.
    const int32_t tenths =
        magnitude == 100 ? 0 : static_cast<int32_t>(200.0 * (std::log10(double(magnitude)) - 2.0));
    char number[24];
    wsprintfA(number, "%ld", static_cast<long>(percent));
    PrettyNumber(number);
    // The sign goes in front of the whole decibels even when they are 0 ("-0.4 dB").
    char format[48];
    InternationalizeFmt(format, tenths < 0 ? "%s %%\n(-%d#%.01u dB)" : "%s %%\n(%d#%.01u dB)", '#',
                        ',');
    const int32_t absTenths = std::abs(tenths);
    wsprintfA(buffer, format, number, absTenths / 10, absTenths % 10);
}

void UpdateSourceControls(HWND window) {
    const SoundFile* doc = DialogDocument(window);
    if (doc == nullptr) return;
    EnableControls(window, kFromRightControls, doc->channels >= 2);
}

int ShowChannelControl(HWND window, ChannelParams* p, int id) {
    if (const FaderSlot* slot = FaderOf(id)) {
        ShowFader(window, *slot, p);
        return 1;
    }
    switch (id) {
    case IDC_CHANNELS_INVERT_LEFT:
        CheckDlgButton(window, id, p->invertLeft);
        return 1;
    case IDC_CHANNELS_INVERT_RIGHT:
        CheckDlgButton(window, id, p->invertRight);
        return 1;
    case IDC_CHANNELS_MONO:
    case IDC_CHANNELS_STEREO:
        ShowOutput(window, p);
        return 1;
    case IDC_CHANNELS_CONVERT_ONLY:
        ShowConvertOnly(window, p);
        return 1;
    default:
        return 0;
    }
}

int ReadChannelControl(HWND window, ChannelParams* p, int id) {
    if (const FaderSlot* slot = FaderOf(id)) {
        p->*slot->field = static_cast<int32_t>(SendDlgItemMessageA(window, id, FCM_GETPOS, 0, 0));
        return 1;
    }
    switch (id) {
    case IDC_CHANNELS_INVERT_LEFT:
        p->invertLeft = IsDlgButtonChecked(window, id);
        return 1;
    case IDC_CHANNELS_INVERT_RIGHT:
        p->invertRight = IsDlgButtonChecked(window, id);
        return 1;
    case IDC_CHANNELS_MONO:
    case IDC_CHANNELS_STEREO:
        p->outputStereo =
            DlgWhichRadioButton(window, IDC_CHANNELS_MONO, IDC_CHANNELS_STEREO, IDC_CHANNELS_MONO) -
            IDC_CHANNELS_MONO;
        return 1;
    case IDC_CHANNELS_CONVERT_ONLY:
        p->convertOnly = IsDlgButtonChecked(window, id);
        return 1;
    default:
        return 0;
    }
}

INT_PTR CALLBACK ChannelConverterDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(window);
    case WM_COMMAND:
        return OnCommand(window, LOWORD(wParam));
    case WM_VSCROLL:
        return OnVScroll(window, wParam, lParam);
    default:
        return HandlePresetMessage(kSpec, window, message, wParam, lParam);
    }
}
