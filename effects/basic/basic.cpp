// Mute, Invert/Flip, Fade In and Fade Out.
//
// Each records undo data for the selection (both channels of a stereo file, whatever
// channelSelect says), runs one host operation over the selected frames under a progress
// display, and reports an in-place change. In the host's batch-list mode (fileFlags 0x200) they
// do nothing: they have no parameters to record as a preset.
//
// Mute and Invert/Flip do not report a failure or cancel inside SampleModify (the selection may
// be partly done and is reported as changed); the fades answer -1 for any failure.
#include "basic/basic.h"

#include "commands.h"
#include "undo_progress.h"
#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

constexpr int32_t kLevelSilence = 0;
constexpr int32_t kLevelUnity = 10000;

int32_t SelectedFrames(const SoundFile* sf) {
    return sf->selEnd - sf->selStart + 1;
}

// A progress total of `amount` / blockSize; the host never passes a zero block size, but a
// zero gives a total of 0 rather than a fault.
int ProgressSteps(uint32_t amount, uint32_t blockSize) {
    return blockSize != 0 ? static_cast<int>(amount / blockSize) : 0;
}

// Mute and Invert/Flip: SampleModify `op` over the selection.
int ModifySelection(SoundFile* sf, const char* text, int op) {
    if (sf->fileFlags & kFileFlagBatch) return kResultFailed;
    const int32_t n = SelectedFrames(sf);
    if (PrepareSelectionUndo(sf, text, sf->selStart, sf->channels * n) == -1) return kResultNoUndo;
    ProgressInitEx(nullptr, g_progress, text,
                   ProgressSteps(static_cast<uint32_t>(n), sf->blockSize));
    SampleModify(sf, op, sf->selStart, n, sf->channelSelect, 0, 0, ProgressCallback);
    ProgressEnd(g_progress);
    ProgressUnprepare(g_progress);
    sf->updateFlags = kUpdateInPlace;
    return kResultOk;
}

constexpr char kFadeText[] = "Fade";

int Fade(SoundFile* sf, int32_t fromLevel, int32_t toLevel) {
    if (sf->fileFlags & kFileFlagBatch) return kResultFailed;
    return FadeSelection(sf, fromLevel, toLevel) < 0 ? kResultFailed : kResultOk;
}

} // namespace

int FadeSelection(SoundFile* sf, int32_t fromLevel, int32_t toLevel) {
    const int32_t n = SelectedFrames(sf);
    if (PrepareSelectionUndo(sf, kFadeText, sf->selStart, sf->channels * n) == -1)
        return kResultNoUndo;
    const uint32_t bytes = static_cast<uint32_t>(sf->channels * n * 2);
    ProgressInitEx(nullptr, g_progress, kFadeText, ProgressSteps(bytes, sf->blockSize));
    const int r =
        SampleFade(sf, sf->selStart, n, fromLevel, toLevel, sf->channelSelect, 0, ProgressCallback);
    ProgressEnd(g_progress);
    ProgressUnprepare(g_progress);
    sf->updateFlags = kUpdateInPlace;
    FlushBuffer(sf);
    return r;
}

int WINAPI MuteProc(SoundFile* sf) {
    return ModifySelection(sf, "Mute", kModifySilence);
}

int WINAPI InvertProc(SoundFile* sf) {
    return ModifySelection(sf, "Invert/Flip", kModifyNegate);
}

int WINAPI FadeInProc(SoundFile* sf) {
    return Fade(sf, kLevelSilence, kLevelUnity);
}

int WINAPI FadeOutProc(SoundFile* sf) {
    return Fade(sf, kLevelUnity, kLevelSilence);
}
