// The stand-in interface library's own interface for the editor and the tests: how the preset
// dialog frame is driven from the command line, and the progress display's settings. The
// plug-in never uses it. Listed in zelusr32_ext.def.
#pragma once

#include <windows.h>

#include <cstdint>

#include "sound_file.h"
#include "zelusr32.h"

struct ProgressRecord;

struct ZuControlSetting {
    int32_t id;        // dialog control id
    const char* value; // text for edits, number for faders/spinners/trackbars, 0/1 for buttons
};

// What the next PresetDialogBox does when it is not shown to a user: create the command's
// dialog hidden, play these choices through the dialog's own messages, and confirm.
//
// Control values by class: Edit: the text typed. Button: check boxes 0/1, radio buttons 1 (the
// button is chosen), push buttons any value (pressed). ComboBox/ListBox: an item's text or its
// index. ZmFader/ZmTrackbar: the position the thumb is dragged to. ZmSpinner: a number of
// arrow presses, positive up, negative down.
struct ZuDialogScript {
    int32_t interactive;    // 1: show the real modal frame and let the user work it
    const char* presetName; // built-in (or stored) preset to load by name, or null
    int32_t presetIndex;    // built-in preset to load by index when presetName is null; -1 none
    const char* params;     // block values in the command's format ("v1 v2 ..."), or null
    int32_t controlCount;
    const ZuControlSetting* controls; // set after the preset and the params
    SoundFile* previewFile;           // when set: PDM_PREVIEW is sent with it before confirming
    int32_t cancel;                   // 1: answer Cancel instead of OK
    int32_t describe;         // 1: write the controls and built-in presets to `out`, then cancel;
                              // 2: the same as records for a program (below)
    void* out;                // FILE* for describe
    const char* savePresetAs; // when set: the confirmed block is stored as a user preset
    const void* block;        // when set: this whole block is shown after the controls (a block
    int32_t blockSize;        // confirmed earlier, from ZuLastConfirmedBlock); its size in bytes
    int32_t reuse; // 1 (a batch): a dialog confirmed before with this script on a document of
                   // the same kind (format, time format, flags, loops) is not made again; its
                   // block is handed over (see preset_reuse.cpp)
};

// The records of describe mode 2, one a line, fields split by tabs (tab, line end and '\' in
// texts written as \t, \n and \\):
//   dialog  ID CAPTION TITLE FORMAT HELP FLAGS BLOCKSIZE
//   control ID CLASS KIND CAPTION MIN MAX POS ENABLED GROUP   (KIND: edit, check box, radio
//           button, push button, group box, list, fader, trackbar, spinner, static; CAPTION: its
//           text, or the label before it; MIN MAX POS for sliders and spinners, else empty;
//           GROUP: the number of its group of controls, counted from 1 at each WS_GROUP)
//   item    ID TEXT                                         (an item of list ID, in order)
//   preset  INDEX NAME VALUES                               (NAME empty for row 0)
//   stored  NAME VALUES
// Sets the script for the following PresetDialogBox calls (null: scripted defaults, OK). The
// script is copied, the strings and arrays it points to are not: they must outlive the dialog.
// A script (not null) also clears the last outcome and preview record.
ZU_API void WINAPI ZuSetDialogScript(const ZuDialogScript* script);
// The result the frame saw for the last dialog: 0 none, 1 OK, 2 Cancel, and in `error` a
// message when the script could not be played (unknown preset, bad params, unknown control).
ZU_API int WINAPI ZuLastDialogOutcome(char* error, int32_t size);
// The parameter block of the last dialog that was confirmed (scripted or shown to the user), as
// the command received it: copied into `block` when `size` holds it. Returns the block's size,
// or 0 when the last dialog was not confirmed.
ZU_API int32_t WINAPI ZuLastConfirmedBlock(void* block, int32_t size);
// When the last scripted dialog loaded a preset or took params: the block they gave, into
// `given`, and the block the dialog's controls gave back right after showing it (a control that
// rounds or clamps a value gives back another), into `shown`, when `size` holds them. Returns
// the block's size, or 0 when the script gave neither (or the dialog was not played).
ZU_API int32_t WINAPI ZuLastGivenBlock(void* given, void* shown, int32_t size);

