// The window's side of the peak pyramid, the renderer and the player (peaks.h, wave_render.h,
// player.h): the document's peaks kept beside it, the lanes painted from them, playback of the
// selection. The view only asks for a picture, a play position and a change to be taken in.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "document/document_io.h"
#include "sound_file.h"
#include "window/peaks.h"
#include "window/view_math.h"

namespace zm {

// Posted to the view when playback ends (the player's notice).
constexpr UINT WM_APP_PLAY_ENDED = WM_APP + 1;

struct LaneState {
    int32_t selFirst = 0, selLast = -1, channel = 2;
    int32_t cursor = 0;
    int32_t playFrame = -1;
};

// Draws every lane (background, loop bands, waveform, loop and cue lines, selection, cursor,
// play line) into `area` of `dc`.
void PaintLanes(HDC dc, SoundFile* sf, const ViewRange& view, const RECT& area,
                const LaneState& state);

// A pyramid for a sound about to load, and the observer that fills it while it loads.
std::unique_ptr<PeakPyramid> StartPeaks(int channels, int64_t expectedFrames,
                                        FrameObserver* observer);
// The loaded document's pyramid (finished here) replaces the one before.
void TakePeaks(std::unique_ptr<PeakPyramid> peaks);
// Takes in a change of the document: `updateFlags` 3 the frames first..last, 7 everything.
void UpdateLanes(SoundFile* sf, uint32_t updateFlags, int32_t first, int32_t last);

// Playback: the player is made with the window (its end notices go to `view`) and handed to the
// interface library for the dialogs' Preview. ZELMAR_PLAYBACK_FILE sends it into a WAV file.
void StartPlayer(HWND view);
int32_t CurrentPlayFrame(); // the frame being heard, or -1
void OnPlayTimer();
void OnPlayEnded(WPARAM how, LPARAM id);
void StartPlayTimer();
void StopPlayTimer();

} // namespace zm
