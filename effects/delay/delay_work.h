// What the echo and pre-delay ways share: the sample arithmetic of the delay line, the selected
// channels, the work blocks and the work file, and direct access to the data file.
//
// Sample arithmetic: for a line value d and an input sample x, each term is a 64-bit product
// divided with truncation toward zero, and each sum is clamped to 16 bits:
//     out  = clamp(d * wet / 100000 + x * dry / 100000)
//     line = clamp(d * feedback / 10000 + x)
// so the k-th echo of a sound has the gain wet * (feedback / 10000)^(k - 1).
#pragma once

#include <windows.h>

#include <cstdint>

#include "delay.h"
#include "sound_file.h"

namespace delay {

inline int32_t Term(int32_t sample, int32_t gain, int32_t unit) {
    return static_cast<int32_t>(static_cast<int64_t>(sample) * gain / unit);
}
inline int16_t MixOut(int32_t d, int32_t x, int32_t wet, int32_t dry) {
    return static_cast<int16_t>(ClampSample(static_cast<int64_t>(Term(d, wet, kDelayUnityGain)) +
                                            Term(x, dry, kDelayUnityGain)));
}
inline int16_t LineValue(int32_t d, int32_t x, int32_t feedback) {
    return static_cast<int16_t>(
        ClampSample(static_cast<int64_t>(Term(d, feedback, kFeedbackUnity)) + x));
}

// The gain of a level in tenths of a decibel, kDelayUnityGain for 0 dB and 0 for -Inf.
int32_t LevelGain(int32_t level);

// The channels a run changes: [first, first + count). A mono file has channel 0 only, whatever
// channelSelect says; a stereo file the left (0), the right (1) or both (2).
struct ChannelSet {
    int32_t first;
    int32_t count;
    bool Has(int32_t channel) const { return channel >= first && channel < first + count; }
};
ChannelSet SelectedChannels(const SoundFile* sf);

// Applies `fn(sample&)` to the samples of the selected channels in a buffer of whole frames.
template <class Fn>
void ForSelected(int16_t* samples, int32_t bytes, int32_t channels, ChannelSet set, Fn fn) {
    const int32_t n = bytes / 2;
    for (int32_t k = 0; k < n; ++k) {
        if (set.Has(k % channels)) fn(samples[k], k);
    }
}

// Work blocks released on every way out.
class Blocks {
  public:
    Blocks() = default;
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    ~Blocks() {
        for (void*& p : blocks_) {
            FreeLockedBlock(p);
            p = nullptr;
        }
    }
    // Allocates block i; false after the low-memory notice.
    bool Alloc(int i, UINT flags, DWORD bytes) {
        blocks_[i] = AllocLockedBlock(flags, bytes);
        return blocks_[i] != nullptr;
    }
    int16_t* operator[](int i) const { return static_cast<int16_t*>(blocks_[i]); }

  private:
    void* blocks_[2] = {nullptr, nullptr};
};

// The work file "ZELMAWRK.TMP" in the data file's directory, path in g_delayWorkPath. Create()
// makes it (an existing one is emptied); the destructor deletes it once it was created.
class WorkFile {
  public:
    WorkFile() = default;
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    ~WorkFile() { Delete(); }
    // False after the creation-failure message naming the full path.
    bool Create(const SoundFile* sf);
    void Delete();
    const char* Path() const { return g_delayWorkPath; }

  private:
    bool created_ = false;
};

// An open file of the Windows 3 file API (_lopen with read and write access), closed when it
// goes; every transfer checks its length.
class LFile {
  public:
    explicit LFile(const char* path);
    LFile(const LFile&) = delete;
    LFile& operator=(const LFile&) = delete;
    ~LFile();
    bool Ok() const { return file_ != HFILE_ERROR; }
    bool ReadAt(LONG position, void* buffer, int32_t bytes);
    bool WriteAt(LONG position, const void* buffer, int32_t bytes);

  private:
    HFILE file_;
};

// One transfer through a fresh open (the file is opened and closed around it).
bool ReadFileAt(const char* path, LONG position, void* buffer, int32_t bytes);
bool WriteFileAt(const char* path, LONG position, const void* buffer, int32_t bytes);
// A ring transfer of `bytes` from ring offset `at` in a ring of `ringBytes` at the start of the
// file: split in two when it runs past the end of the ring.
bool ReadRing(const char* path, int32_t at, void* buffer, int32_t bytes, int32_t ringBytes);
bool WriteRing(const char* path, int32_t at, const void* buffer, int32_t bytes, int32_t ringBytes);

// Tells the user that reading or writing `path` failed and the run stopped; returns -1.
int32_t ReportReadError(const char* path);
int32_t ReportWriteError(const char* path);

// The chunk size of a file-based way: `limit` bytes rounded down to whole frames (at least
// one frame), so a chunk never splits a frame whatever the host's block size.
int32_t WholeFrames(int64_t limit, int32_t frameBytes);

// Raises / lowers the progress record's flag around an insertion of room (not when the file
// records no undo data or takes no list fix-up).
void RaiseInsertFlag(const SoundFile* sf);
void LowerInsertFlag();

} // namespace delay
