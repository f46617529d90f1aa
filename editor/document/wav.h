// WAV files for the editor: reading the chunk layout, streaming the samples in pieces, writing a
// file back with every chunk the editor did not understand kept in its place.
//
// What is read: PCM and floating point (format tags 1 and 3, or the extensible tag with an
// extension of at least 22 bytes, 1 to all bits valid and the PCM or float sub-format), in RIFF
// or RF64 files, at a rate from 1 Hz up to where the byte rate still fits 32 bits. The editor
// works on 8-bit unsigned and 16-bit signed samples (any width up to 16 in a 16-bit container),
// mono or stereo; 24- and 32-bit integers and floats are described (WideFormat::Describe), or
// converted to 16 bits as they are read when the user asked for it. 8-bit samples are widened to
// 16-bit on load (u8 - 128) << 8 and narrowed on save by rounding to the nearest 8-bit step:
// (s + 128) >> 8, clamped to 127, plus 128. Data whose low byte is zero (after Convert to 8-Bit)
// therefore comes back exactly.
//
// Mended with a warning rather than refused, so that the user can open the sound: a data chunk
// without a size (written to a pipe, or given the size a writer to a pipe puts for an unknown
// length) or running past the end of the file is read to the last whole frame there is; a chunk
// header cut by the end of the file is left out; zero bytes where a chunk should start are
// skipped up to the next chunk within 1 MiB, or end the chunk list; a loop ending at the frame
// count ends at the last frame; a loop or cue point outside the data, or a loop that runs
// backwards, is left out.
//
// Chunks: 'fmt ' and 'data' are rewritten from the document; 'smpl' (sampler loops) and 'cue '
// (cue points) are read into the document and written from it; every other chunk is copied from
// the input file as it stands, in its original order. A chunk that is written back unchanged is
// byte-for-byte the one that was read.
//
// Plain C++ over a byte source and sink: no file calls here (wav_file.h has them), so the same
// code builds for the editor and natively for the fuzz target.
//
// Nothing here holds the samples: they pass through in pieces of kPieceFrames frames, so memory
// does not grow with the length of the sound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kept_buffer.h"

namespace zm {

constexpr int32_t kPieceFrames = 1 << 18; // 1 MB of 16-bit stereo: few file calls per sound

// A buffer that moves pieces, kept by the calling thread for its next use (kept_buffer.h).
template <typename T> using PieceBuffer = zk::KeptBuffer<T>;

// The host's record keeps byte offsets of the 16-bit data in signed 32-bit fields; the working
// data file adds a small header in front. Sounds whose 16-bit data would need more are refused.
constexpr int64_t kMaxWorkingBytes = 0x7FFF0000;
// More chunks than any WAV file holds are refused: the chunk list is kept in memory.
constexpr size_t kMaxChunks = 1 << 22;
// The record keeps the sample rate in a signed 32-bit field, and the format's byte rate (the
// rate times the bytes of a frame) is a 32-bit field: a rate is taken from 1 Hz up to the
// lower of the two limits.
constexpr int64_t kMaxSampleRate = 0x7FFFFFFF;
constexpr int64_t MaxSampleRate(int channels, int bitsPerSample) {
    const int64_t byteLimit = 0xFFFFFFFFll / (channels * bitsPerSample / 8);
    return byteLimit < kMaxSampleRate ? byteLimit : kMaxSampleRate;
}

// Random access to the bytes of a file (or of memory, in tests).
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly `size` bytes at `offset`; false on a short read or an error.
    virtual bool Read(uint64_t offset, void* buffer, uint32_t size) = 0;
};

// Sequential output.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual bool Write(const void* data, uint32_t size) = 0;
    // Moves on by `size` bytes that are in place already; a sink that cannot says false.
    virtual bool Skip(uint64_t size) {
        (void)size;
        return false;
    }
};

// One cue point: its id and its frame (the same fields as the kernel's cue points).
struct WavCue {
    uint32_t id;
    int32_t position;
};

// The document's format: 8- or 16-bit samples (a wider file is converted to 16 bits).
struct WavFormat {
    int32_t samplesPerSec = 0;
    int32_t channels = 0;
    int32_t bitsPerSample = 0;
};

// How the file holds its samples, whatever the editor makes of them.
enum class SampleCoding { Integer, Float };
struct WavStorage {
    SampleCoding coding = SampleCoding::Integer;
    int32_t containerBits = 0; // bits a sample takes in the file: 8, 16, 24, 32 or 64
    int32_t validBits = 0;     // bits of those that hold the sound
    int32_t frameBytes = 0;    // the block alignment: channels times the container's bytes
    uint16_t tag = 0;          // the format tag as written (0xFFFE: extensible)
    bool rf64 = false;         // an RF64 file: the sizes over 4 GB are in its 'ds64' chunk
};

// What the reader does with a file whose samples the editor does not work on as they are
// (integer samples wider than 16 bits, floating point).
enum class WideFormat {
    Refuse,   // refused, with the ways to open it (the layout's needsChoice says so)
    Describe, // read for its description only: no samples are read
    Dither,   // converted to 16 bits as read, with triangular dither
    Round,    // converted to 16 bits as read, rounded to the nearest step
};

// Dropped: read but never saved (an RF64 file's 'ds64', whose sizes a plain RIFF output does
// not need; a sampler or cue chunk too short to hold anything).
enum class ChunkKind { Format, Data, Sampler, Cue, Dropped, Other };

struct WavChunk {
    char id[4];
    ChunkKind kind;
    uint64_t offset; // of the chunk's body in the file
    uint64_t size;   // of the body, without the pad byte (over 4 GB only in an RF64 file)
};

