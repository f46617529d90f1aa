// The plug-in's message entry, its descriptor and the effect table.
#include "plugin.h"

// Null until DllMain stores the module handle on process attach; RunPresetDialog copies it into
// the dialog record.
HINSTANCE g_hInstance = nullptr;
HMENU g_hMenu = nullptr;

// The effect table, row by row from the command list. A row's kind and its no-dialog flag agree.
#define ZFX_ENTRY(proc, flags, group, menuName, menuSubName, commandId, descriptionId, help)       \
    {flags, proc, group, menuName, menuSubName, commandId, descriptionId, help, {}},
#define ZFX_NO_DIALOG_ENTRY(proc, flags, ...)                                                      \
    static_assert(((flags)&kEntryNoDialog) != 0, #proc " runs without a dialog");
// The trailing arguments, a dialog row's parameter block, validator and presets, are dropped here,
// so both kinds of row fill the same nine-member EffectEntry initializer.
#define ZFX_DIALOG_ENTRY(proc, flags, group, menuName, menuSubName, commandId, descriptionId,      \
                         help, ...)                                                                \
    ZFX_ENTRY(proc, flags, group, menuName, menuSubName, commandId, descriptionId, help)
#define ZFX_CHECK_DIALOG(proc, flags, ...)                                                         \
    static_assert(((flags)&kEntryNoDialog) == 0, #proc " has a dialog");

// This use expands to static_asserts alone and adds no data; a row under the wrong macro for its
// flag stops the build.
ZFX_PLUGIN_COMMANDS(ZFX_NO_DIALOG_ENTRY, ZFX_CHECK_DIALOG)

const EffectEntry g_effects[kEffectCount] = {ZFX_PLUGIN_COMMANDS(ZFX_ENTRY, ZFX_DIALOG_ENTRY)};

// The values are positional, so they must stay in the member order of PluginDescriptor.
const PluginDescriptor g_descriptor = {
    sizeof(PluginDescriptor), 0, {'Z', 'M', 'P', 'X'}, kPluginVersion, kPluginVersion, 0, 0,
    kStripBitmapId,           0, kPluginNameId,        kEffectCount,   g_effects,
};

void UpdatePluginMenu(HMENU, int) {}

extern "C" int32_t WINAPI ZelmarPlugIn(int32_t message, void* param, int32_t, int32_t) {
    switch (message) {
    case kEntryIdle:
        return 0;
    case kEntryMenuAttach:
    case kEntryMenuAttach2:
        // A null record leaves g_hMenu as it was, and the message still answers 0.
        if (param != nullptr) {
            // The host's record carries its main window at offset 4.
            const HWND window =
                *reinterpret_cast<const HWND*>(static_cast<const uint8_t*>(param) + 4);
            g_hMenu = GetMenu(window);
            UpdatePluginMenu(g_hMenu, 1);
        }
        return 0;
    case kEntryMenuDetach:
    case kEntryMenuDetach2:
        if (g_hMenu != nullptr) UpdatePluginMenu(g_hMenu, 0);
        return 0;
    case kEntryDescriptor:
        // The address fits the 32-bit answer because the layout checks in plugin.h hold only with
        // 4-byte pointers.
        return static_cast<int32_t>(reinterpret_cast<intptr_t>(&g_descriptor));
    default:
        return -1;
    }
}
