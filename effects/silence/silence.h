// Insert Silence: a stretch of silence at the cursor, the start or the end of the file. The block
// keeps the length in microseconds; the dialog shows and edits it as samples of the current
// file, in the file's own time format.
#pragma once

#include <windows.h>

#include <cstdint>

#include "preset_dialog.h"
#include "silence_ids.h"
#include "sound_file.h"

struct InsertSilenceParams {
    int32_t position; // 0 start of file, 1 end of file, 2 cursor
    int32_t length;   // microseconds, 1 to 600000000
};
static_assert(sizeof(InsertSilenceParams) == 8);

struct InsertSilencePresetRow {
    const char* name; // null in row 0 (the defaults)
    InsertSilenceParams values;
};
static_assert(sizeof(InsertSilencePresetRow) == 12);

enum : int32_t {
    kSilenceAtStart = 0,
    kSilenceAtEnd = 1,
    kSilenceAtCursor = 2,
};

constexpr int kInsertSilencePresetCount = 4;
extern const InsertSilencePresetRow g_insertSilencePresets[kInsertSilencePresetCount];

// The length in samples as the dialog shows it (1 to 26460000, 600 s at 44100 Hz). Starts at
// 44100 and is kept between runs; re-derived from the block whenever the dialog shows a block.
extern int32_t g_silenceSamples;
constexpr int32_t kSilenceSamplesMax = 26460000;
constexpr int32_t kSilenceLengthMin = 1;
constexpr int32_t kSilenceLengthMax = 600000000; // 10 minutes

// a * b / c with a 64-bit product, rounded to the nearest integer (halves away from zero). The
// quotient may exceed 32 bits. 0 when c is 0.
int64_t MulDivRound(int32_t a, int32_t b, int32_t c);

// Clamps the block and g_silenceSamples; always 1.
int ValidateInsertSilenceParams(HWND window, InsertSilenceParams* params);

// Show / read the length (control 100) or the position (control 111): 1, or 0 for another id.
int ShowInsertSilenceParam(HWND window, InsertSilenceParams* params, int id);
int ReadInsertSilenceParam(HWND window, InsertSilenceParams* params, int id);

INT_PTR CALLBACK InsertSilenceDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Has the host insert `sampleCount` samples of room at sample `firstSample` under an
// "Inserting" progress display; the result of InsertSpaceInTmpFile.
int32_t InsertRoom(SoundFile* sf, int32_t firstSample, int32_t sampleCount);
