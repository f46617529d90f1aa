// Convert to 8-Bit: presets, validation and the command procedure.
#include "commands.h"
#include "convert8.h"
#include "undo_progress.h"
#include "zelkrn32.h"

// The nameless first row supplies the values ConvertTo8BitProc starts from; the named ones are the
// presets themselves.
const Convert8PresetRow g_convert8Presets[kConvert8PresetCount] = {
    {nullptr, {kConvert8Round, 75}},
    {"Truncate", {kConvert8Truncate, 75}},
    {"Round", {kConvert8Round, 75}},
    {"Dither (0.75 bits)", {kConvert8Dither, 75}},
};

const char kConvert8WholeFileQuestion[] =
    "The Convert to 8-Bit function will affect all sample data regardless of the current "
    "selection.\n\nDo you wish to continue?";

int ValidateConvert8Params(HWND, Convert8Params* params) {
    // `method` is unsigned, so only the upper end needs a check: a stored 7 becomes dither.
    if (params->method > kConvert8Dither) params->method = kConvert8Dither;
    if (params->dither < kConvert8DitherMin)
        params->dither = kConvert8DitherMin;
    else if (params->dither > kConvert8DitherMax)
        params->dither = kConvert8DitherMax;
    return 1;
}

int WINAPI ConvertTo8BitProc(SoundFile* sf) {
    g_ditherSeed = GetTickCount();
    Convert8Params params = g_convert8Presets[0].values;
    if (RunPresetDialog(sf, IDD_CONVERT8, "Convert to 8-Bit", ConvertTo8BitDlgProc, "%u%u", 2106,
                        &params, sizeof(params), DialogFlagsFor(sf, kDialogPreview)) < 0)
        return kResultFailed;
    ValidateConvert8Params(sf->hwndOwner, &params);

    // A channelSelect of 2 covers both channels of a stereo file; a mono file can't be partly
    // selected this way.
    const bool partChannels = sf->channels == 2 && sf->channelSelect != 2;
    // selEnd is inclusive: 1000 frames fully selected run from 0 to 999, and the difference 999
    // equals lengthSamples - 1.
    const bool partLength = sf->selEnd - sf->selStart != sf->lengthSamples - 1;
    if ((partChannels || partLength) && ZmMsgBox(sf->hwndOwner, MB_YESNO | MB_ICONQUESTION, "%s",
                                                 kConvert8WholeFileQuestion) != IDYES)
        return kResultFailed;

    // Undo spans the whole file from frame 0, matching what RequantizeTo8Bit overwrites, whatever
    // the selection is.
    if (PrepareSelectionUndo(sf, "Convert to 8-Bit", 0, sf->lengthSamples * sf->channels) == -1)
        return kResultNoUndo;
    // The default 75 gives an amplitude of 75 * 256 / 100 = 192; truncation and rounding ignore
    // it.
    const int32_t r = RequantizeTo8Bit(sf, params.method, DitherAmplitude(params.dither));
    ProgressUnprepare(g_progress);
    return r;
}
