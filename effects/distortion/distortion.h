// Distortion: the selection through the host's level-dependent waveshaper (SampleModify
// operation 9) with a threshold, a curvature or clamp level, dry and distorted output levels and
// a hard-clip switch.
#pragma once

#include <windows.h>

#include <cstdint>

#include "distortion_ids.h"
#include "preset_dialog.h"
#include "sound_file.h"

// Levels in tenths of a decibel (-800 = -Inf) while the dialog and the presets hold the block;
// converted in place to the host's linear factors just before the host operation.
struct DistortionParams {
    int32_t threshold;    // -800..0
    int32_t curvature;    // -800..0; the clamp level when hardClip is 1
    int32_t dryOut;       // -800..0
    int32_t distortedOut; // -800..400
    int32_t hardClip;     // 0..1
};
static_assert(sizeof(DistortionParams) == 20);

// The levels' range (kDistortionLevelMin is -Inf); the distorted output alone may boost.
constexpr int32_t kDistortionLevelMin = -800;
constexpr int32_t kDistortionLevelMax = 0;
constexpr int32_t kDistortedOutMax = 400;

struct DistortionPresetRow {
    const char* name;
    DistortionParams values;
};
static_assert(sizeof(DistortionPresetRow) == 24);

constexpr int kDistortionPresetCount = 7;
extern const DistortionPresetRow g_distortionPresets[kDistortionPresetCount];

// Clamps every field into its range; always 1.
int ValidateDistortionParams(HWND window, DistortionParams* params);

// Replaces the four levels by ZmGetPercentFromdB(level, 1, 1, 0); hardClip stays.
void ConvertDistortionLevels(DistortionParams* params);

// Distorts the selection of `sf` with the block (levels in tenths of a decibel); the block is
// converted for the host and restored before returning. The host operation's result.
int32_t DistortSelection(SoundFile* sf, DistortionParams* params);

INT_PTR CALLBACK DistortionDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Ids 100, 102, 104, 107 (faders) and 110 (hard clip); any other id returns 0.
int ShowDistortionControl(HWND window, DistortionParams* params, int id);
int ReadDistortionControl(HWND window, DistortionParams* params, int id);
