// Smooth/Enhance: presets, validation and the command procedure.
#include "commands.h"
#include "smooth.h"
#include "undo_progress.h"

// Row 0 supplies the starting value 0, for which the filter has no coefficients and returns
// without touching a sample.
const SmoothPresetRow g_smoothPresets[kSmoothPresetCount] = {
    {nullptr, {0}},
    {"Boost high frequencies", {3}},
};

// Keeps the operation within the span of the filter table: 9 becomes 5, while 0 passes as no
// change.
int ValidateSmoothParams(HWND, SmoothParams* params) {
    if (params->operation < kSmoothOperationMin) params->operation = kSmoothOperationMin;
    if (params->operation > kSmoothOperationMax) params->operation = kSmoothOperationMax;
    return 1;
}

int WINAPI SmoothEnhanceProc(SoundFile* sf) {
    SmoothParams params = g_smoothPresets[0].values;
    if (RunPresetDialog(sf, IDD_SMOOTH, "Smooth/Enhance", SmoothEnhanceDlgProc, "%d", 2119, &params,
                        sizeof(params), DialogFlagsFor(sf, kDialogPreview)) < 0)
        return kResultFailed;
    if (ValidateSmoothParams(sf->hwndOwner, &params) == 0) {
        MessageBeep(0);
        return kResultFailed;
    }

    const int32_t count = sf->selEnd - sf->selStart + 1;
    // The filter overwrites samples in place, so the undo data has to be taken first.
    if (PrepareSelectionUndo(sf, "Smooth/Enhance", sf->selStart, sf->channels * count) == -1)
        return kResultNoUndo;
    // Rounds up so a partial last block counts as a step: 2500 frames in blocks of 1000 give 3.
    // blockSize must not be 0.
    const uint32_t steps = (sf->blockSize + static_cast<uint32_t>(count) - 1) / sf->blockSize;
    ProgressInitEx(nullptr, g_progress, "Smooth/Enhance", static_cast<int>(steps));
    // Also 0 after a cancel, which therefore ends like a full run.
    const int32_t r = SmoothEnhanceFilter(sf, &params);
    ProgressEnd(g_progress);
    ProgressUnprepare(g_progress);
    sf->updateFlags = kUpdateInPlace;
    return r;
}
