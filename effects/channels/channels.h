// Channel Converter: mono and stereo conversion and remixing with a four-weight matrix. Each new
// channel is a weighted sum of the old channels (-200 % to 200 % each), with an invert switch
// per new channel and a switch for a plain conversion without custom weights. The arithmetic is
// the host kernel's; the plug-in chooses the routine and its weights.
#pragma once

#include <windows.h>

#include <cstdint>

#include "channels_ids.h"
#include "preset_dialog.h"
#include "sound_file.h"

struct ChannelParams {
    int32_t outputStereo;   // 0 mono, 1 stereo
    int32_t invertLeft;     // invert the new left (or only) channel's mix
    int32_t invertRight;    // invert the new right channel's mix
    int32_t convertOnly;    // plain conversion to the chosen channel count
    int32_t leftFromLeft;   // percent of the old left (or mono) channel in the new left
    int32_t leftFromRight;  // percent of the old right channel in the new left
    int32_t rightFromLeft;  // percent of the old left (or mono) channel in the new right
    int32_t rightFromRight; // percent of the old right channel in the new right
};
static_assert(sizeof(ChannelParams) == 32);

// The range of each of the four weights, in percent.
constexpr int32_t kChannelPercentMin = -200;
constexpr int32_t kChannelPercentMax = 200;

struct ChannelPresetRow {
    const char* name; // null in row 0 (the defaults)
    ChannelParams values;
};
static_assert(sizeof(ChannelPresetRow) == 36);

constexpr int kChannelPresetCount = 16;
extern const ChannelPresetRow g_channelPresets[kChannelPresetCount];

// The weights handed to the host: percent x 100 (10000 = 100 %), negated by the invert switch of
// their new channel.
struct ChannelWeights {
    int32_t ll, lr, rl, rr;
};
ChannelWeights ChannelWeightsOf(const ChannelParams& params);

// Clamps the switches to 0..1 and the percentages to -200..200; always 1.
int ValidateChannelParams(HWND window, ChannelParams* params);

// Runs the host routine for the file's channel count and the block's output and plain-conversion
// switch, and returns its result (0 when no routine is needed). Sets updateFlags to 7 after any
// host call; viewChannel (and channelSelect when the file became stereo) only after success.
int32_t MixChannels(SoundFile* sf, const ChannelParams* params);

// ---- The dialog (template 109) ----
INT_PTR CALLBACK ChannelConverterDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Show / read one field for its control (faders 1003, 1004, 1006, 1007, boxes 1016, 1017, 1020,
// radio buttons 1018 and 1019): 1, or 0 for any other id. Reading does not clamp.
int ShowChannelControl(HWND window, ChannelParams* params, int id);
int ReadChannelControl(HWND window, ChannelParams* params, int id);

// Enables the from-right faders, labels and captions when the dialog's document has a right
// channel, disables them when it is mono; nothing without a document.
void UpdateSourceControls(HWND window);

// A fader's value label: "<percent> %\n(<dB> dB)" with the locale's separators, or
// "0 %\n(-Inf. dB)". `buffer` holds at least 64 bytes.
void FormatMixLabel(char* buffer, int32_t percent);
