// Convert to 8-Bit: requantises the whole file to 8-bit steps (truncation, rounding, or rounding
// after triangular dither) and declares it 8-bit.
#pragma once

#include <windows.h>

#include <cstdint>

#include "convert8_ids.h"
#include "preset_dialog.h"
#include "sound_file.h"

enum : uint32_t { kConvert8Truncate = 0, kConvert8Round = 1, kConvert8Dither = 2 };

struct Convert8Params {
    uint32_t method; // kConvert8Truncate, kConvert8Round, kConvert8Dither
    uint32_t dither; // hundredths of a bit, 1..200
};
static_assert(sizeof(Convert8Params) == 8);

constexpr uint32_t kConvert8DitherMin = 1;
constexpr uint32_t kConvert8DitherMax = 200;

struct Convert8PresetRow {
    const char* name;
    Convert8Params values;
};
static_assert(sizeof(Convert8PresetRow) == 12);

constexpr int kConvert8PresetCount = 4;
extern const Convert8PresetRow g_convert8Presets[kConvert8PresetCount];

// State of the dither generator; seeded from the tick count at the start of every run and
// continued by the previews and the final conversion.
extern uint32_t g_ditherSeed;

// One draw of the generator: 0 to amplitude - 1 for an amplitude of 1 or more.
int32_t DitherRandom(uint32_t amplitude);

// The dither amplitude in 16-bit sample units (256 = one 8-bit step) for `dither` hundredths of
// a bit; above one bit the amount grows three times as fast (200 gives four steps).
int32_t DitherAmplitude(uint32_t dither);

// The three requantisers of one sample; each result has a zero low byte.
int32_t RequantizeTruncate(int32_t sample);
int32_t RequantizeRound(int32_t sample);
// Adds two draws of DitherRandom(amplitude) less `amplitude`, clamps, rounds.
int32_t RequantizeDither(int32_t sample, int32_t amplitude);

// Converts every sample of the whole file with `method`, one progress step per blockSize
// frames; then sets bitsPerSample to 8, flushes, sets updateFlags to 7 and ends the progress
// display. -20 at once (file left 16-bit) when the user cancels; 0 on success.
int32_t RequantizeTo8Bit(SoundFile* sf, uint32_t method, int32_t ditherAmplitude);

// Clamps method to 0..2 and dither to 1..200; always 1.
int ValidateConvert8Params(HWND window, Convert8Params* params);

INT_PTR CALLBACK ConvertTo8BitDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Ids 100 to 102 show / read `method`, 150 `dither`; any other id returns 0.
int ShowConvert8Control(HWND window, Convert8Params* params, int id);
int ReadConvert8Control(HWND window, Convert8Params* params, int id);

// The question asked before a conversion that reaches outside the selection.
extern const char kConvert8WholeFileQuestion[];
