// The plug-in's commands, one row each, in the order of the effect table the host reads.
//
// Everything that lists the commands is expanded from this one list: the declarations of the
// command procedures (commands.h), the effect table (plugin.cpp), the editor's field tables of
// the parameter blocks (editor/run/param_fields.cpp) and the tests' walks over every command.
// A row here without its procedure fails the link; a procedure without a row has no
// declaration, which the plug-in's build refuses (-Werror=missing-declarations); a dialog
// command without a field table in the editor fails the editor's build.
//
// The list takes two macros, one for each kind of row:
//   COMMAND(proc, flags, menuGroup, menuName, menuSubName, commandId, descriptionId,
//           helpContext)                                     a command without a dialog
//   DIALOG_COMMAND(proc, flags, menuGroup, menuName, menuSubName, commandId, descriptionId,
//                  helpContext, Params, validator, presets)  a command with a dialog: its
//                  parameter block, the validator that clamps it, its built-in preset table
// A use that does not tell the kinds apart passes the same macro twice and takes the common
// arguments with a trailing `...`. The flags name the entry flags of plugin.h; the texts, ids
// and their order are the table's binary contract with the host and never change.
//
// The host's own editing operations are not plug-in commands and are not listed here.
#pragma once

// clang-format off
#define ZFX_PLUGIN_COMMANDS(COMMAND, DIALOG_COMMAND)                                               \
    DIALOG_COMMAND(VolumeProc,           0,                100, "Volume...",            nullptr,     30, 5010, 2121, VolumeParams,        ValidateVolumeParams,        g_volumePresets)        \
    DIALOG_COMMAND(InsertSilenceProc,    kEntryAtPosition, 100, "Insert Silence...",    nullptr,     36, 5005, 2110, InsertSilenceParams, ValidateInsertSilenceParams, g_insertSilencePresets) \
    DIALOG_COMMAND(DcOffsetProc,         0,                100, "DC Offset...",         nullptr,     26, 5013, 2105, DcOffsetParams,      ValidateDcOffsetParams,      g_dcOffsetPresets)      \
    DIALOG_COMMAND(DelayEchoProc,        0,                101, "Delay/Echo",           "Simple...", 37, 5000, 2005, DelayParams,         ValidateDelayParams,         g_delayPresets)         \
    DIALOG_COMMAND(DistortionProc,       0,                101, "Distortion...",        nullptr,      5, 5015, 2006, DistortionParams,    ValidateDistortionParams,    g_distortionPresets)    \
    COMMAND(InvertProc,                  kEntryNoDialog,   100, "Invert/Flip",          nullptr,     27, 5004, 2111)                                                                       \
    COMMAND(MuteProc,                    kEntryNoDialog,   100, "Mute",                 nullptr,     28, 5006, 2112)                                                                       \
    COMMAND(ReverseProc,                 kEntryNoDialog,   100, "Reverse",              nullptr,     35, 5008, 2118)                                                                       \
    DIALOG_COMMAND(SmoothEnhanceProc,    0,                100, "Smooth/Enhance...",    nullptr,     41, 5009, 2119, SmoothParams,        ValidateSmoothParams,        g_smoothPresets)        \
    COMMAND(FadeInProc,                  kEntryNoDialog,   100, "Fade",                 "In",        32, 5002, 2108)                                                                       \
    COMMAND(FadeOutProc,                 kEntryNoDialog,   100, "Fade",                 "Out",       31, 5003, 2109)                                                                       \
    DIALOG_COMMAND(CrossfadeLoopProc,    0,                102, "Crossfade Loop...",    nullptr,      1, 5021, 2215, CrossfadeParams,     ValidateCrossfadeParams,     g_crossfadePresets)     \
    DIALOG_COMMAND(ChannelConverterProc, 0,                100, "Channel Converter...", nullptr,     39, 5022, 2127, ChannelParams,       ValidateChannelParams,       g_channelPresets)       \
    DIALOG_COMMAND(ConvertTo8BitProc,    0,                100, "Convert to 8-Bit...",  nullptr,     40, 5020, 2106, Convert8Params,      ValidateConvert8Params,      g_convert8Presets)
// clang-format on

// The number of rows: `0 ZFX_PLUGIN_COMMANDS(ZFX_COUNT_ROW, ZFX_COUNT_ROW)`.
#define ZFX_COUNT_ROW(...) +1
