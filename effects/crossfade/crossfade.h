// Crossfade Loop: the parameter block, its presets and validator, the crossfade processing and
// the dialog with its loop graphic.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "preset_dialog.h"
#include "sound_file.h"
#include "undo_progress.h"

struct CrossfadeParams {
    uint32_t whichLoop;   // 100 sustaining (first loop), 101 release (second loop)
    int32_t loopFade;     // nonzero: blend the pre-loop data into the loop end
    uint32_t loopPercent; // its length, 1 to 100 % of the loop length
    int32_t postFade;     // nonzero: blend the loop start into the data after the loop
    uint32_t postPercent; // its length, 1 to 100 %
};
static_assert(sizeof(CrossfadeParams) == 20);
static_assert(offsetof(CrossfadeParams, loopPercent) == 8);
static_assert(offsetof(CrossfadeParams, postPercent) == 16);

struct CrossfadePresetRow {
    const char* name;
    CrossfadeParams values;
};

constexpr uint32_t kSustainingLoop = 100;
constexpr uint32_t kReleaseLoop = 101;
// The two crossfades' lengths, in percent of the loop's length.
constexpr uint32_t kCrossfadePercentMin = 1;
constexpr uint32_t kCrossfadePercentMax = 100;

extern const CrossfadePresetRow g_crossfadePresets[2];
// 1 when the current file has more than one loop; set by every run before its dialog opens.
extern int g_releaseLoopAvailable;

// A loop record of the sampler chunk (24 bytes).
struct SampleLoopRecord {
    uint32_t identifier;
    uint32_t type;
    int32_t start; // first frame of the loop
    int32_t end;   // last frame, inclusive
    uint32_t fraction;
    uint32_t playCount;
};
static_assert(sizeof(SampleLoopRecord) == 24);

// Number of loops of the file's sampler information; 0 when it has none (or none readable).
uint32_t SampleLoopCount(SoundFile* sf);

// The release loop for whichLoop 101 on a file with more than one loop, else the sustaining
// loop. Null when the file has no loop records.
const SampleLoopRecord* GetSampleLoop(SoundFile* sf, uint32_t whichLoop);

// Frames of one crossfade: `percent` of the chosen loop's length, limited by the frames before
// the loop (loop crossfade) or after it in `source` (post-loop crossfade).
int32_t CrossfadeLength(SoundFile* source, uint32_t percent, int post, uint32_t whichLoop);

// Weight scale: K is the full sample, 0 none.
constexpr int64_t kCrossfadeUnit = 8388607;
constexpr int64_t kCrossfadeScale = 100 * kCrossfadeUnit;

struct CrossfadeState {
    int32_t channels;
    int64_t baseA, slopeA;
    int64_t baseB, slopeB;
    int32_t position; // next frame within the crossfade, 0 to length
    int32_t length;
    int16_t* bufferA;
    int16_t* bufferB;
};

// Blends `samples` samples (frames x channels) of bufferA into bufferB with the weights of the
// state's position, advancing it. Returns 0.
int CrossfadeBlock(CrossfadeState* state, int32_t samples);

// One crossfade through an open stream of `target`; the loop positions come from `source`.
int RunCrossfade(SoundFile* source, SoundFile* target, ZmAudioStream* stream, int16_t* bufferA,
                 int16_t* bufferB, int32_t loopStart, int32_t loopEnd, uint32_t percent, int post,
                 uint32_t whichLoop);

// Both crossfades of `params` on `target` with the loops of `source`; undo data unless
// `preview`. 0 on success, -1 when declined or nothing was left to do, -21 without undo data,
// -20 when cancelled, -2 after a short transfer, or a stream's code.
int CrossfadeLoop(SoundFile* source, SoundFile* target, CrossfadeParams* params, int preview);

int ValidateCrossfadeParams(HWND window, CrossfadeParams* params);

// ---- The dialog ----

extern int32_t g_previewMode; // 0 loop the loop, 1 loop through post-loop, 2 one shot
extern CrossfadeParams g_loopGraphicParams;
extern HBRUSH g_preLoopBrush;
extern HBRUSH g_loopBrush;
extern HBRUSH g_postLoopBrush;
extern WNDPROC g_prevGraphicProc;

INT_PTR CALLBACK CrossfadeLoopDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LoopGraphicWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Paints the regions and ramps of `params` into `rect` (0, 0, W, H) of `dc`; `control` is the
// graphic's window, whose parent gives the background brush. Returns 1.
int DrawLoopGraphic(HWND control, HDC dc, const RECT* rect, const CrossfadeParams* params);
// The three hatch brushes in the interface colour; the dialog makes them on WM_INITDIALOG and
// deletes them on WM_DESTROY.
void CreateLoopBrushes();
void DeleteLoopBrushes();
