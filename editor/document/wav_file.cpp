// The Win32 file layer of the WAV code.
#include "document/wav_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <map>

#include "document/bytes.h"
#include "document/stop.h"
#include "zelkrn32_ext.h"

namespace zm {

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), s.data(), n,
                        nullptr, nullptr);
    return s;
}

std::string SystemErrorText(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string s = text ? Narrow(text) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!s.empty() &&
           (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

FileSource::~FileSource() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool FileSource::Open(const std::string& path, std::string* error) {
    // Shared for deleting as well: a save in place keeps the old file under a second name (a hard
    // link) while the input is still read, and that name must go again when the save fails.
    file_ = CreateFileW(Widen(FullPath(path)).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return Fail(error, SystemErrorText(GetLastError()));
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_, &size)) return Fail(error, SystemErrorText(GetLastError()));
    size_ = static_cast<uint64_t>(size.QuadPart);
    return true;
}

bool FileSource::OpenStandardInput(std::string* error) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == INVALID_HANDLE_VALUE || in == nullptr)
        return Fail(error, "there is no standard input to read");
    if (IsConsole(in)) return Fail(error, "standard input is a terminal, not a WAV stream");
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = GetTempPathW(static_cast<DWORD>(std::size(folder)), folder);
    if (n == 0 || n >= std::size(folder)) return Fail(error, "cannot find the temporary folder");
    // Named after this process, like the kernel's own files, so that what is left after a
    // kill can be told from another run's.
    // Named with its owner like every temporary file, so that a killed run's spool goes too.
    const std::wstring spool =
        std::wstring(folder, n) + L"zelmar" + Widen(ZkOwnerTag()) + L"_stdin.tmp";
    file_ = CreateFileW(spool.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        return Fail(error, "cannot make a temporary file for standard input in " +
                               Narrow(std::wstring(folder, n)) + ": " +
                               SystemErrorText(GetLastError()));
    std::vector<uint8_t> piece(1 << 20);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr)) {
            const DWORD code = GetLastError();
            if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) break; // the writer is done
            return Fail(error, "cannot read standard input: " + SystemErrorText(code));
        }
        if (got == 0) break;
        DWORD wrote = 0;
        if (!WriteFile(file_, piece.data(), got, &wrote, nullptr) || wrote != got)
            return Fail(error, "cannot keep standard input in the temporary folder: " +
                                   SystemErrorText(GetLastError()));
        size_ += got;
    }
    return true;
}

bool FileSource::Read(uint64_t offset, void* buffer, uint32_t size) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) return false;
    auto* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        DWORD got = 0;
        if (!ReadFile(file_, p, size, &got, nullptr) || got == 0) return false;
        p += got;
        size -= got;
    }
    return true;
}

