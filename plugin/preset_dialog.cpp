// The preset dialog wrapper and the handling of the PDM messages shared by every dialog.
//
// The host frames a command's template, keeps the presets list, OK, Cancel and Preview, and
// talks to the command's dialog procedure through the PDM messages. Every message carries a
// parameter block of the command's layout in lParam (not necessarily the live block) and takes
// its answer through DWL_MSGRESULT. What all dialogs do alike lives here:
//   PDM_GETPARAMS  low word of wParam as a signed index: -1 reads every control and validates;
//                  a row of the preset table is copied into the block (and its name, if any,
//                  into presetName) without touching the controls; any other index answers 0.
//   PDM_SETPARAMS  validate (clamp), then show every field when valid.
//   PDM_VALIDATE   validate (clamp).
//   PDM_PREVIEW    validate, then process the preview copy between ProgressPrepare and
//                  ProgressUnprepare; 1 when the processing answered 0.
#include "preset_dialog.h"

#include <cstring>

#include "plugin.h"
#include "zelusr32.h"

namespace {

constexpr char kModuleKey[] = "zelafx";

// ProgressPrepare modes of a preview.
constexpr int kPreviewModeDefault = 0x12;
constexpr int kPreviewModeAlternate = 0x11;

const uint8_t* PresetRow(const PresetTableRef& table, int32_t index) {
    return static_cast<const uint8_t*>(table.rows) + static_cast<size_t>(index) * table.rowSize;
}

const char* PresetRowName(const PresetTableRef& table, int32_t index) {
    const char* name;
    std::memcpy(&name, PresetRow(table, index), sizeof name);
    return name;
}

const void* PresetRowValues(const PresetTableRef& table, int32_t index) {
    return PresetRow(table, index) + sizeof(const char*);
}

LONG GetParams(const PresetDialogSpec& handling, HWND window, WPARAM wParam, void* block) {
    const int index = static_cast<int16_t>(LOWORD(wParam));
    if (index == -1) {
        for (int i = 0; i < handling.controlCount; ++i)
            handling.read(window, block, handling.controlIds[i]);
        return handling.validate(window, block);
    }
    if (index < 0 || index >= handling.presets.rowCount) return 0;
    std::memcpy(block, PresetRowValues(handling.presets, index), handling.presets.paramsSize);
    if (const char* name = PresetRowName(handling.presets, index)) {
        if (PresetDialogInfo* info = DialogInfo(window)) CopyPresetName(info, name);
    }
    return 1;
}

LONG SetParams(const PresetDialogSpec& handling, HWND window, void* block) {
    const int valid = handling.validate(window, block);
    if (valid == 1) {
        for (int i = 0; i < handling.controlCount; ++i)
            handling.show(window, block, handling.controlIds[i]);
    }
    return valid;
}

LONG Preview(const PresetDialogSpec& handling, HWND window, WPARAM wParam, void* block) {
    if (handling.validate(window, block) == 0) return 0;
    PresetDialogInfo* info = DialogInfo(window);
    if (info == nullptr || info->previewFile == nullptr) return 0;
    const int mode =
        handling.previewModeFromWParam && wParam != 0 ? kPreviewModeAlternate : kPreviewModeDefault;
    ProgressPrepare(window, g_progress, 0, 0, mode);
    const int outcome = handling.preview(window, info, block, wParam);
    ProgressUnprepare(g_progress);
    return outcome == 0 ? 1 : 0;
}

} // namespace

int WINAPI RunPresetDialog(SoundFile* sf, uint32_t dialogId, const char* title, DLGPROC dialogProc,
                           const char* format, uint32_t helpContext, void* params,
                           uint32_t paramsSize, uint32_t flags) {
    PresetDialogInfo info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.flags = flags;
    info.hInstance = g_hInstance;
    info.dialogId = dialogId;
    info.dialogProc = dialogProc;
    info.soundFile = sf;
    info.paramsSize = paramsSize;
    info.params = params;
    info.format = format;
    info.moduleKey = kModuleKey;
    info.title = title;
    info.zero64 = 0;
    info.helpContext = helpContext;
    return PresetDialogBox(sf->hwndOwner, &info);
}

void LoadDefaultPreset(const PresetTableRef& table, void* block) {
    std::memcpy(block, PresetRowValues(table, 0), table.paramsSize);
}

void CopyPresetName(PresetDialogInfo* info, const char* name) {
    const size_t length = strnlen(name, kPresetNameMax);
    std::memcpy(info->presetName, name, length);
    info->presetName[length] = '\0';
}

BOOL HandlePresetMessage(const PresetDialogSpec& handling, HWND window, UINT message, WPARAM wParam,
                         LPARAM lParam) {
    void* block = reinterpret_cast<void*>(lParam);
    switch (message) {
    case PDM_GETPARAMS:
        return DialogResult(window, GetParams(handling, window, wParam, block));
    case PDM_SETPARAMS:
        return DialogResult(window, SetParams(handling, window, block));
    case PDM_VALIDATE:
        return DialogResult(window, handling.validate(window, block));
    case PDM_PREVIEW:
        if (handling.preview == nullptr) return FALSE; // a dialog without a preview
        return DialogResult(window, Preview(handling, window, wParam, block));
    default:
        return FALSE;
    }
}