// What the last scripted preview did. The preview document's selection is set to the source
// range before PDM_PREVIEW and to the play range after it.
struct ZuPreviewOutcome {
    int32_t sent;           // 1: PDM_PREVIEW was sent
    int32_t result;         // its answer: 1 processed, 0 not
    int32_t sourceAnswered; // 1: the dialog chose the preview source (PDM_GETPREVIEWSOURCE)
    int32_t source[4];      // first frame, last frame, channel selection, kind
    int32_t playAnswered;   // 1: the dialog chose the play range (PDM_GETPLAYRANGE)
    int32_t play[4];        // first frame, frame count, channel selection, -1 looped / 0 once
};
ZU_API void WINAPI ZuLastPreview(ZuPreviewOutcome* out);
// Whether the interactive frame's Preview button plays the processed copy (default 1).
ZU_API void WINAPI ZuSetPreviewPlayback(int32_t on);

// A player of the host's, through which the frame plays the processed preview copy instead of
// with PlaySound (whose looping cannot follow a play range and which needs the copy as one
// block in memory).
struct ZuPreviewPlayer {
    void* context;
    // Starts playing frames [first, first + count) of `copy`: one channel of a stereo copy
    // when channelSelect is 0 or 1, both when 2; looped != 0 repeats the range until stop.
    // Answers 1 playing, 0 failed, -1 no audio device. The frame keeps `copy` open until it
    // has called stop.
    int(WINAPI* play)(void* context, SoundFile* copy, int32_t first, int32_t count,
                      int32_t channelSelect, int32_t looped);
    // Stops what play started and returns once nothing reads the copy any more.
    void(WINAPI* stop)(void* context);
};
// Sets the player (copied); null goes back to PlaySound.
ZU_API void WINAPI ZuSetPreviewPlayer(const ZuPreviewPlayer* player);

// The user preset store (an INI file, one section per "moduleKey title", one key per preset).
// Default: %APPDATA%\Zelmar\presets.ini. Null or "" goes back to the default.
ZU_API void WINAPI ZuSetPresetFile(const char* path);
ZU_API int WINAPI ZuGetPresetFile(char* buffer, int32_t size);

// Progress display: 0 off, 1 a bar on standard error (default when it is a terminal).
ZU_API void WINAPI ZuSetProgressDisplay(int32_t mode);
// What Ctrl+C and a progress window's Cancel button do: the prepared record is cancelled.
ZU_API void WINAPI ZuCancelProgress(void);
// 1 when the record is prepared and has been cancelled.
ZU_API int WINAPI ZuProgressCancelled(ProgressRecord* progress);

// More messages of the custom controls.
enum : UINT {
    FCM_GETMIN = 0x601,
    FCM_GETMAX = 0x602,
    FCM_GETBUDDY = 0x60E,
};

// Flags of FCM_SETBUDDY for a ZmSpinner: what the buddy edit passes on to the spinner.
enum : uint32_t {
    kBuddyArrowKeys = 0x1, // Up / Down in the edit step the value
    kBuddyPageKeys = 0x2,  // Page Up / Page Down in the edit take large steps
    kBuddyWheel = 0x4,     // the mouse wheel over the edit steps the value
    kBuddyTakeOver = 0x8,  // a step after typing is sent as code 8 (up) or 9 (down): the
                           // dialog reads the typed text first
};

// Scroll codes a ZmSpinner sends after the buddy's text was typed in.
enum : int { kSpinTakeOverUp = 8, kSpinTakeOverDown = 9 };

// Control ids of the frame that PresetDialogBox shows.
enum : int {
    kFramePresetList = 3001,
    kFrameSave = 3002,
    kFrameDelete = 3003,
    kFramePreview = 3004,
    kFrameHelp = 3005,
    kFrameStatus = 3006,
    kFrameChild = 3010, // the command's own dialog inside the frame
};
