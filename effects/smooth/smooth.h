// Smooth/Enhance: a first-order recursive filter that dampens (operation -5 to -1) or brightens
// (1 to 5) the high frequencies of the selection.
#pragma once

#include <windows.h>

#include <cstdint>

#include "preset_dialog.h"
#include "smooth_ids.h"
#include "sound_file.h"

struct SmoothParams {
    int32_t operation; // -5 strongest smoothing .. 0 no change .. 5 strongest enhancing
};
static_assert(sizeof(SmoothParams) == 4);

constexpr int32_t kSmoothOperationMin = -5;
constexpr int32_t kSmoothOperationMax = 5;

struct SmoothPresetRow {
    const char* name; // null in row 0 (the defaults)
    SmoothParams values;
};
static_assert(sizeof(SmoothPresetRow) == 8);

constexpr int kSmoothPresetCount = 2;
extern const SmoothPresetRow g_smoothPresets[kSmoothPresetCount];

// One row of the filter table: the cutoff as a fraction of the sample rate and the output gain
// (0 for the smoothing rows, which have none).
struct SmoothFilterRow {
    int32_t operation;
    double cutoff;
    double gain;
};

// The coefficients of one operation value: y = y * feedback + x * weight, output y * gain.
struct SmoothCoefficients {
    double pole;     // a = e^(-6.2831853 * cutoff)
    double feedback; // a when smoothing, -a when enhancing
    double weight;   // 1 - a
    double gain;     // 1 when smoothing
};

// The coefficients of `operation`; false for 0 and for values outside -5..5.
bool SmoothCoefficientsFor(int32_t operation, SmoothCoefficients* out);

// Clamps `operation` to -5..5; always 1.
int ValidateSmoothParams(HWND window, SmoothParams* params);

// Filters the selection of `sf` in place through the fast sample access, one progress step per
// blockSize frames on g_progress (the caller has initialised the display). Stops at once, keeping
// the frames already written, when the user cancels. Always 0.
int32_t SmoothEnhanceFilter(SoundFile* sf, const SmoothParams* params);

INT_PTR CALLBACK SmoothEnhanceDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Show / read `operation` for control 101; 0 for any other id.
int ShowSmoothControl(HWND window, SmoothParams* params, int id);
int ReadSmoothControl(HWND window, SmoothParams* params, int id);
