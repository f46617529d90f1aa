// Volume: the command, its parameter block, presets and validation.
//
// The gain is kept in hundredths of a decibel and turned into a per-mille ratio by the host
// (ZmGetPercentFromdB(gain, 1, 2, -6000): 1000 at 0 dB, 0 at the fader's bottom, which stands
// for silence); the host then scales the selection by ratio / 1000. A gain of exactly 0 dB
// changes nothing, so the command then returns at once without undo data.
#include "volume/volume.h"

#include "commands.h"
#include "preset_dialog.h"
#include "undo_progress.h"
#include "volume/volume_ids.h"
#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

constexpr char kVolumeTitle[] = "Volume";
constexpr char kVolumeFormat[] = "%d";
constexpr uint32_t kVolumeHelp = 2121;

} // namespace

const VolumePresetRow g_volumePresets[4] = {
    {nullptr, {0}},
    {"6 dB Cut (50 %)", {-600}},
    {"Mute", {-6000}},
    {"6 dB Boost (200 %)", {600}},
};

int ValidateVolumeParams(HWND, VolumeParams* block) {
    if (block->gain < kVolumeGainMin) {
        block->gain = kVolumeGainMin;
    } else if (block->gain > kVolumeGainMax) {
        block->gain = kVolumeGainMax;
    }
    return 1;
}

int32_t VolumeRatio(const VolumeParams& block) {
    return ZmGetPercentFromdB(block.gain, 1, 2, kVolumeGainMin);
}

int WINAPI VolumeProc(SoundFile* sf) {
    VolumeParams block;
    LoadDefaultPreset(MakePresetTable(g_volumePresets), &block);
    if (RunPresetDialog(sf, IDD_VOLUME, kVolumeTitle, VolumeDlgProc, kVolumeFormat, kVolumeHelp,
                        &block, sizeof block, DialogFlagsFor(sf, kDialogPreview)) < 0) {
        return kResultFailed;
    }
    if (ValidateVolumeParams(sf->hwndOwner, &block) == 0) {
        MessageBeep(0);
        return kResultFailed;
    }
    const int32_t ratio = VolumeRatio(block);
    if (ratio == kVolumeUnity) return kResultOk; // 0 dB: nothing to change

    const int32_t n = sf->selEnd - sf->selStart + 1;
    if (PrepareSelectionUndo(sf, kVolumeTitle, sf->selStart, sf->channels * n) == -1)
        return kResultNoUndo;
    ProgressInitEx(nullptr, g_progress, kVolumeTitle, n);
    const int r = SampleModify(sf, kModifyScale, sf->selStart, n, sf->channelSelect, ratio,
                               kVolumeUnity, ProgressCallback);
    ProgressEnd(g_progress);
    ProgressUnprepare(g_progress);
    sf->updateFlags = kUpdateInPlace;
    return r;
}
