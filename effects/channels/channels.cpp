// Channel Converter: the parameter block, its presets and validation, the choice of host
// routine, the undo range, and the command procedure.
//
// A mono source feeds the new left channel with LL and the new right channel with RL; a stereo
// source mixed down to mono uses LL and LR; a plain conversion ignores every weight. When the
// channel count changes the host rewrites the whole file, so the undo range is the whole file;
// a remix keeps the count and covers the selection. The command answers with the dialog's
// result, or with the routine's code when the routine failed or was cancelled.
#include "channels.h"

#include "commands.h"
#include "undo_progress.h"
#include "zelkrn32.h"
#include "zelusr32.h"

namespace {

constexpr char kTitle[] = "Channel Converter";
constexpr char kFormat[] = "%d%d%d%d%d%d%d%d";
constexpr uint32_t kHelpContext = 2127;

constexpr int32_t kWeightPerPercent = 100;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

int32_t Weight(int32_t percent, int32_t invert) {
    const int32_t w = percent * kWeightPerPercent;
    return invert == 1 ? -w : w;
}

void MarkStereo(SoundFile* sf) {
    sf->viewChannel = 2;
    sf->channelSelect = 2;
}

} // namespace

// clang-format off
const ChannelPresetRow g_channelPresets[kChannelPresetCount] = {
    //                                                              out invL invR conv  LL    LR    RL    RR
    {nullptr,                                                      {1,  0,   0,   0,   100,  100,  100,  100}},
    {"Stereo to Mono - 50 % (no faders)",                          {0,  0,   0,   1,    50,   50,    0,    0}},
    {"Mono to Stereo - 100 % (no faders)",                         {1,  0,   0,   1,   100,  100,  100,  100}},
    {"Stereo to Mono - Use both channels (50 %)",                  {0,  0,   0,   0,    50,   50,    0,    0}},
    {"Stereo to Mono - Use both channels (100 %)",                 {0,  0,   0,   0,   100,  100,    0,    0}},
    {"Stereo to Mono - Use difference between channels",           {0,  0,   0,   0,   100, -100,  100, -100}},
    {"Mono to Stereo - 50 %",                                      {1,  0,   0,   0,    50,   50,   50,   50}},
    {"Mono to Stereo - 100 %",                                     {1,  0,   0,   0,   100,  100,  100,  100}},
    {"Mono to Stereo - Invert phase psuedo-stereo",                {1,  0,   1,   0,   100, -100,  100, -100}},
    {"Stereo to Stereo - Swap Channels",                           {1,  0,   0,   0,     0,  100,  100,    0}},
    {"Stereo to Stereo - Pan center, use Left channel only",       {1,  0,   0,   0,   100,    0,  100,    0}},
    {"Stereo to Stereo - Pan center, use Right channel only",      {1,  0,   0,   0,     0,  100,    0,  100}},
    {"Stereo to Stereo - Pan center, use both channels (50 %)",    {1,  0,   0,   0,    50,   50,   50,   50}},
    {"Stereo to Stereo - Pan center, use both channels (100 %)",   {1,  0,   0,   0,   100,  100,  100,  100}},
    {"Stereo to Stereo - Vocal Cut (remove center material)",      {1,  0,   0,   0,   100, -100, -100,  100}},
    {"Stereo to Stereo - Inverted Average",                        {1,  0,   1,   0,    50,   50,   50,   50}},
};
// clang-format on

ChannelWeights ChannelWeightsOf(const ChannelParams& p) {
    return ChannelWeights{
        Weight(p.leftFromLeft, p.invertLeft), Weight(p.leftFromRight, p.invertLeft),
        Weight(p.rightFromLeft, p.invertRight), Weight(p.rightFromRight, p.invertRight)};
}

int ValidateChannelParams(HWND window, ChannelParams* p) {
    p->outputStereo = Clamp(p->outputStereo, 0, 1);
    p->invertLeft = Clamp(p->invertLeft, 0, 1);
    p->invertRight = Clamp(p->invertRight, 0, 1);
    p->convertOnly = Clamp(p->convertOnly, 0, 1);
    p->leftFromLeft = Clamp(p->leftFromLeft, kChannelPercentMin, kChannelPercentMax);
    p->leftFromRight = Clamp(p->leftFromRight, kChannelPercentMin, kChannelPercentMax);
    p->rightFromLeft = Clamp(p->rightFromLeft, kChannelPercentMin, kChannelPercentMax);
    p->rightFromRight = Clamp(p->rightFromRight, kChannelPercentMin, kChannelPercentMax);
    return 1;
}

int32_t MixChannels(SoundFile* sf, const ChannelParams* params) {
    const ChannelWeights w = ChannelWeightsOf(*params);
    const bool stereoIn = sf->channels >= 2;
    const bool stereoOut = params->outputStereo != 0;
    const bool convertOnly = params->convertOnly != 0;
    if (stereoIn == stereoOut && convertOnly) return 0; // nothing to convert

    int32_t result;
    if (!stereoIn && !stereoOut) {
        result = ZmMonoToMonoMix(sf, w.ll, ProgressCallback);
    } else if (!stereoIn) {
        result = convertOnly ? MonoToStereoConvert(sf, 0, ProgressCallback)
                             : ZmMonoToStereoMix(sf, w.ll, w.rl, ProgressCallback);
        if (result == 0) MarkStereo(sf);
    } else if (!stereoOut) {
        result = convertOnly ? StereoToMonoConvert(sf, 0, ProgressCallback)
                             : ZmStereoToMonoMix(sf, w.ll, w.lr, ProgressCallback);
        if (result == 0) sf->viewChannel = 0;
    } else {
        result = ZmStereoToStereoMix(sf, w.ll, w.lr, w.rl, w.rr, ProgressCallback);
    }
    sf->updateFlags = kUpdateLength;
    return result;
}

// The dialog's non-negative answer once the file was converted (or nothing was to be done); -1
// when the dialog was cancelled, -21 without undo data, the routine's negative code (-20 when
// cancelled from the progress display) when the routine did not convert.
int WINAPI ChannelConverterProc(SoundFile* sf) {
    ChannelParams block;
    LoadDefaultPreset(MakePresetTable(g_channelPresets), &block);
    const int dialogResult =
        RunPresetDialog(sf, IDD_CHANNELS, kTitle, ChannelConverterDlgProc, kFormat, kHelpContext,
                        &block, sizeof block, DialogFlagsFor(sf, kDialogPreview));
    if (dialogResult < 0) return kResultFailed;
    if (ValidateChannelParams(sf->hwndOwner, &block) == 0) {
        MessageBeep(0);
        return kResultFailed;
    }

    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    const bool countChanges = (sf->channels == 2 && block.outputStereo == 0) ||
                              (sf->channels == 1 && block.outputStereo == 1);
    const int32_t firstFrame = countChanges ? 0 : sf->selStart;
    const int32_t frames = countChanges ? sf->lengthSamples : sf->selEnd - sf->selStart + 1;
    if (CreateFormatUndo(sf, kTitle, firstFrame, frames * sf->channels) == -1) {
        ProgressUnprepare(g_progress);
        return kResultNoUndo;
    }
    ProgressInitEx(nullptr, g_progress, kTitle, sf->lengthSamples);
    const int32_t mixed = MixChannels(sf, &block);
    ProgressEnd(g_progress);
    ProgressUnprepare(g_progress);
    // A routine that failed or was cancelled changed nothing: its code goes back to the host
    // rather than the dialog's answer, so the host does not take the run for a conversion.
    return mixed < 0 ? mixed : dialogResult;
}
