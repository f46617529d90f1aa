// The preset dialog protocol: the record handed to the host's PresetDialogBox, the private PDM
// messages, and the handling of those messages that all nine dialogs share.
//
// A dialog procedure keeps only what is its own (its controls, its scroll handling, its preview
// processing) and passes every PDM message to HandlePresetMessage with a PresetDialogSpec that
// describes its block, its preset table, its validator and its show/read routines.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "sound_file.h"
#include "undo_progress.h"

enum : UINT {
    PDM_GETPARAMS = 0x600,
    PDM_SETPARAMS = 0x601,
    PDM_VALIDATE = 0x602,
    PDM_PREVIEW = 0x604,
    PDM_GETPREVIEWSOURCE = 0x605,
    PDM_GETPLAYRANGE = 0x607,
};

// Dialog flags.
enum : uint32_t {
    kDialogModal = 0x00000001,    // Insert Silence, Crossfade Loop
    kDialogPreview = 0x00000008,  // the dialog procedure answers PDM_PREVIEW
    kDialogFileFlag = 0x08000000, // added when fileFlags has bit 0x1
};

#pragma pack(push, 4)
struct PresetDialogInfo {
    uint32_t cbSize;        // 0: 396
    uint32_t flags;         // 4
    HINSTANCE hInstance;    // 8: module holding the template
    uint32_t dialogId;      // 12
    DLGPROC dialogProc;     // 16
    SoundFile* soundFile;   // 20
    uint32_t paramsSize;    // 24
    void* params;           // 28: the command's live block
    SoundFile* previewFile; // 32: set by the host for PDM_PREVIEW
    uint8_t zero36[16];     // 36
    const char* format;     // 52: one conversion per 32-bit field, for stored presets
    const char* moduleKey;  // 56: "zelafx"
    const char* title;      // 60
    uint32_t zero64;        // 64
    uint32_t helpContext;   // 68
    char presetName[324];   // 72: name of the built-in preset most recently loaded
};
#pragma pack(pop)
static_assert(sizeof(PresetDialogInfo) == 396);
static_assert(offsetof(PresetDialogInfo, previewFile) == 32);
static_assert(offsetof(PresetDialogInfo, format) == 52);
static_assert(offsetof(PresetDialogInfo, helpContext) == 68);
static_assert(offsetof(PresetDialogInfo, presetName) == 72);

// Longest preset name the plug-in writes into presetName, without the terminating zero.
constexpr int kPresetNameMax = 56;

// Filled by the Crossfade Loop dialog for PDM_GETPREVIEWSOURCE and PDM_GETPLAYRANGE.
struct PreviewRange {
    int32_t first;
    int32_t lastOrCount;
    int32_t channelSelect;
    int32_t kind; // 3 for a preview source, -1 for a looped play range
};
static_assert(sizeof(PreviewRange) == 16);

// Builds the record and returns PresetDialogBox(sf->hwndOwner, &record) unchanged.
int WINAPI RunPresetDialog(SoundFile* sf, uint32_t dialogId, const char* title, DLGPROC dialogProc,
                           const char* format, uint32_t helpContext, void* params,
                           uint32_t paramsSize, uint32_t flags);

// The dialog flags with 0x08000000 added when the document's fileFlags has bit 0x1.
inline uint32_t DialogFlagsFor(const SoundFile* sf, uint32_t flags) {
    return (sf->fileFlags & kFileFlagDialog) ? flags | kDialogFileFlag : flags;
}

// The record of a running dialog, from DWL_USER.
inline PresetDialogInfo* DialogInfo(HWND window) {
    return reinterpret_cast<PresetDialogInfo*>(GetWindowLongA(window, DWL_USER));
}

// The document of a running dialog (`soundFile` of its record), or null before WM_INITDIALOG.
inline SoundFile* DialogDocument(HWND window) {
    PresetDialogInfo* info = DialogInfo(window);
    return info != nullptr ? info->soundFile : nullptr;
}

// Answers a dialog message with a result: SetWindowLongA(DWL_MSGRESULT), TRUE.
inline BOOL DialogResult(HWND window, LONG result) {
    SetWindowLongA(window, DWL_MSGRESULT, result);
    return TRUE;
}

// A built-in preset table: rows of a name pointer (null in row 0) followed by the block's
// 32-bit values. `Row` is the command's row struct {const char* name; Block values;}.
struct PresetTableRef {
    const void* rows;
    int32_t rowCount;
    uint32_t rowSize; // bytes per row: 4 (name) + paramsSize
    uint32_t paramsSize;
};

template <class Row, size_t N> constexpr PresetTableRef MakePresetTable(const Row (&rows)[N]) {
    return PresetTableRef{rows, static_cast<int32_t>(N), sizeof(Row), sizeof(Row) - sizeof(char*)};
}

// Copies row 0 (the defaults) into a command's local block.
void LoadDefaultPreset(const PresetTableRef& table, void* block);

// Copies a preset's name into presetName: at most kPresetNameMax characters and the zero.
void CopyPresetName(PresetDialogInfo* info, const char* name);

// The live parameter block of a running dialog (`params` of its record), or null before
// WM_INITDIALOG.
template <class Block> Block* LiveBlock(HWND window) {
    PresetDialogInfo* info = DialogInfo(window);
    return info != nullptr ? static_cast<Block*>(info->params) : nullptr;
}

// What a dialog procedure tells the shared PDM handling about itself.
struct PresetDialogSpec {
    PresetTableRef presets;
    int (*validate)(HWND window, void* block);     // clamps, answers 1 (0 only where allowed)
    int (*show)(HWND window, void* block, int id); // shows one field in its control
    int (*read)(HWND window, void* block, int id); // reads one control into the block
    const int* controlIds;                         // controls in show/read order
    int controlCount;
    // Processes info->previewFile with the block (validated already); returns the processing's
    // result (0 = success). Null for dialogs without a preview. Called between ProgressPrepare
    // and ProgressUnprepare.
    int (*preview)(HWND window, PresetDialogInfo* info, void* block, WPARAM wParam);
    bool previewModeFromWParam; // ProgressPrepare mode 0x11 when wParam != 0, else 0x12
};

// Adapts a command's typed validator and control routines to the untyped PresetDialogSpec slots:
//   PresetDialogSpec handling{..., BlockAdapter<VolumeParams>::Validate<ValidateVolumeParams>,
//                         BlockAdapter<VolumeParams>::Control<ShowVolumeParam>, ...};
template <class Block> struct BlockAdapter {
    template <int (*F)(HWND, Block*)> static int Validate(HWND window, void* block) {
        return F(window, static_cast<Block*>(block));
    }
    template <int (*F)(HWND, Block*, int)> static int Control(HWND window, void* block, int id) {
        return F(window, static_cast<Block*>(block), id);
    }
};

// Handles PDM_GETPARAMS, PDM_SETPARAMS, PDM_VALIDATE and PDM_PREVIEW for a dialog. Returns TRUE
// with the result stored when it handled the message, FALSE for any other message.
BOOL HandlePresetMessage(const PresetDialogSpec& handling, HWND window, UINT message, WPARAM wParam,
                         LPARAM lParam);
