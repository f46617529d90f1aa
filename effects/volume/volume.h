// Volume: scales the selection by a gain from -Inf to +20 dB, chosen on a fader.
#pragma once

#include <windows.h>

#include <cstdint>

#include "sound_file.h"

// The parameter block: the gain in hundredths of a decibel; kVolumeGainMin stands for -Inf.
struct VolumeParams {
    int32_t gain;
};
static_assert(sizeof(VolumeParams) == 4);

constexpr int32_t kVolumeGainMin = -6000;
constexpr int32_t kVolumeGainMax = 2000;
// What ZmGetPercentFromdB answers for 0 dB on the Volume scale: the ratio's divisor.
constexpr int32_t kVolumeUnity = 1000;

struct VolumePresetRow {
    const char* name; // null in row 0
    VolumeParams values;
};
extern const VolumePresetRow g_volumePresets[4];

// Clamps gain into kVolumeGainMin .. kVolumeGainMax; always 1.
int ValidateVolumeParams(HWND window, VolumeParams* block);
// Show the gain in the fader and its value label / read it back from the fader. Both act on
// the fader's id only: 1 for it, 0 for any other id.
int ShowVolumeParam(HWND window, VolumeParams* block, int id);
int ReadVolumeParam(HWND window, VolumeParams* block, int id);

// The gain as the per-mille ratio that SampleModify's scaling takes (kVolumeUnity = unchanged).
int32_t VolumeRatio(const VolumeParams& block);

INT_PTR CALLBACK VolumeDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
