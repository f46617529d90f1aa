// Loading the plug-in and reading its command table; finding commands by name.
#include "run/plugin_table.h"

#include "run/nearest_name.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "document/bytes.h"
#include "document/wav_file.h"

namespace zm {
namespace {

// The entry point returns the descriptor's address as a 32-bit integer. That works because the
// program is a 32-bit one, which the size checks on the records with pointers in the header
// enforce.
typedef int32_t(WINAPI* EntryPoint)(int32_t message, void* param, int32_t, int32_t);

std::string StripDots(std::string s) {
    // Takes off dots and blanks in any mix, so "Volume... " becomes "Volume"; a text of nothing
    // else becomes empty.
    while (!s.empty() && (s.back() == '.' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Lower case, "..." dropped at the end of each part, runs of blanks made one blank, blanks around
// a '/' dropped.
std::string Normalize(const std::string& text) {
    // "Delay/Echo / Simple..." becomes "delay/echo/simple". FindCommand passes both the query and
    // the table's texts through here, so the two compare equal however they were typed.
    std::string out;
    for (char c : text) {
        // tolower is undefined for negative values other than EOF, and a char above 127 may be
        // negative; hence the cast.
        const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (l == ' ' || l == '\t') {
            // A blank is kept only after a letter of a part, which drops leading blanks, repeated
            // ones and those after a '/'.
            if (!out.empty() && out.back() != ' ' && out.back() != '/') out += ' ';
        } else if (l == '/') {
            out = StripDots(out);
            out += '/';
        } else {
            out += l;
        }
    }
    return StripDots(out);
}

// Gives an empty text when there is no module or no such string, so a missing description does not
// stop the loading. Longer strings are cut to the buffer.
std::string LoadDescription(HMODULE module, uint32_t id) {
    char text[512];
    const int n = module ? LoadStringA(module, id, text, sizeof text) : 0;
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

} // namespace

// Each part is stripped by itself, so dots at the end of the menu text go even when an item
// follows.
std::string CommandName(const std::string& menuName, const std::string& subName) {
    return subName.empty() ? StripDots(menuName) : StripDots(menuName) + "/" + StripDots(subName);
}

std::string CommandInfo::Name() const {
    return CommandName(menuName, subName);
}

// Copies the texts out of the plug-in's memory. A failure partway leaves the entries read so far
// in `plugin`, so its contents count only when the result is true.
bool ReadDescriptor(const PluginDescriptorView* d, HMODULE module, Plugin* plugin,
                    std::string* error) {
    if (!d) return Fail(error, "the plug-in gave no descriptor");
    // The size is tested first; the magic is looked at only in a record of the expected layout.
    if (d->size != sizeof(PluginDescriptorView) || std::memcmp(d->magic, "ZMPX", 4) != 0)
        return Fail(error, "the plug-in's descriptor is not one this editor knows (size " +
                               std::to_string(d->size) + ")");
    // The count bounds the loop below, which reads that many entries straight from the plug-in's
    // memory.
    if (d->effectCount == 0 || d->effectCount > 256 || !d->effects)
        return Fail(error, "the plug-in's descriptor lists " + std::to_string(d->effectCount) +
                               " commands");
    plugin->name = LoadDescription(module, d->descriptionId);
    plugin->version = d->version;
    plugin->commands.clear();
    for (uint32_t i = 0; i < d->effectCount; ++i) {
        const EffectEntryView& e = d->effects[i];
        // With both missing, the message names the procedure.
        if (!e.menuName || !e.proc)
            return Fail(error, "entry " + std::to_string(i) + " of the plug-in's table has no " +
                                   (e.proc ? "menu text" : "procedure"));
        CommandInfo c;
        c.index = static_cast<int>(i);
        c.menuName = e.menuName;
        c.subName = e.menuSubName ? e.menuSubName : "";
        c.description = LoadDescription(module, e.descriptionId);
        c.flags = e.flags;
        c.commandId = e.commandId;
        // Unlike the texts, this stays a pointer into the library, which must remain loaded for as
        // long as the command may run.
        c.proc = e.proc;
        plugin->commands.push_back(std::move(c));
    }
    return true;
}

bool LoadPlugin(Plugin* plugin, std::string* error) {
    wchar_t exe[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
    // A result equal to the buffer's size means that the path was cut off.
    if (n == 0 || n >= std::size(exe)) return Fail(error, "cannot find the editor's own folder");
    std::wstring path(exe, n);
    // Keeps the last separator, so the library's name can be appended directly.
    path.erase(path.find_last_of(L"\\/") + 1);
    path += L"ZELAFX32.DLL";
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
        return Fail(error, "cannot load the plug-in " + Narrow(path) + ": " +
                               SystemErrorText(GetLastError()));
    auto entry = reinterpret_cast<EntryPoint>(GetProcAddress(module, "ZelmarPlugIn"));
    if (!entry) {
        FreeLibrary(module);
        return Fail(error, "the plug-in " + Narrow(path) + " has no entry point ZelmarPlugIn");
    }
    const int32_t answer = entry(100, nullptr, 0, 0);
    // 0 and -1 are taken as refusals and must be caught before the answer is turned into an
    // address.
    if (answer == 0 || answer == -1) {
        FreeLibrary(module);
        return Fail(error, "the plug-in answered " + std::to_string(answer) +
                               " to the descriptor request (message 100)");
    }
    auto* descriptor = reinterpret_cast<const PluginDescriptorView*>(static_cast<intptr_t>(answer));
    // The descriptor lies in the library's memory, so it has to be read before any FreeLibrary.
    if (!ReadDescriptor(descriptor, module, plugin, error)) {
        FreeLibrary(module);
        return false;
    }
    // Set only on success; every failure after loading has already freed the library.
    plugin->module = module;
    return true;
}

int FindCommand(const std::vector<CommandInfo>& commands, const std::string& query,
                std::string* error) {
    const std::string want = Normalize(query);
    if (want.empty()) {
        Fail(error, "no command name given");
        return -1;
    }
    // Full names first: "fade/in" or "fade in"; then a submenu or menu text alone.
    for (size_t i = 0; i < commands.size(); ++i) {
        const CommandInfo& c = commands[i];
        if (c.subName.empty()) {
            if (Normalize(c.menuName) == want) return static_cast<int>(i);
        } else {
            const std::string menu = Normalize(c.menuName), sub = Normalize(c.subName);
            // "fade/in" and "fade in" both match here. The first match in table order wins, so of
            // two commands with the same name the later one can't be reached.
            if (want == menu + "/" + sub || want == menu + " " + sub) return static_cast<int>(i);
        }
    }
    // Reached only when no full name matched. The query may still be a submenu's text, which is
    // enough when exactly one command lies in it.
    std::vector<size_t> hits;
    for (size_t i = 0; i < commands.size(); ++i)
        if (!commands[i].subName.empty() && Normalize(commands[i].menuName) == want)
            hits.push_back(i);
    if (hits.size() == 1) return static_cast<int>(hits[0]);
    if (hits.empty()) {
        std::vector<std::string> names;
        for (const CommandInfo& c : commands)
            names.push_back(c.Name());
        // The suggestion is sought among the full names, with the query as it was typed.
        Fail(error, "no command named \"" + query + "\"" + DidYouMean(query, names) +
                        " ('zelmar list' shows the commands)");
    } else {
        std::string names;
        for (size_t i : hits)
            names += (names.empty() ? "" : ", ") + commands[i].Name();
        Fail(error, "\"" + query + "\" is ambiguous: " + names);
    }
    return -1;
}

} // namespace zm
