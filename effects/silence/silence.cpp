// Insert Silence: the block, its presets and validation, the conversion between microseconds
// and samples, and the command procedure.
//
// The command records an undo entry that describes the insertion (no sample data: the room is
// new), has the host open the room in its working data file, silences it, and lets the host
// move its cue points and loops past the insertion. A failed insertion keeps the file as it was;
// the undo entry then stays without text.
#include "silence.h"

#include <cstdlib>

#include "commands.h"
#include "undo_progress.h"
#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

constexpr char kTitle[] = "Insert Silence";
constexpr char kInsertingTitle[] = "Inserting";
constexpr char kFormat[] = "%d %ld";
constexpr uint32_t kHelpContext = 2110;
constexpr int32_t kMicrosecondsPerSecond = 1000000;
constexpr int kDescriptionSize = 128;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

void AddUndo(SoundFile* sf, int32_t code, int32_t value1, int32_t value2, int32_t third) {
    UndoOp op{code, value1, value2};
    AddUndoOperation(sf, &op, third, nullptr);
}

} // namespace

const InsertSilencePresetRow g_insertSilencePresets[kInsertSilencePresetCount] = {
    {nullptr, {kSilenceAtCursor, 1000000}},
    {"1 second at end of file", {kSilenceAtEnd, 1000000}},
    {"1 second at start of file", {kSilenceAtStart, 1000000}},
    {"2 second standard CD pause length at start of file", {kSilenceAtStart, 2000000}},
};

int32_t g_silenceSamples = 44100;

int64_t MulDivRound(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return 0;
    const int64_t product = int64_t{a} * b;
    const int64_t half = std::llabs(int64_t{c}) / 2;
    return (product >= 0 ? product + half : product - half) / c;
}

int ValidateInsertSilenceParams(HWND window, InsertSilenceParams* p) {
    p->position = Clamp(p->position, kSilenceAtStart, kSilenceAtCursor);
    g_silenceSamples = Clamp(g_silenceSamples, 1, kSilenceSamplesMax);
    p->length = Clamp(p->length, kSilenceLengthMin, kSilenceLengthMax);
    return 1;
}

int32_t InsertRoom(SoundFile* sf, int32_t firstSample, int32_t sampleCount) {
    if ((sf->fileFlags & (kFileFlagNoUndo | kFileFlagNoFixLists)) == 0)
        g_progress->flags |= kProgressInserting;
    ProgressInitEx(nullptr, g_progress, kInsertingTitle, 100);
    const int32_t result = InsertSpaceInTmpFile(sf, firstSample, sampleCount, ProgressCallback);
    ProgressEnd(g_progress);
    g_progress->flags &= ~kProgressInserting;
    return result;
}

int WINAPI InsertSilenceProc(SoundFile* sf) {
    InsertSilenceParams block;
    LoadDefaultPreset(MakePresetTable(g_insertSilencePresets), &block);
    if (RunPresetDialog(sf, IDD_INSERT_SILENCE, kTitle, InsertSilenceDlgProc, kFormat, kHelpContext,
                        &block, sizeof block, DialogFlagsFor(sf, kDialogModal)) < 0)
        return kResultFailed;
    if (ValidateInsertSilenceParams(sf->hwndOwner, &block) == 0) {
        MessageBeep(0);
        return kResultFailed;
    }

    int32_t at = block.position == kSilenceAtStart ? 0
                 : block.position == kSilenceAtEnd ? sf->lengthSamples
                                                   : sf->cursorPos;
    if (at < 0) at = 0;
    // At most 600 s at any rate a 32-bit sample count can hold.
    const int32_t frames =
        static_cast<int32_t>(MulDivRound(block.length, sf->samplesPerSec, kMicrosecondsPerSecond));
    if (frames == 0) return kResultOk;

    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    const int32_t channels = sf->channels;
    if ((sf->fileFlags & kFileFlagNoUndo) == 0) {
        AddUndo(sf, kUndoBegin, 0, 0, 0);
        AddUndo(sf, kUndoInsertion, at, frames, at);
        AddUndo(sf, kUndoCursor, 1, 0, 1);
        AddUndo(sf, kUndoInserted, at * channels, frames * channels, at * channels);
        char description[kDescriptionSize] = "";
        ZmUndoMakeDescription(sf, description, kTitle, at, frames);
        ZmSetUndoTextExt(sf, kTitle, description);
    }

    const int32_t inserted = InsertRoom(sf, at * channels, frames * channels);
    if (inserted < 0) {
        if (inserted != kResultCancelled) ReportLowTempDisk(sf);
        ProgressEnd(g_progress);
        ProgressUnprepare(g_progress);
        ZmSetUndoText(sf, nullptr);
        sf->updateFlags = kUpdateLength;
        FlushBuffer(sf);
        return kResultFailed;
    }

    ProgressInitEx(nullptr, g_progress, kTitle, 0);
    SampleModify(sf, kModifySilence, at, frames, 2, 0, 0, ProgressCallback);
    uint32_t fix = 0;
    if ((sf->fileFlags & kFileFlagNoFixLists) == 0) {
        const ZmListShift shift{0, at, frames};
        fix = FixListsAndLoops(sf, &shift, 1);
    }
    ProgressEnd(g_progress);
    ProgressUnprepare(g_progress);
    sf->updateFlags = fix | kUpdateLength;
    FlushBuffer(sf);
    return kResultOk;
}
