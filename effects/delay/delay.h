// Delay/Echo: a delayed copy of the selection mixed into it, as one delay or a train of
// decaying echoes after the sound, or (pre-delay) before it.
//
// The command (delay.cpp) fills DelayParams from the presets, runs dialog 103
// (delay_dialog.cpp) and hands the block to RunDelayEcho (echo.cpp), which turns the times
// into a delay in frames and a feedback factor and runs one of three ways: echoes after the
// sound (EchoSelection, echo.cpp), a single advanced copy (PreDelaySelection) or pre-echoes
// (PreEchoSelection, both pre_delay.cpp).
#pragma once

#include <windows.h>

#include <cstdint>

#include "sound_file.h"
#include "zelkrn32.h"

// The parameter block. Times are in units of 0.00001 s, levels in tenths of a decibel with
// kDelayLevelMin standing for -Inf.
struct DelayParams {
    int32_t preDelay;  // 1: the copy goes before the sound; 0: after it
    int32_t multiple;  // nonzero: a recirculating line (echo train) instead of one copy
    int32_t delayTime; // sound to copy, and echo to echo
    int32_t decayTime; // time in which the echo train falls by 0.0316 (multiple only)
    int32_t delayOut;  // level of the delayed (or advanced) copy
    int32_t dryOut;    // level of the dry signal
};
static_assert(sizeof(DelayParams) == 24);

constexpr int32_t kDelayTimeMin = 1;
constexpr int32_t kDelayTimeMax = 500000;
constexpr int32_t kDecayTimeMin = 1;
constexpr int32_t kDecayTimeMax = 2000000;
constexpr int32_t kDelayLevelMin = -800;
constexpr int32_t kDelayLevelMax = 0;
// Units: time units per second, the gain of 0 dB, the feedback of a lossless line.
constexpr int32_t kDelayTimeUnits = 100000;
constexpr int32_t kDelayUnityGain = 100000;
constexpr int32_t kFeedbackUnity = 10000;

struct DelayPresetRow {
    const char* name; // null in row 0
    DelayParams values;
};
extern const DelayPresetRow g_delayPresets[8];

// What FixListsAndLoops answered for the last growth of the file (0 when it did not grow);
// reset by every run of the command and ORed into updateFlags.
extern uint32_t g_delayFixupFlags;

// ---- Parameters and dialog (delay.cpp, delay_dialog.cpp) ----

// Clamps every field into its range (multiple is left as it is); always 1.
int ValidateDelayParams(HWND window, DelayParams* block);
// Show one field in its controls / read it back. 1 for the ids 100, 101, 103, 105, 120 and
// 121, 0 (doing nothing) for any other id.
int ShowDelayParam(HWND window, DelayParams* block, int id);
int ReadDelayParam(HWND window, DelayParams* block, int id);
INT_PTR CALLBACK DelayEchoDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Drives the progress display during the host's peak rebuild; never stops it (always 1).
int WINAPI PeakRebuildCallback(int phase, int value);

// ---- Processing (echo.cpp, pre_delay.cpp) ----

// The frames and feedback of a block at a sample rate; what RunDelayEcho works with.
struct DelayShape {
    int32_t delayFrames; // 0: shorter than one frame
    int32_t feedback;    // 1/10000 of the line that recirculates; 0 for a single copy
};
DelayShape ComputeDelayShape(const DelayParams& block, int32_t samplesPerSec);

// Processes the selection of `sf` with a validated block. 0 on success, -2 when nothing was
// done (a delay under one frame, or undo creation abandoned), -20 when the user cancelled,
// -1 on a failure already reported.
int32_t RunDelayEcho(SoundFile* sf, const DelayParams* block);

// Echoes after the sound: undo data, growth of the file, ProcessEcho, the list fix-up.
int32_t EchoSelection(SoundFile* sf, int32_t delayFrames, int32_t extraFrames, const char* text,
                      int32_t feedback, int32_t delayOut, int32_t dryOut);
// Extends the selection by extraFrames (growing the file where needed) and mixes the delay
// line into it, in memory or through the work file. 0, -1 (reported) or -20.
int32_t ProcessEcho(SoundFile* sf, int32_t delayFrames, int32_t extraFrames,
                    ZmProgressCallback callback, int32_t feedback, int32_t delayOut,
                    int32_t dryOut);

// Copies before the sound: undo data, processing, the list fix-up after room was made.
int32_t PreDelaySelection(SoundFile* sf, int32_t delayFrames, int32_t delayOut, int32_t dryOut);
int32_t PreEchoSelection(SoundFile* sf, int32_t delayFrames, int32_t feedback, int32_t delayOut,
                         int32_t dryOut);
// Undo data for a pre-delay: opens the entry, records the insertion at the start (when
// inserted > 0) and saves `count` samples from sample `first`. 0 to go on, -1 to give up.
int32_t CreatePreDelayUndo(SoundFile* sf, const char* text, int32_t first, int32_t inserted,
                           int32_t count);
int32_t ProcessPreDelay(SoundFile* sf, int32_t delayFrames, ZmProgressCallback callback,
                        int32_t delayOut, int32_t dryOut);
int32_t ProcessPreEcho(SoundFile* sf, int32_t delayFrames, ZmProgressCallback callback,
                       int32_t feedback, int32_t delayOut, int32_t dryOut);

// GlobalAlloc(flags, bytes) and GlobalLock; null after the host's low-memory notice.
void* AllocLockedBlock(UINT flags, DWORD bytes);
// Unlocks and frees a block of AllocLockedBlock (null is ignored).
void FreeLockedBlock(void* block);

// The path of the work file of the last file-based run ("ZELMAWRK.TMP" beside the data file).
extern char g_delayWorkPath[260];
