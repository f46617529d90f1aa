// The plug-in as the host sees it: the built DLL loaded by LoadLibrary, its one entry, its
// descriptor and effect table, and its resources.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin.h"

namespace {

// Passing a null module asks for the path of the running test program, so the DLL has to sit
// beside that program. The cut keeps the trailing separator: "C:\t\x.exe" gives "C:\t\", ready for
// a file name to be appended. With no separator at all, npos + 1 wraps to 0 and the result is
// empty.
std::string ModuleFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

// Calling convention and argument list must match the DLL's entry, since GetProcAddress returns an
// untyped address and the compiler can't check the cast. Under WINAPI on 32-bit Windows the callee
// pops the four 4-byte arguments, which is the 16 in the decorated name "_ZelmarPlugIn@16".
typedef int32_t(WINAPI* EntryFn)(int32_t, void*, int32_t, int32_t);

class Plugin : public ::testing::Test {
  protected:
    // Runs once before the suite's first test, so the tests share one loaded module and whatever
    // state it holds.
    static void SetUpTestSuite() {
        module_ = LoadLibraryA((ModuleFolder() + "ZELAFX32.DLL").c_str());
        ASSERT_NE(module_, nullptr) << "LoadLibrary failed: " << GetLastError();
        entry_ = reinterpret_cast<EntryFn>(GetProcAddress(module_, "ZelmarPlugIn"));
        ASSERT_NE(entry_, nullptr);
    }
    // Runs after the suite's last test. Pointers obtained through Descriptor() lie inside the
    // module and are dead from here on.
    static void TearDownTestSuite() { FreeLibrary(module_); }

    // The entry returns the record's address as an int32_t, which can hold a whole pointer only in
    // a 32-bit process. The caller doesn't free the record.
    static const PluginDescriptor* Descriptor() {
        return reinterpret_cast<const PluginDescriptor*>(
            static_cast<intptr_t>(entry_(kEntryDescriptor, nullptr, 0, 0)));
    }
    // LoadStringA returns the number of characters copied, 0 when the id has no string. A missing
    // string therefore comes back empty, which the string table test relies on.
    static std::string String(UINT id) {
        char text[256] = {};
        const int n = LoadStringA(module_, id, text, sizeof text);
        return std::string(text, n > 0 ? n : 0);
    }

    // Static because googletest builds a new fixture object for each test, while the module is
    // loaded once for the suite.
    static HMODULE module_;
    static EntryFn entry_;
};
HMODULE Plugin::module_ = nullptr;
EntryFn Plugin::entry_ = nullptr;

TEST_F(Plugin, ExportsOnlyTheUndecoratedEntry) {
    EXPECT_EQ(GetProcAddress(module_, "ZelmarPlugIn@16"), nullptr);
    EXPECT_EQ(GetProcAddress(module_, "_ZelmarPlugIn@16"), nullptr);
    // The export directory holds exactly one name.
    auto* base = reinterpret_cast<const uint8_t*>(module_);
    // A module handle is the address where the image is mapped, so the header's relative addresses
    // become pointers by adding base.
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // The 32-bit header layout is named explicitly: the 64-bit optional header puts its data
    // directories at another offset.
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    // Must be an ASSERT, because names[0] is read below and an empty table would have no such
    // element.
    ASSERT_EQ(exports->NumberOfNames, 1u);
    // The table holds relative addresses rather than pointers, hence the second base + on each
    // name.
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    EXPECT_STREQ(reinterpret_cast<const char*>(base + names[0]), "ZelmarPlugIn");
}

TEST_F(Plugin, EntryMessages) {
    struct Case {
        int32_t message;
        int32_t result;
    };
    const Case cases[] = {{0, -1},   {1, -1},  {2, -1}, {3, 0}, {8, -1}, {99, -1},
                          {101, -1}, {-1, -1}, {5, 0},  {7, 0}, {4, 0},  {6, 0}};
    for (const Case& c : cases) {
        // Menu messages carry a null record here: nothing is read through it.
        EXPECT_EQ(entry_(c.message, nullptr, 0, 0), c.result) << "message " << c.message;
    }
}

TEST_F(Plugin, DescriptorIsConstantAndComplete) {
    const PluginDescriptor* d = Descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Descriptor(), d) << "every message 100 hands out the same record";
    EXPECT_EQ(d->size, 48u);
    EXPECT_EQ(std::memcmp(d->magic, "ZMPX", 4), 0);
    // The low byte 0xB6 is 182, the build number that the version resource test also expects, and
    // the top byte is the major version 4.
    EXPECT_EQ(d->version, 0x040000B6u);
    EXPECT_EQ(d->version2, 0x040000B6u);
    EXPECT_EQ(d->bitmapId, 10u);
    EXPECT_EQ(d->descriptionId, 5u);
    // The OR is 0 only if all four fields are 0.
    EXPECT_EQ(d->reserved1 | d->reserved2 | d->reserved3 | d->reserved4, 0u);
    EXPECT_EQ(d->effectCount, 14u);
    EXPECT_EQ(String(d->descriptionId), "Zelmar Effects Plug-In (A)");
    // The record lies in a read-only section of the module.
    MEMORY_BASIC_INFORMATION info{};
    // For an address inside a loaded image, AllocationBase is the module's base, so equality with
    // module_ shows the record is part of the DLL and not heap memory.
    ASSERT_NE(VirtualQuery(d, &info, sizeof info), 0u);
    EXPECT_EQ(info.AllocationBase, module_);
    EXPECT_EQ(info.Protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE), 0u);
}

