// Which process owns a temporary file, and the removal of files whose owner has gone.
//
// Every temporary file or folder this process makes carries its owner tag in its name: the
// process id and the process's start time, "zelmar1a4-01dd9319bc93dd82_3" for a data folder,
// "zk1a4-01dd9319bc93dd82_5.dat" for a data file in a chosen folder, "zmr1a4-..._1.tmp" for the
// editor's save in progress. The id alone is not enough: Wine hands out small ids again and
// again, so a later process often has the id of a killed one; the start time tells them apart.
// An owner runs when a process with its id runs and started at its time.
//
// A killed run (SIGKILL, a power cut) leaves its files behind; the next run removes them
// (ZkRemoveStaleFiles). Names of an older form that carry only the id ("zelmar10c_1") are
// removed when no process with that id runs at all, which can only err on the side of keeping.
//
// At the end of the process (the editor stopped by an interrupt while a command was still at
// work) the documents still open are closed here, so their files go with the process.
#include <cstdio>
#include <cstring>
#include <string>

#include "document.h"

namespace zk {
namespace {

uint64_t StartTime(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

int HexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Reads hex digits (at most `most`, at least one); the position after them, or null.
const char* ReadHex(const char* s, int most, uint64_t* value) {
    *value = 0;
    int n = 0;
    for (; n < most && HexDigit(*s) >= 0; ++n, ++s)
        *value = (*value << 4) | uint64_t(HexDigit(*s));
    return n == 0 ? nullptr : s;
}

// An entry is ours when its whole name has one of these shapes, the tag being
// "<hex id>-<16 hex digits>" or, for the older names, "<hex id>" alone:
//   zelmar<tag>_<hex>         a data folder (a folder)
//   zk<tag>_<hex>.dat|.undo   a data or undo file in a chosen folder
//   zmr<tag>_<hex>.tmp        a save in progress (never of the older form)
//   zelmar<tag>_stdin.tmp     the spool of standard input (never of the older form)
// Anything else, a user's file that merely looks alike included, is left alone.
struct Owner {
    DWORD pid = 0;
    uint64_t started = 0;
    bool hasStart = false;
};

bool ParseName(const char* name, bool isFolder, Owner* owner) {
    struct Shape {
        const char* prefix;
        bool folder;
        bool olderForm;
        const char* extensions[2];
    };
    static const Shape kShapes[] = {{"zelmar", true, true, {"", nullptr}},
                                    {"zk", false, true, {".dat", ".undo"}},
                                    {"zmr", false, false, {".tmp", nullptr}}};
    // The spool of standard input, "zelmar<tag>_stdin.tmp": the tag read as a folder's would be.
    const size_t length = std::strlen(name), tail = std::strlen("_stdin.tmp");
    if (!isFolder && length > tail && std::strcmp(name + length - tail, "_stdin.tmp") == 0)
        return ParseName((std::string(name, length - tail) + "_0").c_str(), true, owner) &&
               owner->hasStart;
    for (const Shape& shape : kShapes) {
        const size_t n = std::strlen(shape.prefix);
        if (shape.folder != isFolder || std::strncmp(name, shape.prefix, n) != 0) continue;
        uint64_t value = 0;
        const char* s = ReadHex(name + n, 8, &value);
        if (s == nullptr) return false;
        owner->pid = DWORD(value);
        owner->hasStart = *s == '-';
        if (owner->hasStart) {
            const char* t = ReadHex(s + 1, 16, &owner->started);
            if (t == nullptr || t - s != 17) return false;
            s = t;
        } else if (!shape.olderForm) {
            return false;
        }
        if (*s != '_' || (s = ReadHex(s + 1, 8, &value)) == nullptr) return false;
        for (const char* extension : shape.extensions)
            if (extension && std::strcmp(s, extension) == 0) return true;
        return false;
    }
    return false;
}

bool OwnerRuns(const Owner& owner) {
    if (owner.pid == GetCurrentProcessId() &&
        (!owner.hasStart || owner.started == StartTime(GetCurrentProcess())))
        return true;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner.pid);
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED; // runs, not ours to see
    DWORD code = 0;
    bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    if (runs && owner.hasStart) runs = StartTime(process) == owner.started;
    CloseHandle(process);
    return runs;
}

// Removes a file or a folder with the files in it; adds the bytes freed.
bool RemoveEntry(const std::string& path, const WIN32_FIND_DATAA& found, uint64_t* bytes) {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!DeleteFileA(path.c_str())) return false;
        *bytes += (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        return true;
    }
    WIN32_FIND_DATAA inner;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &inner);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (std::strcmp(inner.cFileName, ".") == 0 || std::strcmp(inner.cFileName, "..") == 0)
                continue;
            RemoveEntry(path + "\\" + inner.cFileName, inner, bytes);
        } while (FindNextFileA(find, &inner));
        FindClose(find);
    }
    return RemoveDirectoryA(path.c_str()) != 0;
}

} // namespace

const char* OwnerTag() {
    static char tag[40];
    if (tag[0] == 0)
        std::snprintf(tag, sizeof tag, "%lx-%016llx", GetCurrentProcessId(),
                      static_cast<unsigned long long>(StartTime(GetCurrentProcess())));
    return tag;
}

} // namespace zk

using namespace zk;

ZK_API const char* WINAPI ZkOwnerTag(void) {
    return OwnerTag();
}

ZK_API int32_t WINAPI ZkRemoveStaleFiles(const char* folder, uint64_t* bytesFreed) {
    uint64_t bytes = 0;
    int32_t removed = 0;
    std::string dir = folder && *folder ? folder : ".";
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir + "z*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            Owner owner;
            if (ParseName(found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                          &owner) &&
                !OwnerRuns(owner) && RemoveEntry(dir + found.cFileName, found, &bytes))
                ++removed;
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    if (bytesFreed) *bytesFreed = bytes;
    return removed;
}

// At the end of the process the documents still open are closed, so their files go with it (a
// run stopped while a command was at work ends the process from another thread).
// The entry point the loader calls (declared for -Wmissing-declarations).
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr) CloseAllDocuments();
    return TRUE;
}
