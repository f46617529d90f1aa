// Helpers shared by the echo and pre-delay ways: gains, channels, work blocks, the work file and
// direct access to the host's data file.
#include "delay_work.h"

#include <cstring>
#include <string>

#include "undo_progress.h"
#include "zelkrn32.h"

// Supplies the gains, channel choice, memory blocks and file transfers on which the echo and
// pre-delay processing is built. The path in this buffer is shared state: WorkFile::Create fills
// it, and Path and Delete use it, so only one work file can be in use at a time. The transfer
// functions merely return false on failure; the caller then picks ReportReadError or
// ReportWriteError, which shows the message and supplies the result code.
char g_delayWorkPath[260];

namespace {

constexpr char kWorkFileName[] = "ZELMAWRK.TMP";
constexpr int kExclamation = 0x30;

// The directory of the data file with its closing separator, however long it is (for the
// message when the work file's path does not fit its buffer).
std::string DataDirectory(const SoundFile* sf) {
    // The length is bounded by the array, so a path that fills it without a closing zero is not
    // read beyond its end.
    const size_t length = strnlen(sf->dataPath, sizeof sf->dataPath);
    const std::string path(sf->dataPath, length);
    // "C:\A\B.WAV" gives "C:\A\" and "C:B.WAV" gives "C:"; a bare file name gives an empty string.
    const size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

} // namespace

// Returns only the locked address; FreeLockedBlock finds the handle again from it. On failure the
// user has already been told and the result is null.
void* AllocLockedBlock(UINT flags, DWORD bytes) {
    HGLOBAL handle = GlobalAlloc(flags, bytes);
    void* block = handle != nullptr ? GlobalLock(handle) : nullptr;
    if (block == nullptr) {
        if (handle != nullptr) GlobalFree(handle);
        ShowLowMemory(0, 0);
    }
    return block;
}

void FreeLockedBlock(void* block) {
    // Null is accepted so that Blocks can release slots that were never filled.
    if (block == nullptr) return;
    HGLOBAL handle = GlobalHandle(block);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

namespace delay {

int32_t LevelGain(int32_t level) {
    return ZmGetPercentFromdB(level, 3, 1, kDelayLevelMin);
}

ChannelSet SelectedChannels(const SoundFile* sf) {
    // Mono is settled first: with channelSelect 1 the set would otherwise name channel 1, which a
    // mono file does not have.
    if (sf->channels == 1) return {0, 1};
    switch (sf->channelSelect) {
    case 0:
        return {0, 1};
    case 1:
        return {1, 1};
    default:
        return {0, 2};
    }
}

bool WorkFile::Create(const SoundFile* sf) {
    // The data file path comes from the host: the work file's path must fit its buffer.
    const int written =
        ZmGetPathNameFromFilePath(sf->dataPath, g_delayWorkPath, sizeof g_delayWorkPath);
    const size_t used = written >= 0 ? strnlen(g_delayWorkPath, sizeof g_delayWorkPath) : 0;
    // The size of the name includes its closing zero, 13 bytes, so the directory may take up to
    // 247 of the 260 bytes.
    if (written < 0 || used + sizeof kWorkFileName > sizeof g_delayWorkPath) {
        // The message needs the full path, which may not fit the buffer, so it is built
        // separately.
        const std::string full = DataDirectory(sf) + kWorkFileName;
        g_delayWorkPath[0] = '\0';
        ZmMsgBox(nullptr, kExclamation,
                 "An error occurred trying to create the temporary file %s which is required to "
                 "process the selected data.",
                 full.c_str());
        return false;
    }
    std::memcpy(g_delayWorkPath + used, kWorkFileName, sizeof kWorkFileName);
    const HFILE file = _lcreat(g_delayWorkPath, 0);
    if (file == HFILE_ERROR) {
        ZmMsgBox(nullptr, kExclamation,
                 "An error occurred trying to create the temporary file %s which is required to "
                 "process the selected data.",
                 g_delayWorkPath);
        return false;
    }
    // Closed at once because the transfers open the file by its path.
    _lclose(file);
    // Set only after a successful creation, so a failed Create never leads to a deletion.
    created_ = true;
    return true;
}

void WorkFile::Delete() {
    // Makes a repeated call harmless, as the destructor calls this too.
    if (!created_) return;
    DeleteFileA(g_delayWorkPath);
    created_ = false;
}

// A failed open is not reported here; Ok() is then false and each transfer fails.
LFile::LFile(const char* path) : file_(_lopen(path, OF_READWRITE)) {}

LFile::~LFile() {
    if (file_ != HFILE_ERROR) _lclose(file_);
}

// Positions count from the start of the file, so calls need no particular order. A short read is a
// failure, though the buffer may already be partly overwritten.
bool LFile::ReadAt(LONG position, void* buffer, int32_t bytes) {
    if (!Ok() || _llseek(file_, position, FILE_BEGIN) != position) return false;
    return _lread(file_, buffer, static_cast<UINT>(bytes)) == static_cast<UINT>(bytes);
}

// A short write, as on a full disk, returns false although some bytes may have reached the file.
bool LFile::WriteAt(LONG position, const void* buffer, int32_t bytes) {
    if (!Ok() || _llseek(file_, position, FILE_BEGIN) != position) return false;
    return _lwrite(file_, static_cast<LPCCH>(buffer), static_cast<UINT>(bytes)) ==
           static_cast<UINT>(bytes);
}

bool ReadFileAt(const char* path, LONG position, void* buffer, int32_t bytes) {
    LFile file(path);
    return file.ReadAt(position, buffer, bytes);
}

bool WriteFileAt(const char* path, LONG position, const void* buffer, int32_t bytes) {
    LFile file(path);
    return file.WriteAt(position, buffer, bytes);
}

// Wraps at most once, so `at` must lie inside the ring and `bytes` must not exceed ringBytes. In a
// ring of 1000 bytes, 300 bytes from 900 are read as 100 at 900 and 200 at 0.
bool ReadRing(const char* path, int32_t at, void* buffer, int32_t bytes, int32_t ringBytes) {
    LFile file(path);
    auto* out = static_cast<uint8_t*>(buffer);
    if (at + bytes <= ringBytes) return file.ReadAt(at, out, bytes);
    const int32_t first = ringBytes - at;
    return file.ReadAt(at, out, first) && file.ReadAt(0, out + first, bytes - first);
}

// Splits exactly as ReadRing does, so a chunk written back with the same offset and length lands
// where it was read.
bool WriteRing(const char* path, int32_t at, const void* buffer, int32_t bytes, int32_t ringBytes) {
    LFile file(path);
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (at + bytes <= ringBytes) return file.WriteAt(at, in, bytes);
    const int32_t first = ringBytes - at;
    return file.WriteAt(at, in, first) && file.WriteAt(0, in + first, bytes - first);
}

// Returns the failure code so that a caller can report and leave in one statement.
int32_t ReportReadError(const char* path) {
    ZmMsgBox(nullptr, kExclamation,
             "An error occurred trying to read the file %s. Delay/Echo has stopped; the part "
             "already processed keeps its new sound.",
             path);
    return kResultFailed;
}

int32_t ReportWriteError(const char* path) {
    ZmMsgBox(nullptr, kExclamation,
             "An error occurred trying to write the file %s. Delay/Echo has stopped; the part "
             "already processed keeps its new sound.",
             path);
    return kResultFailed;
}

int32_t WholeFrames(int64_t limit, int32_t frameBytes) {
    // With frames of 4 bytes a limit of 10 gives 8; a limit of 3 rounds to 0 and becomes 4, which
    // keeps the chunk loops advancing.
    const int64_t rounded = limit / frameBytes * frameBytes;
    return static_cast<int32_t>(rounded > 0 ? rounded : frameBytes);
}

void RaiseInsertFlag(const SoundFile* sf) {
    if ((sf->fileFlags & (kFileFlagNoUndo | kFileFlagNoFixLists)) == 0) {
        g_progress->flags |= kProgressInserting;
    }
}

void LowerInsertFlag() {
    // Clears this one bit and keeps the others; it does no harm when the flag was not raised.
    g_progress->flags &= ~kProgressInserting;
}

} // namespace delay