TEST_F(Plugin, EffectTable) {
    struct Row {
        uint32_t flags, group;
        const char* name;
        const char* sub;
        uint32_t command, description, help;
        const char* text;
    };
    const Row rows[] = {
        {0, 100, "Volume...", nullptr, 30, 5010, 2121, "Changes the volume of the selection."},
        {0x08, 100, "Insert Silence...", nullptr, 36, 5005, 2110,
         "Inserts silence into the sound file."},
        {0, 100, "DC Offset...", nullptr, 26, 5013, 2105,
         "Removes or changes the DC offset of the selection."},
        {0, 101, "Delay/Echo", "Simple...", 37, 5000, 2005,
         "Adds delay/echo or pre-delay/echo to the selection."},
        {0, 101, "Distortion...", nullptr, 5, 5015, 2006, "Distorts the volume of the selection."},
        {0x80, 100, "Invert/Flip", nullptr, 27, 5004, 2111,
         "Inverts the data of the selection around the time axis."},
        {0x80, 100, "Mute", nullptr, 28, 5006, 2112, "Mutes (silences) the selection."},
        {0x80, 100, "Reverse", nullptr, 35, 5008, 2118, "Reverses the selection."},
        {0, 100, "Smooth/Enhance...", nullptr, 41, 5009, 2119,
         "Dampens or brightens high frequencies in the selection."},
        {0x80, 100, "Fade", "In", 32, 5002, 2108, "Applies a linear fade-in to the selection."},
        {0x80, 100, "Fade", "Out", 31, 5003, 2109, "Applies a linear fade-out to the selection."},
        {0, 102, "Crossfade Loop...", nullptr, 1, 5021, 2215,
         "Performs a Crossfade between the start and end of a sample loop."},
        {0, 100, "Channel Converter...", nullptr, 39, 5022, 2127,
         "Converts mono and stereo sound files with independent channel mixing."},
        {0, 100, "Convert to 8-Bit...", nullptr, 40, 5020, 2106,
         "Re-quantizes 16-bit data to 8 bits using truncation, rounding or dithering."},
    };
    const PluginDescriptor* d = Descriptor();
    ASSERT_EQ(d->effectCount, std::size(rows));
    // Walked as 44-byte records, the way a host reads them.
    const auto* bytes = reinterpret_cast<const uint8_t*>(d->effects);
    std::vector<uint32_t> commands;
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const auto* e = reinterpret_cast<const EffectEntry*>(bytes + 44 * i);
        EXPECT_EQ(e->flags, rows[i].flags);
        EXPECT_NE(e->proc, nullptr);
        EXPECT_EQ(e->menuGroup, rows[i].group);
        EXPECT_STREQ(e->menuName, rows[i].name);
        if (rows[i].sub)
            EXPECT_STREQ(e->menuSubName, rows[i].sub);
        else
            EXPECT_EQ(e->menuSubName, nullptr);
        EXPECT_EQ(e->commandId, rows[i].command);
        EXPECT_EQ(e->descriptionId, rows[i].description);
        EXPECT_EQ(e->helpContext, rows[i].help);
        EXPECT_EQ(e->reserved[0] | e->reserved[1] | e->reserved[2], 0u);
        EXPECT_EQ(String(e->descriptionId), rows[i].text);
        // A command without a dialog has no "..." anywhere in its menu path.
        const std::string path = std::string(e->menuName) + (e->menuSubName ? e->menuSubName : "");
        EXPECT_EQ((e->flags & 0x80) != 0, path.find("...") == std::string::npos);
        commands.push_back(e->commandId);
    }
    std::sort(commands.begin(), commands.end());
    EXPECT_EQ(std::adjacent_find(commands.begin(), commands.end()), commands.end());
}

