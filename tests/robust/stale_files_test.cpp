// The clean-up of temporary files left by runs that no longer run (ZkRemoveStaleFiles): which
// names it takes for its own, and which owners it takes for gone. A table of names in a fresh
// folder: those of this process (it runs), of this process's id with another start time (a
// reused id: gone), of the older form with an id nobody has, and names of the user that merely
// look alike.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zelkrn32_ext.h"

namespace {

struct Entry {
    std::string name; // "%T" stands for this process's tag, "%P" for its id alone
    bool folder;
    bool removed;
    bool apart = false; // in a second folder (its name clashes with another's)
};

std::string Expand(std::string name) {
    const std::string tag = ZkOwnerTag();
    const std::string pid = tag.substr(0, tag.find('-'));
    for (size_t at; (at = name.find("%T")) != std::string::npos;)
        name.replace(at, 2, tag);
    for (size_t at; (at = name.find("%P")) != std::string::npos;)
        name.replace(at, 2, pid);
    return name;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(StaleFiles, OnlyNamesOfTheirShapeWhoseOwnerIsGoneAreRemoved) {
    const std::vector<Entry> entries = {
        // This process runs: its files stay.
        {"zelmar%T_1", true, false},
        {"zk%T_2.dat", false, false},
        {"zk%T_2.undo", false, false},
        {"zmr%T_3.tmp", false, false},
        {"zelmar%T_stdin.tmp", false, false},
        {"zelmar%P_4", true, false}, // older form, an id that runs
        // This id with another start time: a process that is gone.
        {"zelmar%P-0000000000000001_1", true, true},
        {"zk%P-0000000000000001_2.dat", false, true},
        {"zk%P-0000000000000001_2.undo", false, true},
        {"zmr%P-0000000000000001_3.tmp", false, true},
        {"zelmar%P-0000000000000001_stdin.tmp", false, true},
        // The older form with an id nobody has.
        {"zelmarfffffff0_1", true, true},
        {"zkfffffff0_1.dat", false, true},
        // Names of the user that look alike: never touched.
        {"zelmarfffffff0_1.wav", false, false},
        {"zelmarfffffff0_1", false, false, true}, // a file, not a folder
        {"zmrfffffff0_1.tmp", false, false},      // a save's name always has the start time
        {"zmr_notes.tmp", false, false},
        {"zk12_x.txt", false, false},
        {"zk%P-000000000000001_2.dat", false, false}, // 15 digits of start time
        {"zmr%P-0000000000000001_3.tmp.wav", false, false},
        {"zelmar%P-0000000000000001_1", false, false, true}, // a file with a folder's name
        {"Zmr%P-0000000000000001_3.tmp", false, false, true},
        {"zmr%P-0000000000000001_.tmp", false, false},
    };
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    char folderName[64];
    std::snprintf(folderName, sizeof folderName, "zfx_stale_%lu\\", GetCurrentProcessId());
    const std::string folder = std::string(temp) + folderName;
    CreateDirectoryA(folder.c_str(), nullptr);
    // Names that clash (a file and a folder of one name; names differing only in case, which
    // are one name to Windows) are made in a second folder.
    const std::string other = folder + "upper\\";
    CreateDirectoryA(other.c_str(), nullptr);
    uint64_t expectBytes = 0;
    for (const Entry& e : entries) {
        const std::string dir = e.apart ? other : folder;
        const std::string path = dir + Expand(e.name);
        if (e.folder) {
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
            HANDLE f = CreateFileA((path + "\\inside.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, 0, nullptr);
            ASSERT_NE(f, INVALID_HANDLE_VALUE);
            DWORD wrote = 0;
            WriteFile(f, "0123456789", 10, &wrote, nullptr);
            CloseHandle(f);
            if (e.removed) expectBytes += 10;
        } else {
            HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
            DWORD wrote = 0;
            WriteFile(f, "abc", 3, &wrote, nullptr);
            CloseHandle(f);
            if (e.removed) expectBytes += 3;
        }
    }
    uint64_t bytes = 0;
    int removed = 0;
    for (const Entry& e : entries)
        removed += e.removed;
    EXPECT_EQ(ZkRemoveStaleFiles(folder.c_str(), &bytes), removed);
    EXPECT_EQ(ZkRemoveStaleFiles(other.c_str(), nullptr), 0);
    EXPECT_EQ(bytes, expectBytes);
    for (const Entry& e : entries) {
        const std::string dir = e.apart ? other : folder;
        const std::string path = dir + Expand(e.name);
        EXPECT_EQ(Exists(path), !e.removed) << path;
        if (e.folder) {
            DeleteFileA((path + "\\inside.bin").c_str());
            RemoveDirectoryA(path.c_str());
        } else {
            DeleteFileA(path.c_str());
        }
    }
    RemoveDirectoryA(other.c_str());
    RemoveDirectoryA(folder.c_str());
}

} // namespace