struct WavLayout {
    WavFormat format;   // what the document takes
    WavStorage storage; // what the file holds
    WideFormat wide = WideFormat::Refuse;
    bool needsChoice = false; // refused only because the user did not say how to convert it
    bool keepFormat = false;  // saved in its own format (--keep-format): see WavSaveData
    int64_t fileFrames = 0;   // the frames of the file (frames: the same, where it is read)
    std::string tooLong;      // described only: why the editor cannot hold it ("" when it can)
    int32_t frames = 0;
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0;
    std::vector<WavChunk> chunks;    // every chunk in file order, 'fmt ' and 'data' included
    std::vector<uint8_t> formatBody; // the 'fmt ' body as read
    std::vector<uint8_t> sampler;    // the 'smpl' body, empty when there is none
    std::vector<uint8_t> cueBody;    // the 'cue ' body as read, empty when there is none
    std::vector<WavCue> cues;        // cue ids and frames (the sample offsets of the cue records)
    // What the reader took on trust or mended, one line each: data read to the end of the file,
    // loops and cue points outside the data changed or left out. The sampler and cue bodies
    // above are the mended ones, so a save writes a valid file.
    std::vector<std::string> warnings;
};

// Reads and checks the layout. On failure returns false with one line in `error` saying what is
// wrong (no file name in it; the caller adds it).
bool ScanWav(ByteSource& source, WavLayout* layout, std::string* error,
             WideFormat wide = WideFormat::Refuse);

// Whether the editor works on the file's samples as they are (8- or 16-bit integers, up to two
// channels); otherwise the reason in words ("24-bit PCM", "32-bit floating point").
bool TakenAsItIs(const WavStorage& storage, std::string* why = nullptr);

// The file's sample format in words: "24-bit PCM", "16-bit PCM (12 bits valid)", "64-bit
// floating point", with ", extensible" and ", RF64" where they apply.
std::string DescribeStorage(const WavStorage& storage);

// Streams the samples as interleaved 16-bit frames, at most kPieceFrames at a time.
using FrameSink = std::function<bool(const int16_t* frames, int32_t count)>;
bool ReadWavFrames(ByteSource& source, const WavLayout& layout, const FrameSink& sink,
                   std::string* error);

// Fills `out` with `count` interleaved 16-bit frames starting at `first`.
using FrameSource = std::function<bool(int32_t first, int32_t count, int16_t* out)>;

// The frames [first, first + count) of the data chunk as interleaved 16-bit frames (8-bit
// samples widened). False outside the data or on a read error.
bool ReadWavFrameRange(ByteSource& source, const WavLayout& layout, int32_t first, int32_t count,
                       int16_t* out);

// Of a floating-point file converted to 16 bits: how many samples lie at or beyond full scale
// (clipped to it). 0 for integers.
int64_t CountClipped(ByteSource& source, const WavLayout& layout);

// How a file the editor does not work on as it is can be opened: the end of its refusal.
extern const char* const kWideChoices;

struct WavSaveData {
    WavFormat format;
    int32_t frames = 0;
    FrameSource readFrames;
    std::vector<uint8_t> sampler; // empty: no 'smpl' chunk
    std::vector<WavCue> cues;     // empty: no 'cue ' chunk
    // The file the document came from, for the order of chunks and the chunks kept as they are;
    // both null for a new file.
    const WavLayout* original = nullptr;
    ByteSource* originalFile = nullptr;
    // The output in the original's wider format (--keep-format; the original read rounded to
    // 16 bits): a frame whose 16-bit samples are those of the original's frame at the same
    // index keeps the original's bytes, any other is written from its 16-bit samples in the
    // wider format and counted here.
    bool keepFormat = false;
    int64_t* framesWritten16 = nullptr;
    // The 16-bit samples are in the file being written already, from this byte on (the
    // document's data file made to become the output): the chunks around them are written and
    // the samples stepped over (ByteSink::Skip). readFrames is not called then. -1: none.
    int64_t samplesInPlace = -1;
};

bool WriteWav(ByteSink& sink, const WavSaveData& data, std::string* error);
// The byte at which WriteWav puts the first sample of `data`, when it writes 16-bit samples as
// they are (neither 8 bits nor a wider format kept); -1 otherwise or for a format it refuses.
int64_t WavSamplesOffset(const WavSaveData& data);

// A chunk id as text: each byte that is not a printable ASCII character shown as '?'.
std::string Printable(const char* id);

// Whether a file name ends in .wav or .wave, in any case: the only names an output may take.
bool HasWavExtension(const std::string& name);

// The 8-bit conversions of the file format.
inline int16_t Widen8(uint8_t u) {
    return static_cast<int16_t>((u - 128) * 256);
}
inline uint8_t Narrow8(int16_t s) {
    int v = (s + 128) >> 8;
    if (v > 127) v = 127;
    return static_cast<uint8_t>(v + 128);
}

// The same for a run of samples, several at a time where the processor allows: exactly
// Widen8 and Narrow8 of each sample. WidenSamples may widen in place from the upper half of its
// output (`in` == the bytes of `out` from byte `count` on): each piece is read before it is
// written, and a piece written never reaches bytes still to be read.
void WidenSamples(const uint8_t* in, int32_t count, int16_t* out);
void NarrowSamples(const int16_t* in, int32_t count, uint8_t* out);

// Bytes in memory (the fuzz target, the tests).
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool Read(uint64_t offset, void* buffer, uint32_t size) override;

  private:
    std::vector<uint8_t> bytes_;
};

class MemorySink : public ByteSink {
  public:
    bool Write(const void* data, uint32_t size) override;
    std::vector<uint8_t> bytes;
};

} // namespace zm
