// The Delay/Echo command: its presets, validation and procedure.
#include "delay.h"

#include "commands.h"
#include "delay_ids.h"
#include "preset_dialog.h"
#include "undo_progress.h"
#include "zelusr32.h"

const DelayPresetRow g_delayPresets[8] = {
    {nullptr, {0, 0, 10000, 100000, -60, -60}},
    {"Echo chamber", {0, 1, 40000, 200000, -30, -90}},
    {"Slap-back echo", {0, 0, 40000, 200000, -120, -90}},
    {"Grand Canyon", {0, 1, 100000, 300000, -140, -40}},
    {"Pre-delay 1", {1, 1, 20000, 200000, -60, -40}},
    {"Shift selection forwards  (select one channel only)", {0, 0, 100000, 200000, 0, -800}},
    {"Shift selection backwards (select one channel only)", {1, 0, 100000, 200000, 0, -800}},
    {"Pseudo-stereo (select one channel only)", {0, 0, 1000, 10000, 0, -800}},
};

uint32_t g_delayFixupFlags = 0;

namespace {

constexpr char kTitle[] = "Delay/Echo";
constexpr char kFormat[] = "%d%d%ld%ld%d%d";
constexpr uint32_t kHelpContext = 2005;

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

} // namespace

int ValidateDelayParams(HWND, DelayParams* block) {
    block->preDelay = Clamp(block->preDelay, 0, 1);
    block->delayTime = Clamp(block->delayTime, kDelayTimeMin, kDelayTimeMax);
    block->decayTime = Clamp(block->decayTime, kDecayTimeMin, kDecayTimeMax);
    block->delayOut = Clamp(block->delayOut, kDelayLevelMin, kDelayLevelMax);
    block->dryOut = Clamp(block->dryOut, kDelayLevelMin, kDelayLevelMax);
    return 1;
}

int WINAPI PeakRebuildCallback(int phase, int value) {
    if (phase == 0) {
        g_progress->total = value;
        g_progress->position = 0;
        ProgressUpdate(g_progress, 1);
    } else if (phase == 1) {
        g_progress->position = value;
        ProgressUpdate(g_progress, 2);
    }
    return 1;
}

// Called by the host with the current document. Every run starts from the defaults of row 0;
// the processing records its own undo data. After anything but "nothing done" (-2) the host
// is asked to rebuild the file's peaks, cancelled and failed runs included.
int WINAPI DelayEchoProc(SoundFile* sf) {
    g_delayFixupFlags = 0;
    DelayParams block = g_delayPresets[0].values;
    if (RunPresetDialog(sf, IDD_DELAY, kTitle, DelayEchoDlgProc, kFormat, kHelpContext, &block,
                        sizeof block, DialogFlagsFor(sf, kDialogPreview)) < 0) {
        return kResultFailed;
    }
    if (ValidateDelayParams(sf->hwndOwner, &block) == 0) {
        MessageBeep(0);
        return kResultFailed;
    }
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    const int32_t result = RunDelayEcho(sf, &block);
    if (result != kResultShort) ZmPeak_Rebuild(sf, PeakRebuildCallback);
    ProgressUnprepare(g_progress);
    sf->updateFlags = g_delayFixupFlags | 6u | (result != kResultShort ? 1u : 0u);
    return result;
}
