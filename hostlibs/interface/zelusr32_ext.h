// The stand-in interface library's own interface for the editor and the tests: how the preset
// dialog frame is driven from the command line, and the progress display's settings. The
// plug-in never uses it. Listed in zelusr32_ext.def.
#pragma once

#include <windows.h>

#include <cstdint>

#include "sound_file.h"

struct ZuControlSetting {
    int32_t id;          // dialog control id
    const char* value;   // text for edits, number for faders/spinners/trackbars, 0/1 for buttons
};

// What the next PresetDialogBox does when it is not shown to a user: create the command's
// dialog hidden, play these choices through the dialog's own messages, and confirm.
struct ZuDialogScript {
    int32_t interactive;      // 1: show the real modal frame and let the user work it
    const char* presetName;   // built-in preset to load by name, or null
    int32_t presetIndex;      // built-in preset to load by index when presetName is null; -1 none
    const char* params;       // block values in the command's format ("v1 v2 ..."), or null
    int32_t controlCount;
    const ZuControlSetting* controls;   // set after the preset and the params
    SoundFile* previewFile;   // when set: PDM_PREVIEW is sent with it before confirming
    int32_t cancel;           // 1: answer Cancel instead of OK
    int32_t describe;         // 1: write the controls and built-in presets to `out`, then cancel
    void* out;                // FILE* for describe
};

// Sets the script for the following PresetDialogBox calls (null: scripted defaults, OK).
ZU_API void WINAPI ZuSetDialogScript(const ZuDialogScript* script);
// The result the frame saw for the last dialog: 0 none, 1 OK, 2 Cancel, and in `error` a
// message when the script could not be played (unknown preset, bad params, unknown control).
ZU_API int WINAPI ZuLastDialogOutcome(char* error, int32_t size);

// Progress display: 0 off, 1 a bar on standard error (default when it is a terminal).
ZU_API void WINAPI ZuSetProgressDisplay(int32_t mode);
