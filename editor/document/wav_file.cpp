// The Win32 file layer of the WAV code.
#include "document/wav_file.h"

#include <cctype>
#include <cstdio>
#include <iterator>

#include "document/bytes.h"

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
    file_ = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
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
    if (GetFileType(in) == FILE_TYPE_CHAR)
        return Fail(error, "standard input is a terminal, not a WAV stream");
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = GetTempPathW(static_cast<DWORD>(std::size(folder)), folder);
    if (n == 0 || n >= std::size(folder)) return Fail(error, "cannot find the temporary folder");
    // Named after this process, like the kernel's own files, so that what is left after a
    // kill can be told from another run's.
    const std::wstring spool = std::wstring(folder, n) + L"zelmar" +
                               std::to_wstring(GetCurrentProcessId()) + L"_stdin.tmp";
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

std::string FullPath(const std::string& path) {
    const std::wstring w = Widen(path);
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n =
        GetFullPathNameW(w.c_str(), static_cast<DWORD>(std::size(buffer)), buffer, nullptr);
    if (n == 0 || n >= std::size(buffer)) return path;
    return Narrow(std::wstring(buffer, n));
}

namespace {
// The temporary file of the save in progress ("" when none), for DeletePendingTemporaryFile.
wchar_t g_pendingTemp[MAX_PATH + 16];
} // namespace

void DeletePendingTemporaryFile() {
    if (g_pendingTemp[0]) DeleteFileW(g_pendingTemp);
    g_pendingTemp[0] = 0;
}

bool SaveAtomically(const std::string& path,
                    const std::function<bool(ByteSink&, std::string*)>& write, std::string* error) {
    const std::wstring full = Widen(FullPath(path));
    const size_t slash = full.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : full.substr(0, slash + 1);
    wchar_t temp[MAX_PATH + 16];
    if (folder.size() > MAX_PATH - 14 || !GetTempFileNameW(folder.c_str(), L"zmr", 0, temp))
        return Fail(error, "cannot create a temporary file in " + Narrow(folder) + ": " +
                               SystemErrorText(GetLastError()));
    lstrcpynW(g_pendingTemp, temp, static_cast<int>(std::size(g_pendingTemp)));
    HANDLE file =
        CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        DeleteFileW(temp);
        return Fail(error, "cannot write a temporary file in " + Narrow(folder) + ": " +
                               SystemErrorText(code));
    }
    FileSink sink(file);
    std::string why;
    bool ok = write(sink, &why);
    if (ok && !sink.Flush()) ok = false;
    if (!ok && why.empty()) why = "cannot write the file";
    if (!ok && sink.error_) why += ": " + SystemErrorText(sink.error_);
    CloseHandle(file);
    if (ok && !MoveFileExW(temp, full.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        why = "cannot replace the file: " + SystemErrorText(GetLastError());
        ok = false;
    }
    if (!ok) DeleteFileW(temp);
    g_pendingTemp[0] = 0;
    return ok || Fail(error, why);
}

} // namespace zm
