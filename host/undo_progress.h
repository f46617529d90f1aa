// Undo records, the shared progress record, and the result codes of command procedures.
//
// Every command follows one progress shape: ProgressPrepare(0, g_progress, 0, 0, 0), undo
// creation (shown as "Creating Undo"), ProgressInitEx with the command's title and total, the
// work (a host operation with ProgressCallback, or an own loop calling ProgressUpdateEx once per
// block and stopping with kResultCancelled on a 0), ProgressEnd, ProgressUnprepare.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "sound_file.h"
#include "zelusr32.h"

// One undo operation, built on the caller's stack and passed by address to AddUndoOperation.
struct UndoOp {
    int32_t code;
    int32_t value1;
    int32_t value2;
};
static_assert(sizeof(UndoOp) == 12);

enum : int32_t {
    kUndoBegin = 1,      // first operation of every undo entry
    kUndoSamples = 2,    // value1 first sample, value2 sample count: the host saves the range
    kUndoInserted = 3,   // value1 first sample of inserted data, value2 samples inserted
    kUndoInsertion = 4,  // value1 frame position, value2 frames inserted
    kUndoDataLength = 5, // value2 = dataLength (format undo)
    kUndoBits = 6,       // value2 = bitsPerSample
    kUndoCursor = 15,    // Insert Silence
};

// The progress state shared with the interface library. The plug-in touches three fields; the
// rest belongs to the interface library.
struct ProgressRecord {
    uint32_t flags;    // 0: bit 0x4 raised around insertions of room
    uint8_t host[320]; // 4
    int32_t total;     // 324
    int32_t position;  // 328
};
static_assert(sizeof(ProgressRecord) == 332);
static_assert(offsetof(ProgressRecord, total) == 324);
static_assert(offsetof(ProgressRecord, position) == 328);

enum : uint32_t { kProgressInserting = 0x4 };

extern ProgressRecord* const g_progress;

// Result codes of command procedures.
enum : int32_t {
    kResultOk = 0,
    kResultFailed = -1,     // cancelled, declined, or already reported
    kResultShort = -2,      // short transfer / delay under one frame (per command)
    kResultNoDataFile = -5, // DC Offset could not open the data file
    kResultCancelled = -20, // cancelled from the progress display
    kResultNoUndo = -21,    // undo data was not created
};

// Records undo data for the range a command is about to overwrite. Returns 0 when the command
// may go on (with or without undo data), -1 when it must give up. The caller has prepared
// g_progress and unprepares it on -1.
int CreateSelectionUndo(SoundFile* sf, const char* undoText, int32_t firstFrame,
                        int32_t sampleCount);

// The start of most commands: ProgressPrepare(0, g_progress, 0, 0, 0), then CreateSelectionUndo.
// Returns 0 when the command may go on, -1 (with g_progress unprepared again) when it must give up.
int PrepareSelectionUndo(SoundFile* sf, const char* undoText, int32_t firstFrame,
                         int32_t sampleCount);

// CreateSelectionUndo with a format record (code 5, the data length before the change) after the
// saved range, for commands that change the file's format.
int CreateFormatUndo(SoundFile* sf, const char* undoText, int32_t firstFrame, int32_t sampleCount);

// The progress callback handed to host operations: 1 to go on, 0 to stop.
int WINAPI ProgressCallback(int phase, int value);

// "You don't have enough temporary disk space..." and no undo text for the failed entry.
void ReportLowTempDisk(SoundFile* sf);
