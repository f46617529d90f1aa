// Documents of the stand-in kernel made from WAV files or the demo sound, saved back to WAV,
// compared and measured. Everything streams in pieces through ZkAppendFrames / ZkReadFrames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/wav_file.h"
#include "sound_file.h"

namespace zm {

// A document and where it came from. Closes the document when it goes.
struct LoadedSound {
    SoundFile* sf = nullptr;
    std::unique_ptr<ByteSource> file; // the input (or its chunks), for the chunks copied on save
    WavLayout layout;                 // of the input; empty for the demo sound
    bool fromFile = false;
    // The output whose folder holds the document's data file, placed to become that file
    // (LoadOnDemand with PlaceBesideOutput); empty otherwise.
    std::string dataFor;
    // What the reader mended or took on trust, one line each with the input's name in front.
    // Nothing here prints: the faces show them (the command line as "zelmar: warning: ...").
    std::vector<std::string> warnings;

    LoadedSound() = default;
    LoadedSound(const LoadedSound&) = delete;
    LoadedSound& operator=(const LoadedSound&) = delete;
    ~LoadedSound();
};

// A document closed when the holder goes (clones, previews).
struct DocumentHolder {
    SoundFile* sf = nullptr;
    explicit DocumentHolder(SoundFile* s = nullptr) : sf(s) {}
    DocumentHolder(const DocumentHolder&) = delete;
    DocumentHolder& operator=(const DocumentHolder&) = delete;
    DocumentHolder(DocumentHolder&& other) noexcept : sf(other.sf) { other.sf = nullptr; }
    DocumentHolder& operator=(DocumentHolder&& other) noexcept {
        std::swap(sf, other.sf);
        return *this;
    }
    ~DocumentHolder();
};

// Checks the input file's layout only (nothing is loaded). False with the reason. "-" reads
// standard input (kept in a temporary file that goes with the sound).
// `wide` says what a file that is not 8- or 16-bit becomes (document/wav.h); converted from
// floating point, the samples clipped to full scale are counted in a warning.
bool ScanInput(const std::string& path, LoadedSound* sound, std::string* error,
               WideFormat wide = WideFormat::Refuse);
// Sees every frame of a sound as it loads, in order from frame 0 (the window builds its peaks
// on the way instead of reading the file twice).
using FrameObserver = std::function<void(const int16_t* frames, int32_t count)>;

// The editor's cache window when none is asked for: 256 KB rather than the kernel's 32 KB, so
// commands that stream the data file in window-sized chunks (Delay/Echo opens and closes its
// files for every chunk) make eight times fewer calls, and delays up to 1.4 s of stereo stay in
// memory; the memory used still does not grow with the sound.
constexpr uint32_t kEditorBlockSize = 1u << 18;

// Makes the document: from the scanned input, or the demo sound when `sound` has no file, with
// a cache window of `blockSize` bytes (0: kEditorBlockSize). `observer` (may be empty) is
// handed each piece of frames once the document has taken it.
bool LoadDocument(LoadedSound* sound, uint32_t blockSize, std::string* error,
                  const FrameObserver& observer = {});

// Where a document keeps its working data file: by default in a folder of its own in the temp
// folder, the samples after the kernel's small header. A save that is to take the data file
// as its output (SaveDocument) has that folder made in the output's folder and the samples
// placed where the output's WAV puts them.
struct DataPlace {
    std::string folder;     // where the data file's own folder is made; empty: the temp folder
    int32_t dataOffset = 0; // bytes in front of the samples; 0: the kernel's header
    std::string output;     // the file the data file is to become
};

// Where the samples of the input's document go for a save to `output` that writes only the
// chunks around them (SaveDocument), or an empty place when that cannot be: the output is
// standard output, in a folder whose name is not plain ASCII or too long for the record's
// data path, or not saved in 16-bit samples as the input's would be.
DataPlace PlaceBesideOutput(const LoadedSound& sound, const std::string& output);

// Makes the document of the scanned input without copying its samples: the kernel reads them
// from the input when something needs them, and its data file takes only what is written (a
// command's changes; everything once a plug-in flushes the document). The input must stay
// open, unchanged, while the document lives (the command line's runs, which read it to the
// end). The demo sound is made as LoadDocument makes it.
bool LoadOnDemand(LoadedSound* sound, uint32_t blockSize, std::string* error,
                  const DataPlace& place = {});

// "" when the two documents are the same bit for bit (samples, length, channels, bits, rate,
// loops, cues), else what differs first.
std::string CompareDocuments(SoundFile* a, SoundFile* b);

// What a command changed, measured against a copy of the document from before the command
// (`before` null: the selection of `after` is taken as the changed range).
struct ChangeStats {
    bool shapeChanged = false; // length, channels or bits differ: the whole file counts
    int32_t firstFrame = -1;   // first and last frame whose samples differ; -1: none
    int32_t lastFrame = -1;
    int32_t changedFrames = 0;
    bool channelChanged[2] = {false, false};
    int32_t peak = 0;       // largest |sample| of the result (32768 for -32768)
    int64_t clipped = 0;    // samples at full scale within the changed range
    bool estimated = false; // no copy from before: the selection is taken as changed
    // Saved in the input's wider format (--keep-format): the frames written from their 16-bit
    // samples (the others kept their bytes); -1 otherwise.
    int64_t framesWritten16 = -1;
};
bool MeasureChange(SoundFile* before, SoundFile* after, ChangeStats* stats, std::string* error);

// Length, channels and bits of a sound.
struct SoundShape {
    int32_t frames = 0;
    int32_t channels = 0;
    int32_t bitsPerSample = 0;
    int32_t samplesPerSec = 0;
};

// The measurement of MeasureChange taken piece by piece from frames of `after` that are read
// anyway (the save's pass): Add takes the pieces in order from frame 0; Finish reads what was
// not handed over. The frames from before come from a copy of the document, or from wherever
// the document was loaded from (OriginalFrames); they must stay unchanged meanwhile.
class ChangeMeter {
  public:
    ChangeMeter(SoundFile* before, SoundFile* after); // before null: estimated from the selection
    ChangeMeter(const SoundShape& before, FrameSource beforeFrames, SoundFile* after);
    bool Add(int32_t first, int32_t count, const int16_t* frames, std::string* error);
    bool Finish(std::string* error);
    // Reads and measures what was not handed over below frame `end`.
    bool MeasureUpTo(int32_t end, std::string* error);
    const ChangeStats& stats() const { return stats_; }
    // Where the save counts the frames it wrote at 16-bit precision in a wider format.
    int64_t* FramesWritten16() { return &stats_.framesWritten16; }

