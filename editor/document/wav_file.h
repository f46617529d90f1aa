// The files under the WAV code: a file as a byte source, saving through a temporary file that
// replaces the target only on success, and the Windows text and path helpers they need.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "document/wav.h"

namespace zm {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

class FileSource : public ByteSource {
  public:
    ~FileSource() override;
    // Opens for reading only (shared with other readers). False with the reason in `error`.
    bool Open(const std::string& path, std::string* error);
    // Reads standard input to its end into a temporary file in the temporary folder and opens
    // that: a pipe cannot be read at random. The file is made to be deleted when it is closed,
    // by the system as well when the process ends any other way. Refuses a terminal.
    bool OpenStandardInput(std::string* error);
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, uint32_t size) override;

  private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    uint64_t size_ = 0;
};

// "-", the name that stands for standard input (as the input) or standard output (as -o).
bool IsStandardStream(const std::string& path);

// Writes the file to standard output, in binary (nothing else may have been written there).
bool SaveToStandardOutput(const std::function<bool(ByteSink&, std::string*)>& write,
                          std::string* error);

// Writes `path` through a temporary file in the same folder that replaces `path` only when
// `write` succeeded; on any failure the temporary file is removed and `path` is untouched.
bool SaveAtomically(const std::string& path,
                    const std::function<bool(ByteSink&, std::string*)>& write, std::string* error);

// Deletes the temporary file of a save in progress, if there is one (the crash guard calls it).
void DeletePendingTemporaryFile();

// The full path of a file, for comparing two names of the same file.
std::string FullPath(const std::string& path);

// Text of the last Windows error.
std::string SystemErrorText(DWORD code);

} // namespace zm
