// The lanes of the view and playback (see wave_lanes.h).
#include "window/wave_lanes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "document/wav.h"
#include "window/player.h"
#include "window/wave_render.h"
#include "window/window_ids.h"
#include "window/window_state.h"

namespace zm {
namespace {

// Connects the document's peaks and the player to the window. StartPeaks makes a pyramid that its
// observer fills during loading, and TakePeaks finishes and installs it; until one is installed,
// PaintLanes and UpdateLanes do nothing. Playback likewise needs StartPlayer first. TogglePlay
// starts or stops the player, OnPlayTimer follows its position, and OnPlayEnded tidies up after
// its notice. Failures end as a note in the status line.
std::unique_ptr<PeakPyramid> g_peaks;
std::unique_ptr<Player> g_player;
bool g_saidNoDevice = false;

} // namespace

void PaintLanes(HDC dc, SoundFile* sf, const ViewRange& range, const RECT& area,
                const LaneState& state) {
    if (!g_peaks) return;
    WaveView view;
    view.firstFrame = range.first;
    // The floors keep the frame count above zero even for an area without width.
    view.frameCount = std::max(range.perPixel * std::max<LONG>(1, area.right - area.left), 1e-9);
    view.area = area;
    view.lanes = sf->channels;
    ViewOverlays overlays;
    overlays.loops = ReadLoops(sf);
    overlays.cues = ReadCues(sf);
    overlays.selFirst = state.selFirst;
    overlays.selLast = state.selLast;
    overlays.channelSelect = state.channel;
    overlays.cursor = state.cursor;
    overlays.playFrame = state.playFrame;
    std::string why;
    if (!RenderView(dc, *g_peaks, sf, view, overlays, WaveColors{}, &why)) {
        g_editor.statusNote = why;
        UpdateStatus();
    }
}

std::unique_ptr<PeakPyramid> StartPeaks(int channels, int64_t expectedFrames,
                                        FrameObserver* observer) {
    auto peaks = std::make_unique<PeakPyramid>();
    peaks->Begin(channels, expectedFrames);
    // The observer holds a bare pointer. Moving the unique_ptr leaves the pyramid in place, but
    // the observer must not be called once the pyramid is destroyed.
    PeakPyramid* p = peaks.get();
    *observer = [p](const int16_t* frames, int32_t count) { p->Append(frames, count); };
    return peaks;
}

void TakePeaks(std::unique_ptr<PeakPyramid> peaks) {
    peaks->Finish();
    g_peaks = std::move(peaks);
}

void UpdateLanes(SoundFile* sf, uint32_t updateFlags, int32_t first, int32_t last) {
    if (!g_peaks || updateFlags == 0) return;
    std::string why;
    if (!g_peaks->Update(sf, updateFlags, first, last, &why)) {
        g_editor.statusNote = why;
        UpdateStatus();
    }
}

void StartPlayer(HWND view) {
    g_player = std::make_unique<Player>();
    g_player->SetNotify(view, WM_APP_PLAY_ENDED);
    wchar_t file[MAX_PATH] = L"";
    const DWORD n = GetEnvironmentVariableW(L"ZELMAR_PLAYBACK_FILE", file, MAX_PATH);
    // Zero means unset or empty. A path too long for the buffer returns the size it needs, at
    // least MAX_PATH, and is ignored, so playback stays on the device.
    if (n > 0 && n < MAX_PATH) g_player->SetOutputFile(Narrow(file));
    ConnectPreviewPlayer(g_player.get());
}

int32_t CurrentPlayFrame() {
    return g_player ? g_player->Position() : -1;
}

void OnPlayTimer() {
    const int32_t at = CurrentPlayFrame();
    if (at >= 0) {
        g_editor.statusNote = "Playing " + FormatTime(at);
        ScrollToShow(at);
    }
    Redraw();
    UpdateStatus();
}

void OnPlayEnded(WPARAM how, LPARAM id) {
    if (!g_player || static_cast<uint32_t>(id) != g_player->playId() || g_player->playing())
        return; // the end of a playback that a newer one replaced
    StopPlayTimer();
    // The thread stores its error before it posts the notice, so LastError has it by now. A
    // played-out and a stopped playback both just clear the note.
    g_editor.statusNote = how == 0 ? "Playback failed: " + g_player->LastError() : "";
    Redraw();
    UpdateStatus();
}

// Space plays the selection, or from the cursor to the end; L loops the selection (the whole
// sound when nothing is selected). Either stops what plays.
void TogglePlay(bool looped) {
    SoundFile* sf = Document();
    if (!g_player || !sf) return;
    if (g_player->playing()) {
        StopPlayback();
        return;
    }
    PlayRange range;
    // A selLast below selFirst means no selection. Frames 10 to 19 count 19 - 10 + 1 = 10; with no
    // selection and the cursor at 30 of 100 frames, 70 remain.
    const bool selected = g_editor.selLast >= g_editor.selFirst;
    range.first = selected ? g_editor.selFirst : (looped ? 0 : g_editor.cursor);
    range.count =
        selected ? g_editor.selLast - g_editor.selFirst + 1 : sf->lengthSamples - range.first;
    range.channelSelect = selected ? g_editor.channel : 2;
    range.looped = looped;
    if (range.count <= 0) return;
    std::string why;
    switch (g_player->Play(sf, range, &why)) {
    case PlayStart::Started:
        StartPlayTimer();
        break;
    case PlayStart::NoDevice:
        // Said once; everything else goes on as before.
        if (!g_saidNoDevice) g_editor.statusNote = LoadString(IDS_NO_AUDIO);
        g_saidNoDevice = true;
        UpdateStatus();
        break;
    case PlayStart::Failed:
        g_editor.statusNote = "Playback failed: " + why;
        UpdateStatus();
        break;
    }
}

void StopPlayback() {
    if (g_player && g_player->playing()) {
        // Returns once the thread has ended. Its notice arrives later and, if no newer playback
        // runs, repeats this tidying harmlessly.
        g_player->Stop();
        StopPlayTimer();
        g_editor.statusNote.clear();
        Redraw();
        UpdateStatus();
    }
}

} // namespace zm
