// The files under the WAV code: a file as a byte source, saving through a temporary file that
// replaces the target only on success, and the Windows text and path helpers they need.
#pragma once

#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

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

// Whether a standard handle is a terminal (a console), where no WAV is read or written.
bool IsConsole(HANDLE handle);

// "-", the name that stands for standard input (as the input) or standard output (as -o).
bool IsStandardStream(const std::string& path);

// Writes the file to standard output, in binary (nothing else may have been written there).
bool SaveToStandardOutput(const std::function<bool(ByteSink&, std::string*)>& write,
                          std::string* error);

// Files saved together, all or none: Write makes each file complete under a temporary name in
// its target's folder ("zmr<owner>_<n>.tmp", the owner being this process, see ZkOwnerTag), and
// Commit then puts every one in place, or, when any cannot be put in place, none: the targets
// replaced so far get their old contents back. Whatever was not committed is deleted when the
// set goes. An interrupt that arrives during Commit waits for it (document/stop.h).
class PendingSaves {
  public:
    PendingSaves() = default;
    PendingSaves(const PendingSaves&) = delete;
    PendingSaves& operator=(const PendingSaves&) = delete;
    ~PendingSaves();
    // False with the reason when `write` failed or the temporary file could not be written;
    // nothing of this file is left then.
    bool Write(const std::string& path, const std::function<bool(ByteSink&, std::string*)>& write,
               std::string* error);
    // Makes the existing temporary file `file` beside `path` (a document's data file made
    // there) complete: `write` starts at its first byte and may step over what is in place
    // (ByteSink::Skip); the file ends where it stops. The file belongs to the set from the
    // call on, on failure too (deleted when the set goes uncommitted), and nothing else may
    // hold it open (a file that is open cannot be replaced when a commit goes back). False
    // with the reason.
    bool WriteAround(const std::string& file, const std::string& path,
                     const std::function<bool(ByteSink&, std::string*)>& write, std::string* error);
    // Keeps the present contents of the existing file `from` as `path`, with the others (a
    // backup of a file that the set replaces). False with the reason.
    bool WriteCopy(const std::string& from, const std::string& path, std::string* error);
    // False with the reason when a stop was asked for or a target could not be replaced.
    bool Commit(std::string* error);
    // `path`'s folder is known to hold no other name that differs from it only in case (a
    // batch listed the folder): it is put in place under its name as written (LiteralPath),
    // which spares reading the folder to match it without case.
    void NameAsWritten(const std::string& path);

  private:
    std::wstring TargetOf(const std::string& path) const;
    std::set<std::string> asWritten_;
    struct File {
        std::wstring temp, target;
        std::string shown; // the target as the user wrote it, for messages
    };
    std::vector<File> files_;
};

// One file through PendingSaves: `path` is replaced only when `write` succeeded; on any failure
// the temporary file is removed and `path` is untouched.
bool SaveAtomically(const std::string& path,
                    const std::function<bool(ByteSink&, std::string*)>& write, std::string* error);

// Deletes the temporary files of saves in progress (the crash guard and the interrupt call it,
// from any thread, when the process ends before the saves could finish).
void DeletePendingTemporaryFile();

// The full path of a file, for comparing two names of the same file, and the name the system
// calls open it by: a Linux path in Windows form; one whose names hold characters a Windows
// path cannot (" * ? | < > or a control character) in Wine's Unix namespace (\\?\unix\...);
// a name with a backslash in a Linux path as the short name Wine lists it under.
std::string FullPath(const std::string& path);

// The full path of a file in Wine's Unix namespace ("\\?\unix\home\u\out.wav"), where every
// name is taken as written: making a new name there does not read its folder to match the name
// without case (Wine does that for a Windows path, at a cost in proportion to the folder). Its
// folder must exist. Empty when the system cannot map it (not under Wine).
std::string LiteralPath(const std::string& path);

// Where the last name in a path starts: after its last '/', or its last '\' unless it is a
// Linux path (one starting with '/'), where a backslash belongs to a name.
size_t LastNameStart(const std::string& path);

// Text of the last Windows error.
std::string SystemErrorText(DWORD code);

} // namespace zm