namespace {

// Buffered output to a file handle.
class FileSink : public ByteSink {
  public:
    explicit FileSink(HANDLE file) : file_(file) { buffer_.reserve(1 << 16); }
    bool Write(const void* data, uint32_t size) override {
        const auto* p = static_cast<const uint8_t*>(data);
        if (buffer_.size() + size > buffer_.capacity() && !Flush()) return false;
        if (size >= buffer_.capacity()) return Put(p, size);
        buffer_.insert(buffer_.end(), p, p + size);
        return true;
    }
    bool Flush() {
        const bool ok =
            buffer_.empty() || Put(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
        buffer_.clear();
        return ok;
    }
    bool Skip(uint64_t size) override {
        LARGE_INTEGER by;
        by.QuadPart = static_cast<LONGLONG>(size);
        if (Flush() && SetFilePointerEx(file_, by, nullptr, FILE_CURRENT)) return true;
        if (!error_) error_ = GetLastError();
        return false;
    }
    // Ends the file where the writing stands.
    bool Truncate() {
        if (Flush() && SetEndOfFile(file_)) return true;
        if (!error_) error_ = GetLastError();
        return false;
    }

  private:
    bool Put(const uint8_t* p, uint32_t size) {
        while (size > 0) {
            DWORD wrote = 0;
            if (!WriteFile(file_, p, size, &wrote, nullptr) || wrote == 0) {
                error_ = GetLastError();
                return false;
            }
            p += wrote;
            size -= wrote;
        }
        return true;
    }
    HANDLE file_;
    std::vector<uint8_t> buffer_;

  public:
    DWORD error_ = 0;
};

} // namespace

bool IsConsole(HANDLE handle) {
    // A character device is not enough: the null device is one too.
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

bool IsStandardStream(const std::string& path) {
    return path == "-";
}

bool SaveToStandardOutput(const std::function<bool(ByteSink&, std::string*)>& write,
                          std::string* error) {
    std::fflush(stdout);
    FileSink sink(GetStdHandle(STD_OUTPUT_HANDLE));
    std::string why;
    bool ok = write(sink, &why);
    if (ok && !sink.Flush()) ok = false;
    if (!ok && why.empty()) why = "cannot write the file";
    if (!ok && sink.error_) why += ": " + SystemErrorText(sink.error_);
    return ok || Fail(error, why);
}

namespace {

// Wine's own path helpers, looked up at run time so that the editor still runs on Windows.
template <typename Fn> Fn WineHelper(const char* name) {
    return reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

// A character that a Unix file name may hold but a Windows path may not: Wine refuses such a
// path as an invalid name. (A backslash is a separator in a Windows path: see DosNameOf.)
bool IsUnixOnly(wchar_t c) {
    return c < 32 || c == L'"' || c == L'*' || c == L'?' || c == L'|' || c == L'<' || c == L'>';
}

// A Linux path whose names hold a backslash, in Windows form: each folder or file named with one
// is written as the short name Wine lists it under, where that has no backslash (Wine's short
// name keeps the first characters of the name, a backslash among them). A name without such a
// short name, or not found (a file still to be made), stays as it is and does not open.
std::wstring DosNameOf(const std::string& path, const std::wstring& root) {
    std::wstring out = root; // "Z:\"
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::wstring part = Widen(path.substr(start, end - start));
        std::wstring name = part;
        if (part.find(L'\\') != std::wstring::npos) {
            WIN32_FIND_DATAW data;
            HANDLE find = FindFirstFileW((out + L"*").c_str(), &data);
            if (find != INVALID_HANDLE_VALUE) {
                do {
                    if (part == data.cFileName && data.cAlternateFileName[0] &&
                        !std::wcschr(data.cAlternateFileName, L'\\')) {
                        name = data.cAlternateFileName;
                        break;
                    }
                } while (FindNextFileW(find, &data));
                FindClose(find);
            }
        }
        out += name;
        if (end < path.size()) out += L'\\';
        start = end + 1;
    }
    return out;
}

// A Linux path ("/home/u/in.wav") in Windows form, from Wine's own mapping
// (wine_get_dos_file_name). Anything else, and a name Wine cannot map, stays as it is: a Windows
// path keeps working, and a path starting with one '/' is otherwise taken from the root of the
// current drive. In a Linux path a backslash belongs to the name it stands in.
std::wstring SystemPath(const std::string& path) {
    if (path.size() < 2 || path[0] != '/' || path[1] == '/') return Widen(path);
    typedef WCHAR*(CDECL * DosName)(const char*);
    static const DosName dosName = WineHelper<DosName>("wine_get_dos_file_name");
    if (!dosName) return Widen(path);
    WCHAR* dos = dosName(path.find('\\') == std::string::npos ? path.c_str() : "/");
    if (!dos) return Widen(path);
    std::wstring out = dos;
    HeapFree(GetProcessHeap(), 0, dos);
    return path.find('\\') == std::string::npos ? out : DosNameOf(path, out);
}

// A full Windows path that holds characters only Unix names may hold ("Z:\music\a|b.wav"),
// written in Wine's Unix namespace ("\\?\unix\home\u\music\a|b.wav"), where the file system
// takes them as they are: the folder that still has a Windows name is turned into its Unix
// name, and the rest is added as written. Such a path is taken literally, so it must be full
// and without "." or "..", as GetFullPathNameW leaves it. Empty when Wine cannot map it.
std::wstring UnixNamespacePath(const std::wstring& full) {
    typedef char*(CDECL * UnixName)(const WCHAR*);
    static const UnixName unixName = WineHelper<UnixName>("wine_get_unix_file_name");
    size_t first = 0;
    while (first < full.size() && !IsUnixOnly(full[first]))
        ++first;
    const size_t slash = full.find_last_of(L'\\', first);
    if (!unixName || slash == std::wstring::npos) return L"";
    char* folder = unixName(full.substr(0, slash + 1).c_str());
    if (!folder) return L"";
    std::wstring out = L"\\\\?\\unix" + Widen(folder);
    HeapFree(GetProcessHeap(), 0, folder);
    for (wchar_t& c : out)
        if (c == L'/') c = L'\\';
    if (out.back() != L'\\') out += L'\\';
    return out + full.substr(slash + 1);
}

} // namespace

size_t LastNameStart(const std::string& path) {
    const size_t slash = path.find_last_of(!path.empty() && path[0] == '/' ? "/" : "\\/");
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string FullPath(const std::string& path) {
    const std::wstring w = SystemPath(path);
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n =
        GetFullPathNameW(w.c_str(), static_cast<DWORD>(std::size(buffer)), buffer, nullptr);
    if (n == 0 || n >= std::size(buffer)) return path;
    const std::wstring full(buffer, n);
    if (std::find_if(full.begin(), full.end(), IsUnixOnly) == full.end() ||
        full.rfind(L"\\\\?\\", 0) == 0)
        return Narrow(full);
    const std::wstring unix = UnixNamespacePath(full);
    return Narrow(unix.empty() ? full : unix);
}

namespace {

// A Windows folder ("Z:\\music\\", with its separator) in Wine's Unix namespace, or "" when it
// cannot be had; asked for once per folder (a batch saves many files into one). A folder in
// that namespace already stays as it is.
std::wstring LiteralFolder(const std::wstring& folder) {
    if (folder.rfind(L"\\\\?\\", 0) == 0) return folder;
    static std::map<std::wstring, std::wstring> known;
    auto it = known.find(folder);
    if (it == known.end()) {
        std::wstring unix = UnixNamespacePath(folder + L"x");
        if (!unix.empty()) unix.pop_back();
        it = known.emplace(folder, unix).first;
    }
    return it->second;
}

} // namespace

std::string LiteralPath(const std::string& path) {
    const std::wstring full = Widen(FullPath(path));
    const size_t slash = full.find_last_of(L'\\');
    const std::wstring folder =
        slash == std::wstring::npos ? L"" : LiteralFolder(full.substr(0, slash + 1));
    return folder.empty() ? "" : Narrow(folder + full.substr(slash + 1));
}

namespace {

// The temporary files of the saves in progress, for DeletePendingTemporaryFile, which may run on
// another thread at the end of the process: fixed slots, no allocation, a slot taken and freed
// with one interlocked word.
constexpr int kPendingSlots = 16;
struct PendingSlot {
    volatile LONG used;
    wchar_t path[MAX_PATH + 64];
};
PendingSlot g_pending[kPendingSlots];

PendingSlot* TakeSlot(const std::wstring& path) {
    if (path.size() >= MAX_PATH + 64) return nullptr;
    for (PendingSlot& slot : g_pending)
        if (InterlockedCompareExchange(&slot.used, 2, 0) == 0) {
            lstrcpynW(slot.path, path.c_str(), MAX_PATH + 64);
            InterlockedExchange(&slot.used, 1);
            return &slot;
        }
    return nullptr;
}

void FreeSlot(const std::wstring& path) {
    for (PendingSlot& slot : g_pending)
        if (slot.used == 1 && path == slot.path) {
            slot.path[0] = 0;
            InterlockedExchange(&slot.used, 0);
        }
}

std::wstring FolderOf(const std::wstring& full) {
    const size_t slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L".\\" : full.substr(0, slash + 1);
}

// A fresh file "zmr<owner>_<n>.tmp" in `folderIn`, created for writing. Shared for deleting
// only, so that the end of the process can remove it while it is still open. Named as written
// (LiteralPath): a new name in Windows form is matched without case against every name in its
// folder, which reads the whole folder.
HANDLE CreateTemporary(const std::wstring& folderIn, std::wstring* path, DWORD* code) {
    static LONG counter = 0;
    const std::wstring owner = Widen(ZkOwnerTag());
    std::wstring folder = LiteralFolder(folderIn);
    if (folder.empty()) folder = folderIn;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[80];
        swprintf(name, 80, L"zmr%ls_%lx.tmp", owner.c_str(),
                 static_cast<unsigned long>(InterlockedIncrement(&counter)));
        *path = folder + name;
        HANDLE file = CreateFileW(path->c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        *code = GetLastError();
        if (file != INVALID_HANDLE_VALUE || *code != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

// Makes `path` (a fresh temporary name) hold what `from` holds: a second name of the same file
// where the file system allows it, a copy otherwise.
bool LinkOrCopy(const std::wstring& from, const std::wstring& path) {
    DeleteFileW(path.c_str());
    return CreateHardLinkW(path.c_str(), from.c_str(), nullptr) ||
           CopyFileW(from.c_str(), path.c_str(), FALSE);
}

// Renames `from` over `to`. Another process putting its own file in place under the same name
// at the same moment holds the name open for an instant, which fails the rename with access
// denied or a sharing violation: that is waited out (up to a second), so runs writing one
// output each succeed and the last one's file stays.
bool PutInPlace(const std::wstring& from, const std::wstring& to) {
    // The fault plan's rename-fail=N fails the N-th rename of the process (a test of the way
    // back when one file of a set cannot be put in place).
    static LONG renames = 0;
    int32_t failAt = 0;
    if (ZkFault("rename-fail", &failAt) && InterlockedIncrement(&renames) == failAt) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
        const DWORD code = GetLastError();
        if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || attempt == 100)
            return false;
        Sleep(10);
        SetLastError(code);
    }
}

} // namespace

namespace {

// Runs `write` into the file from where it stands, ends the file where the writing stopped, and
// closes it. False with the reason.
bool WriteAndClose(HANDLE file, const std::function<bool(ByteSink&, std::string*)>& write,
                   std::string* why) {
    FileSink sink(file);
    bool ok = write(sink, why);
    if (ok && !sink.Truncate()) ok = false;
    if (!ok && why->empty()) *why = "cannot write the file";
    if (!ok && sink.error_) *why += ": " + SystemErrorText(sink.error_);
    CloseHandle(file);
    return ok;
}

} // namespace

void DeletePendingTemporaryFile() {
    for (PendingSlot& slot : g_pending)
        if (slot.used == 1 && slot.path[0]) DeleteFileW(slot.path);
}

PendingSaves::~PendingSaves() {
    for (const File& f : files_) {
        DeleteFileW(f.temp.c_str());
        FreeSlot(f.temp);
    }
}

bool PendingSaves::Write(const std::string& path,
                         const std::function<bool(ByteSink&, std::string*)>& write,
                         std::string* error) {
    const std::wstring full = Widen(FullPath(path));
    const std::wstring folder = FolderOf(full);
    std::wstring temp;
    DWORD code = 0;
    HANDLE file = folder.size() > MAX_PATH - 14 ? INVALID_HANDLE_VALUE
                                                : CreateTemporary(folder, &temp, &code);
    if (file == INVALID_HANDLE_VALUE)
        return Fail(error, "cannot create a temporary file beside " + path + ": " +
                               SystemErrorText(code ? code : ERROR_FILENAME_EXCED_RANGE));
    TakeSlot(temp);
    std::string why;
    const bool ok = WriteAndClose(file, write, &why);
    if (!ok) {
        DeleteFileW(temp.c_str());
        FreeSlot(temp);
        return Fail(error, why);
    }
    files_.push_back({temp, TargetOf(path), path});
    return true;
}

void PendingSaves::NameAsWritten(const std::string& path) {
    asWritten_.insert(FullPath(path));
}

std::wstring PendingSaves::TargetOf(const std::string& path) const {
    const std::string full = FullPath(path);
    const std::string literal = asWritten_.count(full) ? LiteralPath(path) : "";
    return Widen(literal.empty() ? full : literal);
}

bool PendingSaves::WriteAround(const std::string& file, const std::string& path,
                               const std::function<bool(ByteSink&, std::string*)>& write,
                               std::string* error) {
    const std::wstring temp = Widen(file);
    TakeSlot(temp);
    files_.push_back({temp, TargetOf(path), path});
    HANDLE handle = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Fail(error, "cannot open the working data: " + SystemErrorText(GetLastError()));
    std::string why;
    return WriteAndClose(handle, write, &why) || Fail(error, why);
}

bool PendingSaves::WriteCopy(const std::string& from, const std::string& path, std::string* error) {
    const std::wstring full = Widen(FullPath(path));
    std::wstring temp;
    DWORD code = 0;
    HANDLE file = CreateTemporary(FolderOf(full), &temp, &code);
    if (file == INVALID_HANDLE_VALUE)
        return Fail(error, "cannot keep the old file as " + path + ": " + SystemErrorText(code));
    CloseHandle(file);
    TakeSlot(temp);
    if (!LinkOrCopy(Widen(FullPath(from)), temp)) {
        code = GetLastError();
        DeleteFileW(temp.c_str());
        FreeSlot(temp);
        return Fail(error, "cannot keep the old file as " + path + ": " + SystemErrorText(code));
    }
    files_.push_back({temp, TargetOf(path), path});
    return true;
}

bool PendingSaves::Commit(std::string* error) {
    if (!BeginCommit()) return Fail(error, kStoppedText);
    // Each target that exists keeps its old contents under a second name (a hard link, else a
    // copy) until all are in place, so a failure halfway can put the earlier ones back. A
    // target is never missing: a rename replaces it in one step.
    struct Old {
        std::wstring target, keep; // keep empty: the target did not exist
    };
    std::vector<Old> olds;
    std::string why;
    bool ok = true;
    for (const File& f : files_) {
        Old old{f.target, L""};
        // Only a set of several files needs to know (the lookup of a new name reads its folder).
        if (files_.size() > 1 && GetFileAttributesW(f.target.c_str()) != INVALID_FILE_ATTRIBUTES) {
            DWORD code = 0;
            HANDLE h = CreateTemporary(FolderOf(f.target), &old.keep, &code);
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            TakeSlot(old.keep);
            if (h == INVALID_HANDLE_VALUE || !LinkOrCopy(f.target, old.keep)) {
                why = "cannot keep the old " + f.shown +
                      " until the save is complete: " + SystemErrorText(GetLastError());
                DeleteFileW(old.keep.c_str());
                FreeSlot(old.keep);
                ok = false;
                break;
            }
        }
        if (!PutInPlace(f.temp, f.target)) {
            why = "cannot replace " + f.shown + ": " + SystemErrorText(GetLastError());
            if (!old.keep.empty()) {
                DeleteFileW(old.keep.c_str());
                FreeSlot(old.keep);
            }
            ok = false;
            break;
        }
        olds.push_back(old);
    }
    for (auto it = olds.rbegin(); it != olds.rend(); ++it) {
        if (!ok) {
            if (it->keep.empty())
                DeleteFileW(it->target.c_str());
            else
                PutInPlace(it->keep, it->target);
        }
        if (!it->keep.empty()) {
            // The old file's own attributes came with its second name: a read-only one would
            // refuse to go.
            SetFileAttributesW(it->keep.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(it->keep.c_str());
            FreeSlot(it->keep);
        }
    }
    for (const File& f : files_) {
        if (!ok) DeleteFileW(f.temp.c_str());
        FreeSlot(f.temp);
    }
    files_.clear();
    EndCommit(ok);
    return ok || Fail(error, why);
}

bool SaveAtomically(const std::string& path,
                    const std::function<bool(ByteSink&, std::string*)>& write, std::string* error) {
    PendingSaves saves;
    return saves.Write(path, write, error) && saves.Commit(error);
}

} // namespace zm
