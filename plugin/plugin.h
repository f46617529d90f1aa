// The plug-in's entry point, its descriptor and effect table, and module-wide state.
//
// The host loads the library, asks for the descriptor with entry message 100, and calls the
// procedure of an effect entry when the user picks its command. The descriptor and the table
// are constant: the host may keep their addresses for as long as the library is loaded.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "commands.h"

// One menu command. 44 bytes.
struct EffectEntry {
    uint32_t flags; // kEntryNoDialog, kEntryAtPosition
    EffectProc proc;
    uint32_t menuGroup;      // 100, 101 or 102
    const char* menuName;    // menu text; a submenu when menuSubName is set
    const char* menuSubName; // the item inside the submenu, or null
    uint32_t commandId;
    uint32_t descriptionId; // string table
    uint32_t helpContext;
    uint32_t reserved[3];
};
static_assert(sizeof(EffectEntry) == 44);
static_assert(offsetof(EffectEntry, proc) == 4);
static_assert(offsetof(EffectEntry, menuName) == 12);
static_assert(offsetof(EffectEntry, menuSubName) == 16);
static_assert(offsetof(EffectEntry, commandId) == 20);
static_assert(offsetof(EffectEntry, descriptionId) == 24);
static_assert(offsetof(EffectEntry, helpContext) == 28);

enum : uint32_t {
    kEntryAtPosition = 0x08, // works at a position, not on the selection (Insert Silence)
    kEntryNoDialog = 0x80,   // runs without a parameter dialog
};

// What entry message 100 hands to the host. 48 bytes.
struct PluginDescriptor {
    uint32_t size; // 48
    uint32_t reserved1;
    char magic[4];    // "ZMPX"
    uint32_t version; // major in the top byte, minor in the next, build in the low 16 bits
    uint32_t version2;
    uint32_t reserved2;
    uint32_t reserved3;
    uint32_t bitmapId; // the library's one bitmap resource
    uint32_t reserved4;
    uint32_t descriptionId; // string table: the plug-in's name
    uint32_t effectCount;
    const EffectEntry* effects;
};
static_assert(sizeof(PluginDescriptor) == 48);
static_assert(offsetof(PluginDescriptor, magic) == 8);
static_assert(offsetof(PluginDescriptor, version) == 12);
static_assert(offsetof(PluginDescriptor, bitmapId) == 28);
static_assert(offsetof(PluginDescriptor, descriptionId) == 36);
static_assert(offsetof(PluginDescriptor, effectCount) == 40);
static_assert(offsetof(PluginDescriptor, effects) == 44);

constexpr uint32_t kPluginVersion = 0x040000B6; // 4.0, build 182
constexpr uint32_t kStripBitmapId = 10;
constexpr uint32_t kPluginNameId = 5;
constexpr uint32_t kEffectCount = 0 ZFX_PLUGIN_COMMANDS(ZFX_COUNT_ROW, ZFX_COUNT_ROW);

// Entry messages.
enum : int32_t {
    kEntryIdle = 3,
    kEntryMenuAttach = 4,
    kEntryMenuDetach = 5,
    kEntryMenuAttach2 = 6,
    kEntryMenuDetach2 = 7,
    kEntryDescriptor = 100,
};

extern HINSTANCE g_hInstance; // null while the library is not attached
extern HMENU g_hMenu;         // the host window's menu, from messages 4 and 6

extern const PluginDescriptor g_descriptor;
extern const EffectEntry g_effects[kEffectCount];

// The menu hook of messages 4 to 7: the commands need nothing done to the host's menu.
void UpdatePluginMenu(HMENU menu, int attach);

extern "C" int32_t WINAPI ZelmarPlugIn(int32_t message, void* param, int32_t unused1,
                                       int32_t unused2);