TEST_F(Plugin, StringTableHoldsOnlyTheNameAndDescriptions) {
    std::vector<UINT> present;
    for (UINT id = 0; id < 6000; ++id)
        if (!String(id).empty()) present.push_back(id);
    // Ascending, since the scan collects ids in that order and vector equality compares position
    // by position. It is the name's id 5 plus the 14 description ids of the effect table, so a new
    // effect needs its id here too.
    const std::vector<UINT> expected = {5,    5000, 5002, 5003, 5004, 5005, 5006, 5008,
                                        5009, 5010, 5013, 5015, 5020, 5021, 5022};
    EXPECT_EQ(present, expected);
}

TEST_F(Plugin, StripBitmap) {
    HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(10), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    ASSERT_NE(found, nullptr);
    auto* info = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module_, found)));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->biWidth, 37);
    EXPECT_EQ(info->biHeight, 682);
    EXPECT_EQ(info->biBitCount, 4);
    EXPECT_EQ(info->biCompression, static_cast<DWORD>(BI_RGB));
    // Drawn, not blank: more than two distinct colour indices in the pixel data.
    const auto* px = reinterpret_cast<const uint8_t*>(info) + info->biSize + 16 * 4;
    bool seen[16] = {};
    for (int i = 0; i < 20 * 682; ++i)
        seen[px[i] >> 4] = seen[px[i] & 15] = true;
    EXPECT_GT(std::count(std::begin(seen), std::end(seen), true), 4);
}

TEST_F(Plugin, VersionBlock) {
    const std::string path = ModuleFolder() + "ZELAFX32.DLL";
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00040000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 182u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00040000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 182u);
    auto value = [&](const char* name) {
        char* text = nullptr;
        UINT n = 0;
        std::string key = std::string("\\StringFileInfo\\040904E4\\") + name;
        if (!VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &n))
            return std::string();
        return std::string(text);
    };
    EXPECT_EQ(value("FileDescription"), "Zelmar Effects Plug-In (A)");
    EXPECT_EQ(value("InternalName"), "ZELAFX32.DLL");
    EXPECT_EQ(value("OriginalFilename"), "ZELAFX32.DLL");
    EXPECT_EQ(value("FileVersion"), "Version 4.0d (Build 182)");
}

// The menu messages and the module globals, through the plug-in's code linked into this
// program.
TEST(PluginMenu, MenuMessagesKeepTheMenuHandle) {
    g_hMenu = nullptr;
    EXPECT_EQ(ZelmarPlugIn(5, nullptr, 0, 0), 0) << "detach before any attach";
    EXPECT_EQ(ZelmarPlugIn(4, nullptr, 0, 0), 0);
    EXPECT_EQ(g_hMenu, nullptr) << "a null record leaves the menu alone";

    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 1, "File");
    // "STATIC" is a class the system already registers, so no window class is needed. For an
    // overlapped window the menu argument is a real menu handle, and the window takes ownership of
    // it.
    HWND window = CreateWindowA("STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                menu, nullptr, nullptr);
    ASSERT_NE(window, nullptr) << "CreateWindow failed: " << GetLastError();
    struct {
        uint32_t first;
        HWND window;
    } record = {0, window};
    // Clearing the global on each pass makes message 6 store the handle itself rather than inherit
    // it from message 4. attach + 1 is the matching detach, 5 or 7.
    for (int32_t attach : {4, 6}) {
        g_hMenu = nullptr;
        EXPECT_EQ(ZelmarPlugIn(attach, &record, 0, 0), 0);
        EXPECT_EQ(g_hMenu, menu) << "message " << attach;
        EXPECT_EQ(ZelmarPlugIn(attach + 1, nullptr, 0, 0), 0);
        EXPECT_EQ(g_hMenu, menu) << "detach keeps the handle";
    }
    // Destroying the window destroys its menu as well, so the global is cleared to leave no dead
    // handle behind.
    DestroyWindow(window);
    g_hMenu = nullptr;
}

} // namespace
