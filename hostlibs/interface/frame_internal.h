// Inside the preset dialog frame: the command's dialog as the frame makes it, the PDM messages
// the frame sends, the built-in preset list, the values in a command's format, the user preset
// store, and the outcome records the editor reads.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "preset_dialog.h"
#include "zelusr32_ext.h"

// ---- The command's dialog ----

// Creates the command's dialog from info->hInstance / dialogId with info->dialogProc; DWL_USER
// holds `info` before the procedure sees any message. `asChild`: a child control of `parent`
// (inside the frame, visible; or hidden, for a script); otherwise a hidden popup owned by
// `parent`. Null on failure, with the reason in `error`.
HWND CreateCommandDialog(PresetDialogInfo* info, HWND parent, bool asChild, std::string* error,
                         bool visible = true);

// Sends a PDM message to the command's dialog and returns its answer (the DWL_MSGRESULT the
// procedure stored; 0 when it did not answer).
LRESULT SendPdm(HWND dialog, UINT message, WPARAM wParam, void* block);

// Runs posted messages so that the dialog behaves as under a message loop.
void PumpMessages();

struct BuiltinPreset {
    int index;
    std::string name; // "" for a row without a name (row 0)
    std::vector<int32_t> values;
};

// Every built-in preset, loaded one by one with PDM_GETPARAMS into a scratch block. The record's
// presetName is left as it was.
std::vector<BuiltinPreset> ListBuiltinPresets(HWND dialog, PresetDialogInfo* info);

// The preset name the dialog last stored, bounded to the record's buffer.
std::string PresetNameOf(const PresetDialogInfo* info);

// ---- Values in a command's format ----

// The conversions of a format ("%d%d%ld", "%u %u"): true for each unsigned one.
std::vector<bool> FormatConversions(const char* format);
// "v1 v2 ..." with each field written by its own conversion.
std::string FormatValues(const char* format, const void* block, uint32_t size);
// Parses exactly as many numbers as the format has conversions (at most the block's fields)
// into the block; false with the reason in `error` when the text does not fit.
bool ParseValues(const char* format, const char* text, void* block, uint32_t size,
                 std::string* error);

// ---- User presets ----

struct StoredPreset {
    std::string name;
    std::string values; // in the command's format
};

std::vector<StoredPreset> ListStoredPresets(const PresetDialogInfo* info);
// False with the reason when the name cannot be a key of the store.
bool StorePreset(const PresetDialogInfo* info, const std::string& name, const void* block,
                 std::string* error);
bool DeleteStoredPreset(const PresetDialogInfo* info, const std::string& name);
// A name fit for the store: trimmed, at most kPresetNameMax characters, none of "=[]" and no
// leading ';'. Empty when it is unfit.
std::string CleanPresetName(const std::string& name);

// ---- Modes ----

// The scripted mode: the hidden dialog played from the script. Returns PresetDialogBox's result.
int RunScriptedDialog(HWND owner, PresetDialogInfo* info, const ZuDialogScript& script);
// The script's choices (preset, params, controls) played on a dialog that shows its block.
bool PlayChoices(HWND dialog, PresetDialogInfo* info, const ZuDialogScript& script,
                 std::string* error);
// The real modal frame; it starts from the script's choices.
int RunFrameDialog(HWND owner, PresetDialogInfo* info, const ZuDialogScript& script);

// One preview on `target` (a copy of the document) with `block`: the dialog's choice of source
// range, PDM_PREVIEW, its choice of play range (which becomes the target's selection). Returns
// PDM_PREVIEW's answer and records it in PreviewOutcome().
int RunPreview(HWND dialog, PresetDialogInfo* info, SoundFile* target, void* block);

// Preview of the interactive frame: processes a copy of the document and plays it.
void StopPreviewPlayback();
bool PreviewPlaybackEnabled();

// ---- Scripted dialogs of a batch kept (preset_reuse.cpp) ----

// Whether the script may be answered by a dialog confirmed before (a batch's, and nothing a
// file of its own needs: no preview, no describe, no stored preset, no cancel, not shown).
bool ReusableScript(const ZuDialogScript& script);
// Everything the scripted dialog's outcome depends on, as bytes.
std::string ReuseKey(const PresetDialogInfo* info, const ZuDialogScript& script);
// Hands over what was confirmed under `key` (block and preset name); false when nothing was.
bool ReuseConfirmed(const std::string& key, PresetDialogInfo* info);
void KeepConfirmed(const std::string& key, const PresetDialogInfo* info);

// ---- Outcome records ----

void SetOutcome(int code, const std::string& error);
ZuPreviewOutcome& PreviewOutcome();
// Keeps the block the script's preset and params gave and the block the dialog read back from
// its controls right after showing it (ZuLastGivenBlock).
void KeepGivenBlock(const std::vector<int32_t>& given, const std::vector<int32_t>& shown);
