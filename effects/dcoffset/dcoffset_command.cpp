// DC Offset: presets, validation and the command procedure.
#include "commands.h"
#include "dcoffset.h"
#include "undo_progress.h"
#include "zelkrn32.h"

// Row 0 has no name and supplies the values each run of the command starts from; they equal those
// of row 1.
const DcOffsetPresetRow g_dcOffsetPresets[kDcOffsetPresetCount] = {
    {nullptr, {1, 0, 0, 1}},
    {"Remove DC offset (scan first 5 seconds of sound file)", {1, 0, 0, 1}},
    {"Remove DC offset (scan entire sound file)", {1, 0, 0, 0}},
};

const char kDcOffsetNoneFound[] =
    "No significant DC Offset was detected. No changes have been made to the sound file.";

int ValidateDcOffsetParams(HWND, DcOffsetParams* params) {
    if (params->adjust8 < kDcAdjust8Min) params->adjust8 = kDcAdjust8Min;
    if (params->adjust8 > kDcAdjust8Max) params->adjust8 = kDcAdjust8Max;
    if (params->adjust16 < kDcAdjust16Min) params->adjust16 = kDcAdjust16Min;
    if (params->adjust16 > kDcAdjust16Max) params->adjust16 = kDcAdjust16Max;
    return 1;
}

int WINAPI DcOffsetProc(SoundFile* sf) {
    DcOffsetParams params = g_dcOffsetPresets[0].values;
    if (RunPresetDialog(sf, IDD_DCOFFSET, "DC Offset", DcOffsetDlgProc, "%d%d%d%d", 2105, &params,
                        sizeof(params), DialogFlagsFor(sf, 0)) < 0)
        return kResultFailed;
    if (ValidateDcOffsetParams(sf->hwndOwner, &params) == 0) {
        MessageBeep(0);
        return kResultFailed;
    }

    // selEnd is inclusive, hence the + 1: a selection from 100 to 199 is 100 frames.
    const int32_t count = sf->selEnd - sf->selStart + 1;
    int32_t offsetLeft = 0;
    int32_t offsetRight = 0;
    const bool automatic = params.autoRemove != 0;
    if (automatic) {
        // The scan reports through g_progress, so it must be prepared first; from here on each way
        // out has to unprepare it.
        ProgressPrepare(nullptr, g_progress, 0, 0, 0);
        const int32_t r = ScanDcOffset(sf, sf->selStart, count, &offsetLeft, &offsetRight,
                                       params.firstFiveSeconds);
        if (r != 0) {
            ProgressUnprepare(g_progress);
            return r;
        }
    } else {
        // Offsets are in 16-bit units, so one 8-bit step counts 256: an amount of 3 becomes 768,
        // and -128 becomes -32768.
        const int32_t amount = sf->bitsPerSample == 8 ? params.adjust8 * 256 : params.adjust16;
        offsetLeft = amount;
        if (sf->channelSelect == 2) offsetRight = amount;
    }

    // The scan truncates its means toward zero, so a mono mean of 0.9 also arrives here as 0. A
    // manual amount of 0 returns silently, with no progress to unprepare yet.
    if (offsetLeft == 0 && offsetRight == 0) {
        if (!automatic) return kResultOk;
        ProgressUnprepare(g_progress);
        // The notice is skipped only when kFileFlagQuietDc is set and kFileFlagNoFixLists is
        // clear.
        if ((sf->fileFlags & (kFileFlagNoFixLists | kFileFlagQuietDc)) == kFileFlagQuietDc)
            return kResultOk;
        ZmMsgBox(sf->hwndOwner, MB_OK | MB_ICONINFORMATION, "%s", kDcOffsetNoneFound);
        return kResultOk;
    }

    if (!automatic) ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    // The undo size is in samples, not frames: 1000 stereo frames need 2000. It comes before
    // SampleModify so that giving up here leaves the samples unchanged.
    if (CreateSelectionUndo(sf, "DC Offset", sf->selStart, sf->channels * count) == -1) {
        ProgressUnprepare(g_progress);
        return kResultNoUndo;
    }
    ProgressInitEx(nullptr, g_progress, "DC Offset", count);
    // With one channel of a stereo file selected, the offset is in offsetLeft even for the right
    // channel, so it is copied across.
    if (sf->channelSelect != 2 && sf->channels != 1) offsetRight = offsetLeft;
    SampleModify(sf, kModifyOffset, sf->selStart, count, sf->channelSelect, offsetLeft, offsetRight,
                 ProgressCallback);
    ProgressEnd(g_progress);
    ProgressUnprepare(g_progress);
    sf->updateFlags = kUpdateInPlace;
    return kResultOk;
}
