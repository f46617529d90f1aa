// The plug-in's side of the host's undo store and progress display.
//
// Undo: before a command overwrites a range it asks the host whether undo data can be kept
// (CheckUndoOK), opens an entry (code 1), records the sample format (code 6) and has the host
// save the range (code 2) under a "Creating Undo" progress display. A refusal to keep undo data
// lets the command go on; a request to give up stops it before it touches anything.
//
// Progress: one record for the whole library, shared with the interface library, which keeps
// its display state in it. Host operations report through ProgressCallback.
#include "undo_progress.h"

#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

// Zero while the library is loaded and between commands; the interface library owns its
// contents during a progress display.
ProgressRecord s_progress;

// CheckUndoOK answers.
constexpr int kUndoCheckSkip = 1;   // go on without undo data
constexpr int kUndoCheckGiveUp = 2; // do not run the command
// HandleUndoError answer that stops the command.
constexpr int kUndoErrorGiveUp = 2;

constexpr char kCreatingUndoTitle[] = "Creating Undo";
constexpr char kLowTempDiskText[] =
    "You don't have enough temporary disk space to complete the operation.";

} // namespace

ProgressRecord* const g_progress = &s_progress;

namespace {

// The undo entry of both kinds: the sample format, the saved range and, for a change of format,
// the data length the host puts back on undo (recorded only once the range is saved).
int CreateUndo(SoundFile* sf, const char* undoText, int32_t firstFrame, int32_t sampleCount,
               bool formatChange) {
    const int check = CheckUndoOK(sf, sampleCount);
    if (check == kUndoCheckSkip) return 0;
    if (check == kUndoCheckGiveUp) return -1;

    // The host reads only the fields that a code uses; the others are left zero.
    UndoOp begin{kUndoBegin, 0, 0};
    AddUndoOperation(sf, &begin, 0, nullptr);
    UndoOp bits{kUndoBits, 0, sf->bitsPerSample};
    AddUndoOperation(sf, &bits, 0, nullptr);

    UndoOp samples{kUndoSamples, sf->channels * firstFrame, sampleCount};
    ProgressInitEx(nullptr, g_progress, kCreatingUndoTitle, 0);
    const int saved = AddUndoOperation(sf, &samples, samples.value1, ProgressCallback);
    ProgressEnd(g_progress);

    if (saved >= 0) {
        if (formatChange) {
            UndoOp format{kUndoDataLength, 0, sf->dataLength};
            AddUndoOperation(sf, &format, 0, nullptr);
        }
        ZmSetUndoText(sf, undoText);
        return 0;
    }
    return HandleUndoError(sf, saved) == kUndoErrorGiveUp ? -1 : 0;
}

} // namespace

int CreateSelectionUndo(SoundFile* sf, const char* undoText, int32_t firstFrame,
                        int32_t sampleCount) {
    return CreateUndo(sf, undoText, firstFrame, sampleCount, false);
}

int PrepareSelectionUndo(SoundFile* sf, const char* undoText, int32_t firstFrame,
                         int32_t sampleCount) {
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    if (CreateSelectionUndo(sf, undoText, firstFrame, sampleCount) == 0) return 0;
    ProgressUnprepare(g_progress);
    return -1;
}

int CreateFormatUndo(SoundFile* sf, const char* undoText, int32_t firstFrame, int32_t sampleCount) {
    return CreateUndo(sf, undoText, firstFrame, sampleCount, true);
}

int WINAPI ProgressCallback(int phase, int value) {
    switch (phase) {
    case 0: // a new total; the title stays
        ProgressInitEx(nullptr, g_progress, nullptr, value);
        return 1;
    case 1: // a new position; 0 from the display means the user cancelled
        return ProgressUpdateEx(g_progress, 0, value, 1) != 0 ? 1 : 0;
    default:
        return 1;
    }
}

void ReportLowTempDisk(SoundFile* sf) {
    ZmMsgBox(nullptr, MB_ICONEXCLAMATION, kLowTempDiskText); // no conversions in the text
    ZmSetUndoText(sf, nullptr);
}
