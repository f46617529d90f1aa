// Distortion: presets, validation, the level conversion and the command procedure.
#include "commands.h"
#include "distortion.h"
#include "undo_progress.h"
#include "zelkrn32.h"

// clang-format off
const DistortionPresetRow g_distortionPresets[kDistortionPresetCount] = {
    {nullptr,        {-400, -400,  -60, 250, 1}},
    {"50 % limiter", { -60,  -60, -800,   0, 0}},
    {"Dirty",        {-400, -400,  -60, 250, 1}},
    {"Fuzz",         {-340, -800,  -68, 150, 1}},
    {"Grunge",       {-310,    0, -800, -100, 1}},
    {"Hard clip",    {-260, -260, -800, 140, 1}},
    {"Soft clip",    {-259,  -60, -800, 140, 0}},
};
// clang-format on

namespace {

// Limits the value in place; low must not exceed high, or the second test would undo the first.
void Clamp(int32_t* value, int32_t low, int32_t high) {
    if (*value < low) *value = low;
    if (*value > high) *value = high;
}

} // namespace

// Forces each field into range in place instead of rejecting it, so the result is 1 for every
// input; a threshold below kDistortionLevelMin simply becomes that minimum.
int ValidateDistortionParams(HWND, DistortionParams* params) {
    Clamp(&params->threshold, kDistortionLevelMin, kDistortionLevelMax);
    Clamp(&params->curvature, kDistortionLevelMin, kDistortionLevelMax);
    Clamp(&params->distortedOut, kDistortionLevelMin, kDistortedOutMax);
    Clamp(&params->dryOut, kDistortionLevelMin, kDistortionLevelMax);
    Clamp(&params->hardClip, 0, 1);
    return 1;
}

// Overwrites the four dB levels with the host's ratios and leaves hardClip alone. Call it once per
// block: a second pass would read the ratios as dB values.
void ConvertDistortionLevels(DistortionParams* params) {
    params->distortedOut = ZmGetPercentFromdB(params->distortedOut, 1, 1, 0);
    params->threshold = ZmGetPercentFromdB(params->threshold, 1, 1, 0);
    params->curvature = ZmGetPercentFromdB(params->curvature, 1, 1, 0);
    params->dryOut = ZmGetPercentFromdB(params->dryOut, 1, 1, 0);
}

// Lends the caller's block to the host in converted form, then puts the dB values back, so the
// same block can be shown, edited or processed again.
int32_t DistortSelection(SoundFile* sf, DistortionParams* params) {
    const DistortionParams saved = *params;
    ConvertDistortionLevels(params);
    // The host gets the block by address, so it must stay converted until this call returns.
    const int32_t r =
        SampleModify(sf, kModifyDistort, sf->selStart, sf->selEnd - sf->selStart + 1,
                     sf->channelSelect, reinterpret_cast<INT_PTR>(params), 0, ProgressCallback);
    *params = saved;
    return r;
}

int WINAPI DistortionProc(SoundFile* sf) {
    DistortionParams params = g_distortionPresets[0].values;
    if (RunPresetDialog(sf, IDD_DISTORTION, "Distortion", DistortionDlgProc, "%ld%ld%ld%ld%d", 2006,
                        &params, sizeof(params), DialogFlagsFor(sf, kDialogPreview)) < 0)
        return kResultFailed;
    if (ValidateDistortionParams(sf->hwndOwner, &params) == 0) {
        MessageBeep(0);
        return kResultFailed;
    }

    // selEnd is the last selected frame, hence the + 1: 100 to 199 gives 100 frames.
    const int32_t count = sf->selEnd - sf->selStart + 1;
    // Must precede SampleModify, which alters the selection. The size is in samples, so 100 stereo
    // frames count as 200.
    if (PrepareSelectionUndo(sf, "Distortion", sf->selStart, sf->channels * count) == -1)
        return kResultNoUndo;
    ProgressInitEx(nullptr, g_progress, "Distortion", count);
    // The host reads the converted block; a failure or cancel inside it is not reported.
    ConvertDistortionLevels(&params);
    // This block is a local copy that is not used again, so its dB values need no restoring.
    SampleModify(sf, kModifyDistort, sf->selStart, count, sf->channelSelect,
                 reinterpret_cast<INT_PTR>(&params), 0, ProgressCallback);
    // Reached whatever SampleModify returned, so the display is also closed after a cancel.
    ProgressEnd(g_progress);
    ProgressUnprepare(g_progress);
    sf->updateFlags = kUpdateLength;
    return kResultOk;
}
