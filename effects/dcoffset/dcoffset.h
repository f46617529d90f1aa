// DC Offset: measures the mean of the selection in the host's working data file and removes it,
// or shifts the selection by a chosen amount.
#pragma once

#include <windows.h>

#include <cstdint>

#include "dcoffset_ids.h"
#include "preset_dialog.h"
#include "sound_file.h"

struct DcOffsetParams {
    int32_t autoRemove;       // 1 detect and remove, 0 adjust by the amount
    int32_t adjust8;          // amount in 8-bit steps, for 8-bit files (-128..127)
    int32_t adjust16;         // amount in 16-bit units, for other files (-32768..32767)
    int32_t firstFiveSeconds; // 1 measure the first five seconds of the selection only
};
static_assert(sizeof(DcOffsetParams) == 16);

// The amounts' ranges: one step less than full scale each way, for each sample size.
constexpr int32_t kDcAdjust8Min = -128;
constexpr int32_t kDcAdjust8Max = 127;
constexpr int32_t kDcAdjust16Min = -32768;
constexpr int32_t kDcAdjust16Max = 32767;

struct DcOffsetPresetRow {
    const char* name;
    DcOffsetParams values;
};
static_assert(sizeof(DcOffsetPresetRow) == 20);

constexpr int kDcOffsetPresetCount = 3;
extern const DcOffsetPresetRow g_dcOffsetPresets[kDcOffsetPresetCount];

extern const char kDcOffsetNoneFound[];

// Clamps the amounts; the two flags stay as they are. Always 1.
int ValidateDcOffsetParams(HWND window, DcOffsetParams* params);

// Measures the offsets of `count` frames from `start` (only the first five seconds of them when
// `firstFiveSeconds` is set) by reading the data file into the host's cache buffer. On success
// (0) the outputs hold the negated means times the channel count, in 16-bit units; -5 when the
// data file cannot be opened, otherwise SumDataFileSamples' code, the outputs untouched.
int32_t ScanDcOffset(SoundFile* sf, int32_t start, int32_t count, int32_t* offsetLeft,
                     int32_t* offsetRight, int32_t firstFiveSeconds);

// Reads `samples` 16-bit samples from the file position of `file`, `bufferBytes` at a time,
// one progress step per chunk, and sums them: one channel (`channelSelect` 0 or 1) every `step`
// samples from that index, or both channels of every frame (`channelSelect` 2). The means divide
// by `samples`. 0, -20 when the user cancelled, -2 when a read came back short.
int32_t SumDataFileSamples(HFILE file, int16_t* buffer, uint32_t bufferBytes, uint32_t samples,
                           int32_t channelSelect, int32_t step, int32_t* meanLeft,
                           int32_t* meanRight);

INT_PTR CALLBACK DcOffsetDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Ids 100/101 (the mode), 110 (the amount of the file's sample size), 112 (five seconds); any
// other id returns 0.
int ShowDcOffsetControl(HWND window, DcOffsetParams* params, int id);
int ReadDcOffsetControl(HWND window, DcOffsetParams* params, int id);
