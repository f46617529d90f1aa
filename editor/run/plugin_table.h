// The plug-in as the editor sees it: the library loaded from the editor's own folder, its
// descriptor (message 100 of the entry point), and its command table read into plain values.
// Finding a command by the words a user types is here too.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound_file.h"

namespace zm {

typedef int(WINAPI* EffectProcPtr)(SoundFile* sf);

// The records as the plug-in lays them out (a binary interface; offsets checked below).
#pragma pack(push, 4)
struct EffectEntryView {
    uint32_t flags; // 0x80: no dialog
    EffectProcPtr proc;
    uint32_t menuGroup;
    const char* menuName;
    const char* menuSubName; // null, or the item inside the submenu menuName
    uint32_t commandId;
    uint32_t descriptionId;
    uint32_t helpContext;
    uint32_t reserved[3];
};
struct PluginDescriptorView {
    uint32_t size; // 48
    uint32_t reserved1;
    char magic[4]; // "ZMPX"
    uint32_t version;
    uint32_t version2;
    uint32_t reserved2;
    uint32_t reserved3;
    uint32_t bitmapId;
    uint32_t reserved4;
    uint32_t descriptionId;
    uint32_t effectCount;
    const EffectEntryView* effects;
};
#pragma pack(pop)
static_assert(sizeof(EffectEntryView) == 44);
static_assert(sizeof(PluginDescriptorView) == 48);
static_assert(offsetof(PluginDescriptorView, effectCount) == 40);
static_assert(offsetof(PluginDescriptorView, effects) == 44);

constexpr uint32_t kEntryNoDialog = 0x80;
// The command ids the host itself knows a command by.
constexpr uint32_t kCrossfadeLoopCommandId = 1; // works on the document's first or second loop

// A command's name as users write it: the menu text and the submenu's item without the dialog's
// "...", joined by '/' ("Volume", "Delay/Echo/Simple", "Fade/In").
std::string CommandName(const std::string& menuName, const std::string& subName);

struct CommandInfo {
    int index = 0;
    std::string menuName; // as in the table, "..." included
    std::string subName;  // empty when the command is not in a submenu
    std::string description;
    uint32_t flags = 0;
    uint32_t commandId = 0; // the host's identifier of the command (the table's)
    EffectProcPtr proc = nullptr;

    bool HasDialog() const { return (flags & kEntryNoDialog) == 0; }
    // "Volume...", "Delay/Echo/Simple...", "Fade/In".
    std::string Path() const { return subName.empty() ? menuName : menuName + "/" + subName; }
    // The path without the dialog's "...": "Volume", "Delay/Echo/Simple".
    std::string Name() const;
};

struct Plugin {
    HMODULE module = nullptr;
    std::string name; // the plug-in's own name (descriptor's string)
    uint32_t version = 0;
    std::vector<CommandInfo> commands;
};

// Loads ZELAFX32.DLL from the folder of the running program and reads its table. False with
// one line in `error` when the library, its entry point or its descriptor is missing or wrong.
bool LoadPlugin(Plugin* plugin, std::string* error);

// Reads a descriptor into the plug-in's command list; `module` gives the string table.
bool ReadDescriptor(const PluginDescriptorView* descriptor, HMODULE module, Plugin* plugin,
                    std::string* error);

// The command a user means: the menu text without "..." and case-insensitive, the submenu
// written as "Fade/In" or "Fade In", and a submenu alone ("Delay/Echo") when it holds a single
// command. Returns the index into `commands`, or -1 with `error` set (unknown or ambiguous).
int FindCommand(const std::vector<CommandInfo>& commands, const std::string& query,
                std::string* error);

} // namespace zm