  private:
    FrameSource beforeFrames_; // empty: estimated
    SoundFile* after_;
    ChangeStats stats_;
    bool compare_ = false;
    int32_t rangeFirst_ = 0, rangeLast_ = -1; // where clipped samples count
    int32_t next_ = 0;                        // the first frame not measured yet
    int64_t clippedFromFirst_ = 0;            // full-scale samples since the first change
    std::vector<int16_t> theirs_;             // a piece of the sound from before
};

// The frames of a loaded sound as they were loaded, read again from the input file (or made
// again for the demo sound): the summary compares with them instead of with a copy.
FrameSource OriginalFrames(LoadedSound* sound);

// Saves a document to `path` through a temporary file (to standard output for "-"); `original` (may
// be null) gives the chunk order and the chunks kept as they are. With a meter, the frames written
// are measured on the way (the meter is finished when the save succeeds).
// With `together`, the file is only written, and goes in place with the others of that set when
// the caller commits it (an output and its previews, all or none).
// The document of `original` saved to the output its data file was placed for (dataFor) makes
// one pass: the samples still in the input are copied into the data file, the WAV's other
// chunks are written around the samples, and the data file itself goes in place, so the sound
// is read and written once; the document's samples cannot be read after that (the data file
// is the save's, ZkReleaseDataFile). Where the output's layout no longer puts the samples where
// they lie (a command changed the bits, or a chunk before the samples changed its size), the
// file is written anew from the data.
bool SaveDocument(SoundFile* sf, const LoadedSound* original, const std::string& path,
                  std::string* error, ChangeMeter* meter = nullptr,
                  PendingSaves* together = nullptr);

// How a file name is shown in messages ("standard input" / "standard output" for "-").
std::string ShownInput(const std::string& path);
std::string ShownOutput(const std::string& path);

// Peak level in dBFS, "-inf" for silence.
std::string FormatDbfs(int32_t peak);

// The kernel's last error, never null.
std::string KernelError();

} // namespace zm
