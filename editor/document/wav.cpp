// WAV reading and writing (see wav.h for the rules).
#include "document/wav.h"

#include "document/bytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zm {
namespace {

// 16-bit samples go between the file and the document as they are.
static_assert(std::endian::native == std::endian::little);

bool IdIs(const char* id, const char* name) {
    return std::memcmp(id, name, 4) == 0;
}

constexpr uint64_t kMaxReadBody = 64 << 20;

} // namespace

const char* const kWideChoices =
    "open it with --bits 16 (converted to 16 bits as it is read; the output is 16-bit) or with "
    "--keep-format (the output keeps the format; frames no command changed keep their bytes)";

namespace {

// The data size a writer to a pipe gives when it cannot know the length (before rounding down
// to whole frames).
constexpr uint32_t kPipeDataSize = 0x7FFFF000;

// The sub-format GUIDs of extensible PCM and floating point: 0000000X-0000-0010-8000-00aa00389b71.
const uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool ParseFormat(const std::vector<uint8_t>& body, WavFormat* format, WavStorage* storage,
                 std::string* error) {
    if (body.size() < 16) return Fail(error, "the 'fmt ' chunk is too short");
    const uint8_t* p = body.data();
    const uint16_t written = Get16(p);
    uint16_t tag = written;
    const int channels = Get16(p + 2);
    const uint32_t rate = Get32(p + 4);
    const int blockAlign = Get16(p + 12);
    const int bits = Get16(p + 14);
    int validBits = bits;
    if (tag == 0xFFFE) {
        if (body.size() < 40) return Fail(error, "the extensible 'fmt ' chunk is too short");
        // The extension must be there and inside the chunk: a reader that trusted a smaller
        // or larger size would take the sub-format from the wrong bytes.
        const uint32_t extension = Get16(p + 16);
        if (extension < 22 || extension > body.size() - 18)
            return Fail(error, "invalid extensible format: an extension of " +
                                   std::to_string(extension) + " bytes in a 'fmt ' chunk of " +
                                   std::to_string(body.size()) + " (22 to " +
                                   std::to_string(body.size() - 18) + " wanted)");
        const uint16_t sub = Get16(p + 24);
        if (std::memcmp(p + 26, kSubFormatTail, 14) != 0 || (sub != 1 && sub != 3))
            return Fail(error, "unsupported format: extensible, neither PCM nor floating point");
        validBits = Get16(p + 18);
        if (validBits < 1 || validBits > bits)
            return Fail(error, "invalid extensible format: " + std::to_string(validBits) +
                                   " valid bits in " + std::to_string(bits) + "-bit samples");
        tag = sub;
    }
    if (tag != 1 && tag != 3) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "unsupported format: compressed (format tag 0x%04X; only PCM and floating "
                      "point are read)",
                      tag);
        return Fail(error, text);
    }
    const bool isFloat = tag == 3;
    // Plain PCM of a width that is not a whole number of bytes (12-bit) sits in the next
    // whole container, its samples in the high bits.
    const int container = written == 0xFFFE ? bits : (bits + 7) / 8 * 8;
    const bool known = isFloat ? (bits == 32 || bits == 64) && validBits == bits
                               : bits >= 1 && container <= 32 && container % 8 == 0;
    if (!known)
        return Fail(error, "unsupported format: " + std::to_string(bits) + "-bit " +
                               (isFloat ? "floating point" : "PCM") +
                               " (8- to 32-bit PCM and 32- or 64-bit floating point are read)");
    if (channels < 1) return Fail(error, "unsupported format: 0 channels");
    if (blockAlign != channels * container / 8)
        return Fail(error, "invalid block alignment " + std::to_string(blockAlign) + " for " +
                               std::to_string(channels) + " channel(s) of " + std::to_string(bits) +
                               " bits");
    // The byte rate is a 32-bit field of the format, and the record keeps the rate itself in a
    // signed 32-bit field.
    if (rate == 0 || rate > static_cast<uint32_t>(kMaxSampleRate) ||
        static_cast<uint64_t>(rate) * blockAlign > 0xFFFFFFFFull)
        return Fail(error, "invalid sample rate " + std::to_string(rate) + " Hz (1 to " +
                               std::to_string(
                                   std::min<int64_t>(0xFFFFFFFFll / blockAlign, kMaxSampleRate)) +
                               " for " + std::to_string(channels) + " channel(s) of " +
                               std::to_string(bits) + " bits)");
    storage->coding = isFloat ? SampleCoding::Float : SampleCoding::Integer;
    storage->containerBits = container;
    storage->validBits = validBits;
    storage->frameBytes = blockAlign;
    storage->tag = written;
    format->samplesPerSec = static_cast<int32_t>(rate);
    format->channels = channels;
    format->bitsPerSample = !isFloat && container <= 16 ? container : 16;
    return true;
}

std::string Range(uint32_t first, uint32_t last) {
    return "frames " + std::to_string(first) + " to " + std::to_string(last);
}

// Checks the sampler chunk and mends its loops against the length: a loop that ends at the
// frame count (the exclusive end some writers use) is made to end at the last frame; a loop
// that runs backwards or lies outside the data is taken out of the chunk. Each change is one
// warning.
bool MendSampler(std::vector<uint8_t>* body, int32_t frames, std::vector<std::string>* warnings,
                 std::string* error) {
    if (body->size() < 36) return Fail(error, "the 'smpl' chunk is too short");
    const uint32_t loops = Get32(body->data() + 28);
    if (loops > (body->size() - 36) / 24)
        return Fail(error,
                    "the 'smpl' chunk claims " + std::to_string(loops) + " loops but holds fewer");
    const uint32_t length = static_cast<uint32_t>(frames);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < loops; ++i) {
        uint8_t* loop = body->data() + 36 + 24 * kept;
        const uint32_t start = Get32(loop + 8);
        const uint32_t end = Get32(loop + 12);
        const std::string what = "loop " + std::to_string(i) + " (" + Range(start, end) + ")";
        const std::string data = " (" + std::to_string(frames) + " frames)";
        std::string dropped;
        if (start > end) {
            dropped = what + " starts after its end";
        } else if (end == length && start < length) {
            Put32(loop + 12, length - 1);
            warnings->push_back(what + " ends at the frame count" + data +
                                "; taken as ending at the last frame, " +
                                std::to_string(length - 1));
        } else if (end >= length) {
            dropped = what + " lies outside the data" + data;
        }
        if (dropped.empty()) {
            ++kept;
            continue;
        }
        warnings->push_back(dropped + "; left out");
        body->erase(body->begin() + 36 + 24 * kept, body->begin() + 36 + 24 * (kept + 1));
    }
    Put32(body->data() + 28, kept);
    return true;
}

// Reads the cue points; one that lies past the end of the data is taken out of the chunk, with
// a warning.
bool ParseCues(std::vector<uint8_t>* body, int32_t frames, std::vector<WavCue>* cues,
               std::vector<std::string>* warnings, std::string* error) {
    if (body->size() < 4) return Fail(error, "the 'cue ' chunk is too short");
    const uint32_t count = Get32(body->data());
    if (count > (body->size() - 4) / 24)
        return Fail(error, "the 'cue ' chunk claims " + std::to_string(count) +
                               " cue points but holds fewer");
    cues->clear();
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = 4 + 24 * cues->size();
        const uint8_t* rec = body->data() + at;
        const uint32_t id = Get32(rec);
        const uint32_t offset = Get32(rec + 20);
        if (offset > static_cast<uint32_t>(frames)) {
            warnings->push_back("cue point " + std::to_string(id) + " at frame " +
                                std::to_string(offset) + " lies outside the data (" +
                                std::to_string(frames) + " frames); left out");
            body->erase(body->begin() + at, body->begin() + at + 24);
            continue;
        }
        cues->push_back({id, static_cast<int32_t>(offset)});
    }
    Put32(body->data(), static_cast<uint32_t>(cues->size()));
    return true;
}

// The warning for a sampler or cue chunk too short for its header.
std::string TooShort(const WavChunk& chunk, int header, const char* what) {
    return "the '" + Printable(chunk.id) + "' chunk (" + std::to_string(chunk.size) +
           " bytes) is too short for its " + std::to_string(header) + "-byte header: " + what +
           " read from it, and it is not saved";
}

bool ReadBody(ByteSource& source, const WavChunk& chunk, std::vector<uint8_t>* body,
              std::string* error) {
    // Bodies that are read into memory: no format, sampler or cue chunk needs more.
    if (chunk.size > kMaxReadBody)
        return Fail(error, "the '" + Printable(chunk.id) + "' chunk (" +
                               std::to_string(chunk.size) + " bytes) is too large to read (" +
                               std::to_string(kMaxReadBody) + " at most)");
    body->resize(static_cast<size_t>(chunk.size));
    if (chunk.size && !source.Read(chunk.offset, body->data(), static_cast<uint32_t>(chunk.size)))
        return Fail(error, "cannot read the '" + Printable(chunk.id) + "' chunk");
    return true;
}

// Cue chunk for the document's cue points: the original records when the document has the same
// cue ids in the same order (with changed positions written into both position fields), new
// records otherwise.
std::vector<uint8_t> BuildCueBody(const std::vector<WavCue>& cues, const WavLayout* original) {
    std::vector<uint8_t> body(4 + 24 * cues.size(), 0);
    Put32(body.data(), static_cast<uint32_t>(cues.size()));
    bool same =
        original && original->cues.size() == cues.size() && original->cueBody.size() >= body.size();
    for (size_t i = 0; same && i < cues.size(); ++i)
        same = original->cues[i].id == cues[i].id;
    if (same) {
        body = original->cueBody; // with any bytes after the records
        for (size_t i = 0; i < cues.size(); ++i) {
            if (original->cues[i].position == cues[i].position) continue;
            uint8_t* rec = body.data() + 4 + 24 * i;
            Put32(rec + 4, static_cast<uint32_t>(cues[i].position));
            Put32(rec + 20, static_cast<uint32_t>(cues[i].position));
        }
        return body;
    }
    for (size_t i = 0; i < cues.size(); ++i) {
        uint8_t* rec = body.data() + 4 + 24 * i;
        Put32(rec, cues[i].id);
        Put32(rec + 4, static_cast<uint32_t>(cues[i].position));
        std::memcpy(rec + 8, "data", 4);
        Put32(rec + 20, static_cast<uint32_t>(cues[i].position));
    }
    return body;
}

// A 16-byte 'fmt ' body of format tag `tag` (1 PCM, 3 floating point) for the format's channels
// and rate in samples of `bits`.
std::vector<uint8_t> PlainFormatBody(uint32_t tag, const WavFormat& format, int bits) {
    std::vector<uint8_t> body(16, 0);
    const uint32_t blockAlign = static_cast<uint32_t>(format.channels * bits / 8);
    Put16(body.data(), tag);
    Put16(body.data() + 2, static_cast<uint32_t>(format.channels));
    Put32(body.data() + 4, static_cast<uint32_t>(format.samplesPerSec));
    Put32(body.data() + 8, static_cast<uint32_t>(format.samplesPerSec) * blockAlign);
    Put16(body.data() + 12, blockAlign);
    Put16(body.data() + 14, static_cast<uint32_t>(bits));
    return body;
}

std::vector<uint8_t> BuildFormatBody(const WavFormat& format, const WavLayout* original) {
    if (original && original->formatBody.size() >= 16 && Get16(original->formatBody.data()) == 1 &&
        original->storage.validBits == original->storage.containerBits &&
        original->storage.containerBits == format.bitsPerSample &&
        original->format.channels == format.channels &&
        original->format.bitsPerSample == format.bitsPerSample &&
        original->format.samplesPerSec == format.samplesPerSec)
        return original->formatBody; // plain PCM as it was: keep its bytes
    return PlainFormatBody(1, format, format.bitsPerSample);
}

bool WriteChunkHeader(ByteSink& sink, const char* id, uint32_t size) {
    uint8_t header[8];
    std::memcpy(header, id, 4);
    Put32(header + 4, size);
    return sink.Write(header, 8);
}

bool WritePad(ByteSink& sink, uint64_t size) {
    static const uint8_t zero = 0;
    return (size & 1) == 0 || sink.Write(&zero, 1);
}

bool WriteBodyChunk(ByteSink& sink, const char* id, const std::vector<uint8_t>& body) {
    return WriteChunkHeader(sink, id, static_cast<uint32_t>(body.size())) &&
           (body.empty() || sink.Write(body.data(), static_cast<uint32_t>(body.size()))) &&
           WritePad(sink, body.size());
}

// Chunk headers are read through a window of 64 KB of the file, so that a file of many small
// chunks costs one read per window rather than one per chunk.
class HeaderReader {
  public:
    HeaderReader(ByteSource& source, uint64_t end) : source_(source), end_(end) {}
    // The `size` bytes at `at` (at + size <= end, size <= kWindow); null on a read error.
    const uint8_t* At(uint64_t at, uint32_t size) {
        if (at < start_ || at + size > start_ + window_.size()) {
            window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindow, end_ - at)));
            start_ = at;
            if (!source_.Read(at, window_.data(), static_cast<uint32_t>(window_.size()))) {
                window_.clear();
                return nullptr;
            }
        }
        return window_.data() + (at - start_);
    }
    static constexpr uint32_t kWindow = 1 << 16;

  private:
    ByteSource& source_;
    uint64_t end_;
    uint64_t start_ = 0;
    std::vector<uint8_t> window_;
};

// How far zero bytes between chunks are looked through for the next chunk (writers pad to a
// sector or a cluster; a longer run is a zero tail, not padding).
constexpr uint64_t kZeroGapLimit = 1 << 20;

// The offset of the first byte that is not zero from `at` on, `end` when there is none before
// `end` or within kZeroGapLimit bytes; 0 on a read error.
uint64_t SkipZeros(HeaderReader& headers, uint64_t at, uint64_t end) {
    const uint64_t limit = std::min(end, at + kZeroGapLimit);
    while (at < limit) {
        const uint32_t n =
            static_cast<uint32_t>(std::min<uint64_t>(HeaderReader::kWindow, limit - at));
        const uint8_t* p = headers.At(at, n);
        if (!p) return 0;
        for (uint32_t i = 0; i < n; ++i)
            if (p[i] != 0) return at + i;
        at += n;
    }
    return end;
}

// Zero gaps skipped between chunks, said in one warning.
struct ZeroGaps {
    uint64_t bytes = 0, first = 0, count = 0;
    void Add(uint64_t at, uint64_t n) {
        if (count++ == 0) first = at;
        bytes += n;
    }
    std::string Text() const {
        return std::to_string(bytes) + " zero bytes where a chunk should start (from byte " +
               std::to_string(first) +
               (count > 1 ? ", in " + std::to_string(count) + " places" : std::string()) +
               ") are no chunk; skipped";
    }
};

} // namespace

std::string Printable(const char* id) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = static_cast<unsigned char>(id[i]);
        s += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    return s;
}

namespace {

// The sizes of an RF64 file's 'ds64' chunk: of the RIFF and the data, and of any other chunk
// whose 32-bit size field says "see ds64" (0xFFFFFFFF).
struct Sizes64 {
    uint64_t riff = 0, data = 0;
    std::vector<std::pair<std::array<char, 4>, uint64_t>> table;
    uint64_t Of(const char* id) const {
        for (const auto& [tid, size] : table)
            if (std::memcmp(tid.data(), id, 4) == 0) return size;
        return 0xFFFFFFFF;
    }
};

bool ParseSizes64(const std::vector<uint8_t>& body, Sizes64* sizes, std::string* error) {
    if (body.size() < 28) return Fail(error, "the 'ds64' chunk is too short");
    const uint8_t* p = body.data();
    sizes->riff = Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32;
    sizes->data = Get32(p + 8) | static_cast<uint64_t>(Get32(p + 12)) << 32;
    const uint32_t entries = Get32(p + 24);
    if (entries > (body.size() - 28) / 12)
        return Fail(error, "the 'ds64' chunk claims " + std::to_string(entries) +
                               " chunk sizes but holds fewer");
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* e = p + 28 + 12 * i;
        std::array<char, 4> id;
        std::memcpy(id.data(), e, 4);
        sizes->table.emplace_back(id, Get32(e + 4) | static_cast<uint64_t>(Get32(e + 8)) << 32);
    }
    return true;
}

} // namespace

bool TakenAsItIs(const WavStorage& storage, std::string* why) {
    if (storage.coding == SampleCoding::Integer && storage.containerBits <= 16) return true;
    if (why) *why = DescribeStorage(storage);
    return false;
}

std::string DescribeStorage(const WavStorage& s) {
    std::string text = std::to_string(s.containerBits) + "-bit " +
                       (s.coding == SampleCoding::Float ? "floating point" : "PCM");
    if (s.validBits != s.containerBits) text += " (" + std::to_string(s.validBits) + " bits valid)";
    if (s.tag == 0xFFFE) text += ", extensible";
    if (s.rf64) text += ", RF64";
    return text;
}

bool ScanWav(ByteSource& source, WavLayout* layout, std::string* error, WideFormat wide) {
    *layout = WavLayout{};
    layout->wide = wide;
    const uint64_t fileSize = source.Size();
    uint8_t header[12];
    if (fileSize < 12 || !source.Read(0, header, 12))
        return Fail(error,
                    fileSize == 0 ? "the file is empty" : "the file is too short for a WAV header");
    const char* magic = reinterpret_cast<char*>(header);
    const bool rf64 = IdIs(magic, "RF64") || IdIs(magic, "BW64");
    if (IdIs(magic, "RIFX") || IdIs(magic, "FFIR"))
        return Fail(error, "a big-endian (RIFX) WAV file: only little-endian RIFF files are read");
    if ((!IdIs(magic, "RIFF") && !rf64) || !IdIs(reinterpret_cast<char*>(header + 8), "WAVE"))
        return Fail(error, "not a RIFF WAVE file");
    layout->storage.rf64 = rf64;
    // A RIFF size that claims less than the file ends the chunk list early; one that claims
    // more is common in files written without fixing up the header, and the chunks themselves
    // are checked against the real end. A size too small for "WAVE" itself is the placeholder
    // of a writer that could not go back (a pipe): the chunks run to the end of the file. An
    // RF64 file has its sizes in the 'ds64' chunk, its first.
    const uint32_t riffSize = Get32(header + 4);
    bool riffUnknown = riffSize < 4 || riffSize == 0xFFFFFFFF;
    uint64_t riffEnd = riffUnknown ? fileSize : std::min<uint64_t>(fileSize, 8ull + riffSize);
    Sizes64 sizes;
    if (rf64) {
        uint8_t ch[8];
        if (fileSize < 20 || !source.Read(12, ch, 8) || !IdIs(reinterpret_cast<char*>(ch), "ds64"))
            return Fail(error, "an RF64 file without its 'ds64' chunk first");
        WavChunk chunk{};
        std::memcpy(chunk.id, ch, 4);
        chunk.kind = ChunkKind::Dropped;
        chunk.offset = 20;
        chunk.size = Get32(ch + 4);
        if (chunk.size > fileSize - chunk.offset)
            return Fail(error, "the 'ds64' chunk (" + std::to_string(chunk.size) +
                                   " bytes) runs past the end of the file");
        std::vector<uint8_t> body;
        if (!ReadBody(source, chunk, &body, error) || !ParseSizes64(body, &sizes, error))
            return false;
        riffUnknown = sizes.riff < 4;
        riffEnd = riffUnknown ? fileSize : std::min<uint64_t>(fileSize, 8 + sizes.riff);
        layout->chunks.push_back(chunk);
    }

    bool haveFormat = false, haveData = false;
    HeaderReader headers(source, riffEnd);
    ZeroGaps gaps;
    uint64_t pos = rf64 ? 20 + layout->chunks[0].size + (layout->chunks[0].size & 1) : 12;
    while (pos < riffEnd) {
        const uint32_t got = static_cast<uint32_t>(std::min<uint64_t>(8, riffEnd - pos));
        const uint8_t* ch = headers.At(pos, got);
        if (!ch) return Fail(error, "cannot read a chunk header");
        if (ch[0] == 0) {
            // Zero bytes where a chunk should start are no chunk: a gap is skipped up to the
            // next byte that is not zero, and a run of zeros to the end (or longer than the
            // gap limit) ends the chunk list.
            const uint64_t next = SkipZeros(headers, pos, riffEnd);
            if (next == 0) return Fail(error, "cannot read a chunk header");
            if (next < riffEnd) {
                gaps.Add(pos, next - pos);
                pos = next;
                continue;
            }
            layout->warnings.push_back(
                "the last " + std::to_string(riffEnd - pos) + " bytes (from byte " +
                std::to_string(pos) +
                ") begin with zero bytes where a chunk should start: no chunks; left out");
            break;
        }
        if (got < 8) {
            // The file ends inside a chunk header (cut short); a RIFF size that ends inside
            // one leaves the rest outside the file's chunks, as any bytes after it.
            if (riffEnd == fileSize) {
                std::string id;
                for (uint32_t i = 0; i < std::min<uint32_t>(got, 4); ++i)
                    id += (ch[i] >= 32 && ch[i] < 127) ? static_cast<char>(ch[i]) : '?';
                layout->warnings.push_back("the file ends inside the header of a chunk ('" + id +
                                           "', " + std::to_string(got) +
                                           " of its 8 bytes); that chunk is left out");
            }
            break;
        }
        if (layout->chunks.size() >= kMaxChunks)
            return Fail(error, "more than " + std::to_string(kMaxChunks) +
                                   " chunks (no WAV file needs that many)");
        WavChunk chunk{};
        std::memcpy(chunk.id, ch, 4);
        const uint32_t size32 = Get32(ch + 4);
        chunk.size = size32;
        chunk.offset = pos + 8;
        const bool isData = IdIs(chunk.id, "data");
        if (rf64 && size32 == 0xFFFFFFFF) chunk.size = isData ? sizes.data : sizes.Of(chunk.id);
        // A writer that left out the pad byte after a chunk of an odd size puts the next
        // header one byte early: where the pad byte should be, a chunk id starts, and the id
        // read one byte late is not text (or its chunk runs past the end). Named as that
        // rather than by the bytes read one byte late.
        const WavChunk* before = layout->chunks.empty() ? nullptr : &layout->chunks.back();
        auto isText = [](const uint8_t* id) {
            return std::all_of(id, id + 4, [](uint8_t c) { return c >= 32 && c < 127; });
        };
        uint8_t early[4];
        if (before && (before->size & 1) && before->offset + before->size == pos - 1 &&
            (!isText(ch) || (chunk.size > fileSize - chunk.offset && !isData)) &&
            source.Read(pos - 1, early, 4) && isText(early))
            return Fail(error, "the '" + Printable(before->id) + "' chunk (" +
                                   std::to_string(before->size) +
                                   " bytes, an odd size) is written without its pad byte: the '" +
                                   Printable(reinterpret_cast<char*>(early)) +
                                   "' chunk after it starts one byte early");
        if (chunk.size > fileSize - chunk.offset && !isData) {
            return Fail(error, "the '" + Printable(chunk.id) + "' chunk (" +
                                   std::to_string(chunk.size) +
                                   " bytes) runs past the end of the file");
        }
        if (IdIs(chunk.id, "fmt ")) {
            if (haveFormat) return Fail(error, "more than one 'fmt ' chunk");
            if (haveData) return Fail(error, "the 'fmt ' chunk comes after the 'data' chunk");
            chunk.kind = ChunkKind::Format;
            if (!ReadBody(source, chunk, &layout->formatBody, error)) return false;
            if (!ParseFormat(layout->formatBody, &layout->format, &layout->storage, error))
                return false;
            haveFormat = true;
        } else if (isData) {
            if (haveData) return Fail(error, "more than one 'data' chunk");
            if (!haveFormat) return Fail(error, "the 'data' chunk comes before the 'fmt ' chunk");
            chunk.kind = ChunkKind::Data;
            const uint32_t frameBytes = static_cast<uint32_t>(layout->storage.frameBytes);
            const uint64_t there = fileSize - chunk.offset;
            // What a writer to a pipe leaves: no size (all ones), or none yet (0) with the
            // samples after it and a RIFF size that does not count them either. A size that
            // runs past the end is a recording cut short. Both are read to the last whole frame
            // in the file, and the data chunk is the last one.
            // A writer to a pipe may also give the largest size it allows for an unknown
            // length: 0x7FFFF000 bytes, rounded down to whole frames (sox does); such a size
            // running past the end is that, not a cut.
            const uint32_t pipeSize = kPipeDataSize - kPipeDataSize % frameBytes;
            const bool placeholder = !rf64 && size32 == pipeSize && chunk.size > there;
            const bool unsized =
                (!rf64 && size32 == 0xFFFFFFFF) || placeholder ||
                (chunk.size == 0 && there > 0 && (riffUnknown || 8ull + riffSize <= chunk.offset));
            const bool cutShort = !unsized && chunk.size > there;
            uint64_t bytes = chunk.size;
            if (unsized || cutShort) bytes = there - there % frameBytes;
            if (!unsized && !cutShort && chunk.size % frameBytes != 0)
                return Fail(error, "the 'data' chunk (" + std::to_string(chunk.size) +
                                       " bytes) does not hold a whole number of frames");
            const uint64_t frames = bytes / frameBytes;
            const uint64_t working = frames * static_cast<uint64_t>(layout->format.channels) * 2;
            if (working > static_cast<uint64_t>(kMaxWorkingBytes)) {
                layout->tooLong = "the sound is too long: its 16-bit data would take " +
                                  std::to_string(working) + " bytes, more than the " +
                                  std::to_string(kMaxWorkingBytes) +
                                  " that the sound file record's 32-bit offsets can address";
                if (wide != WideFormat::Describe) return Fail(error, layout->tooLong);
            }
            if (unsized) {
                char size[16];
                std::snprintf(size, sizeof size, "0x%08X", size32);
                layout->warnings.push_back(
                    "the 'data' chunk gives no size (" + std::string(size) +
                    (placeholder ? ", the size a writer to a pipe gives for an unknown length"
                                 : ", as written to a pipe") +
                    "); read to the end of the file: " + std::to_string(frames) + " frames" +
                    (there % frameBytes ? ", the last " + std::to_string(there % frameBytes) +
                                              " bytes (less than a frame) left out"
                                        : ""));
            } else if (cutShort) {
                const uint64_t missing = chunk.size - bytes;
                layout->warnings.push_back(
                    "the 'data' chunk (" + std::to_string(chunk.size) +
                    " bytes) runs past the end of the file; read up to the last whole frame: " +
                    std::to_string(frames) + " frames, " + std::to_string(missing) +
                    " bytes missing (" + std::to_string((missing + frameBytes - 1) / frameBytes) +
                    " frames)");
            }
            chunk.size = bytes;
            layout->fileFrames = static_cast<int64_t>(frames);
            layout->frames = static_cast<int32_t>(std::min<uint64_t>(frames, 0x7FFFFFFF));
            layout->dataOffset = chunk.offset;
            layout->dataSize = chunk.size;
            haveData = true;
            if (unsized || cutShort) {
                layout->chunks.push_back(chunk);
                break;
            }
        } else if (IdIs(chunk.id, "smpl") && layout->sampler.empty()) {
            // A sampler or cue chunk too short for its own header holds nothing: read with a
            // warning, and not saved (the document has no loops or cues from it).
            chunk.kind = ChunkKind::Sampler;
            if (chunk.size < 36) {
                chunk.kind = ChunkKind::Dropped;
                layout->warnings.push_back(TooShort(chunk, 36, "no loops"));
            } else if (!ReadBody(source, chunk, &layout->sampler, error)) {
                return false;
            }
        } else if (IdIs(chunk.id, "cue ") && layout->cueBody.empty()) {
            chunk.kind = ChunkKind::Cue;
            if (chunk.size < 4) {
                chunk.kind = ChunkKind::Dropped;
                layout->warnings.push_back(TooShort(chunk, 4, "no cue points"));
            } else if (!ReadBody(source, chunk, &layout->cueBody, error)) {
                return false;
            }
        } else {
            chunk.kind = ChunkKind::Other;
        }
        layout->chunks.push_back(chunk);
        pos = chunk.offset + chunk.size + (chunk.size & 1);
    }
    if (!haveFormat) return Fail(error, "no 'fmt ' chunk");
    if (!haveData) return Fail(error, "no 'data' chunk");
    if (gaps.bytes) layout->warnings.push_back(gaps.Text());
    // Loops and cues can be checked only once the length is known (they may come first).
    if (!layout->sampler.empty() &&
        !MendSampler(&layout->sampler, layout->frames, &layout->warnings, error))
        return false;
    if (!layout->cueBody.empty() &&
        !ParseCues(&layout->cueBody, layout->frames, &layout->cues, &layout->warnings, error))
        return false;
    if (wide == WideFormat::Describe) return true;
    if (layout->format.channels > 2)
        return Fail(error, "unsupported format: " + std::to_string(layout->format.channels) +
                               " channels (only mono and stereo are taken)");
    std::string what;
    if (!TakenAsItIs(layout->storage, &what) && wide == WideFormat::Refuse) {
        layout->needsChoice = true;
        return Fail(error, what + ": the editor works on 16-bit samples; " + kWideChoices);
    }
    return true;
}

bool HasWavExtension(const std::string& name) {
    auto endsWith = [&](const char* suffix) {
        const size_t n = std::strlen(suffix);
        if (name.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != suffix[i])
                return false;
        return true;
    };
    return endsWith(".wav") || endsWith(".wave");
}

namespace {

// The dither's noise for a sample: two uniform 16-bit numbers from a hash of the sample's index
// in the data, so that any range read alone gets the same noise as the whole stream.
uint32_t NoiseBits(uint64_t index) {
    uint64_t z = index + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(z ^ (z >> 31));
}

int16_t Clamp16(int64_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// One wide sample to 16 bits: `value` on the scale of 16-bit steps times 65536 (integers) or
// as a fraction of full scale (floating point). A sample that is already a whole 16-bit step
// is taken as it is; otherwise triangular noise of one step either way is added before
// rounding down, or half a step is (rounding to the nearest, ties up).
int16_t ToSixteen(int64_t value, bool dither, uint64_t index) {
    if ((value & 0xFFFF) == 0) return Clamp16(value >> 16);
    int64_t offset = 0x8000;
    if (dither) {
        const uint32_t r = NoiseBits(index);
        offset += static_cast<int64_t>(r & 0xFFFF) + (r >> 16) - 0xFFFF;
    }
    return Clamp16((value + offset) >> 16);
}

int16_t FloatToSixteen(double x, bool dither, uint64_t index) {
    if (!(x == x)) return 0; // not a number
    const double y = x * 32768.0;
    if (y >= 32767.0) return 32767;
    if (y <= -32768.0) return -32768;
    // The same rule as ToSixteen's, in steps: a whole step as it is, else the floor of the
    // sample plus half a step plus the noise. Offset by 32769 steps the sum is positive, so
    // truncating it (one instruction) is taking its floor.
    const int32_t whole = static_cast<int32_t>(y + 32769.0) - 32769;
    if (whole == y) return static_cast<int16_t>(whole);
    double offset = 32769.5;
    if (dither) {
        const uint32_t r = NoiseBits(index);
        offset +=
            (static_cast<int32_t>(r & 0xFFFF) + static_cast<int32_t>(r >> 16) - 0xFFFF) / 65536.0;
    }
    return Clamp16(static_cast<int32_t>(y + offset) - 32769);
}

// Converts `samples` samples in the file's coding at `in` to 16 bits (the first of them is
// sample `first` of the data).
void DecodeWide(const WavLayout& layout, const uint8_t* in, uint64_t first, int32_t samples,
                int16_t* out) {
    const WavStorage& st = layout.storage;
    const bool dither = layout.wide == WideFormat::Dither;
    const int bytes = st.containerBits / 8;
    for (int32_t i = 0; i < samples; ++i, in += bytes) {
        if (st.coding == SampleCoding::Float) {
            double x;
            if (bytes == 4) {
                float f;
                std::memcpy(&f, in, 4);
                x = f;
            } else {
                std::memcpy(&x, in, 8);
            }
            out[i] = FloatToSixteen(x, dither, first + i);
            continue;
        }
        // Left-justified in 32 bits, on the scale of 16-bit steps times 65536.
        uint32_t u = 0;
        for (int b = 0; b < bytes; ++b)
            u |= static_cast<uint32_t>(in[b]) << (8 * (4 - bytes + b));
        out[i] = ToSixteen(static_cast<int32_t>(u), dither, first + i);
    }
}

// Reads the frames [first, first + count) into `out` as 16-bit frames.
bool ReadFrames(ByteSource& source, const WavLayout& layout, int32_t first, int32_t count,
                int16_t* out, std::vector<uint8_t>& raw) {
    const WavStorage& st = layout.storage;
    const int channels = layout.format.channels;
    const uint64_t offset = layout.dataOffset + static_cast<uint64_t>(first) * st.frameBytes;
    const int32_t samples = count * channels;
    const uint32_t bytes = static_cast<uint32_t>(count) * st.frameBytes;
    // 16-bit samples are little-endian in the file as in memory: read in place.
    if (st.coding == SampleCoding::Integer && st.containerBits == 16)
        return source.Read(offset, out, bytes);
    if (st.coding == SampleCoding::Integer && st.containerBits == 8) {
        // Read into the upper half of the buffer, widened from the front.
        auto* narrow = reinterpret_cast<uint8_t*>(out) + samples;
        if (!source.Read(offset, narrow, bytes)) return false;
        WidenSamples(narrow, samples, out);
        return true;
    }
    raw.resize(bytes);
    if (!source.Read(offset, raw.data(), bytes)) return false;
    DecodeWide(layout, raw.data(), static_cast<uint64_t>(first) * channels, samples, out);
    return true;
}

} // namespace

bool ReadWavFrames(ByteSource& source, const WavLayout& layout, const FrameSink& sink,
                   std::string* error) {
    const int channels = layout.format.channels;
    PieceBuffer<uint8_t> rawBuffer;
    PieceBuffer<int16_t> framesBuffer;
    std::vector<int16_t>& frames = *framesBuffer;
    frames.resize(static_cast<size_t>(std::min(kPieceFrames, layout.frames)) * channels);
    for (int32_t done = 0; done < layout.frames;) {
        const int32_t count = std::min(kPieceFrames, layout.frames - done);
        if (!ReadFrames(source, layout, done, count, frames.data(), *rawBuffer))
            return Fail(error, "cannot read the samples at frame " + std::to_string(done));
        if (!sink(frames.data(), count))
            return Fail(error, "the document did not take the samples");
        done += count;
    }
    return true;
}

bool ReadWavFrameRange(ByteSource& source, const WavLayout& layout, int32_t first, int32_t count,
                       int16_t* out) {
    if (first < 0 || count < 0 || count > layout.frames - first) return false;
    PieceBuffer<uint8_t> rawBuffer;
    return ReadFrames(source, layout, first, count, out, *rawBuffer);
}

int64_t CountClipped(ByteSource& source, const WavLayout& layout) {
    if (layout.storage.coding != SampleCoding::Float) return 0;
    const int bytes = layout.storage.containerBits / 8;
    std::vector<uint8_t> raw;
    int64_t clipped = 0;
    for (int32_t done = 0; done < layout.frames;) {
        const int32_t count = std::min(kPieceFrames, layout.frames - done);
        raw.resize(static_cast<size_t>(count) * layout.storage.frameBytes);
        if (!source.Read(layout.dataOffset +
                             static_cast<uint64_t>(done) * layout.storage.frameBytes,
                         raw.data(), static_cast<uint32_t>(raw.size())))
            return clipped;
        for (size_t at = 0; at < raw.size(); at += bytes) {
            double x;
            if (bytes == 4) {
                float f;
                std::memcpy(&f, raw.data() + at, 4);
                x = f;
            } else {
                std::memcpy(&x, raw.data() + at, 8);
            }
            if (!(x * 32768.0 <= 32767.0 && x * 32768.0 >= -32768.0)) ++clipped;
        }
        done += count;
    }
    return clipped;
}

namespace {

// One 16-bit sample in a wider format: integers in the high bits, floating point as the fraction
// of full scale.
void EncodeWide(const WavStorage& st, int16_t v, uint8_t* out) {
    const int bytes = st.containerBits / 8;
    if (st.coding == SampleCoding::Float) {
        if (bytes == 4) {
            const float f = static_cast<float>(v) / 32768.0f;
            std::memcpy(out, &f, 4);
        } else {
            const double d = static_cast<double>(v) / 32768.0;
            std::memcpy(out, &d, 8);
        }
        return;
    }
    const uint32_t u = static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16;
    for (int b = 0; b < bytes; ++b)
        out[b] = static_cast<uint8_t>(u >> (8 * (4 - bytes + b)));
}

// The 'fmt ' body of a wider format for the document's channels and rate: the original's bytes
// while those are the same, else a plain header of the same coding.
std::vector<uint8_t> WideFormatBody(const WavFormat& format, const WavLayout& original) {
    if (original.format.channels == format.channels &&
        original.format.samplesPerSec == format.samplesPerSec)
        return original.formatBody;
    const WavStorage& st = original.storage;
    return PlainFormatBody(st.coding == SampleCoding::Float ? 3 : 1, format, st.containerBits);
}

// The original's frames [from, from + count) as read (16-bit) and as stored, clipped to the
// original's length: `*at` and `*n` say which part was there. False on a read error.
bool OriginalPart(const WavSaveData& data, int64_t from, int32_t count, int64_t* at, int32_t* n,
                  std::vector<int16_t>& theirs, std::vector<uint8_t>& raw) {
    const WavLayout& original = *data.original;
    const int64_t begin = std::max<int64_t>(from, 0);
    const int64_t end = std::min<int64_t>(from + count, original.frames);
    *at = begin;
    *n = end > begin ? static_cast<int32_t>(end - begin) : 0;
    if (*n == 0) return true;
    const uint32_t frameBytes = static_cast<uint32_t>(original.storage.frameBytes);
    theirs.resize(static_cast<size_t>(*n) * original.format.channels);
    raw.resize(static_cast<size_t>(*n) * frameBytes);
    return ReadWavFrameRange(*data.originalFile, original, static_cast<int32_t>(begin), *n,
                             theirs.data()) &&
           data.originalFile->Read(original.dataOffset + static_cast<uint64_t>(begin) * frameBytes,
                                   raw.data(), static_cast<uint32_t>(raw.size()));
}

// Writes the frames [first, first + count) of the document, held in `frames`, in the original's
// wider format into `out`: each frame that is the original's at its index (as read) keeps its
// bytes, and so does one that is the original's at its index less the change of length (the
// frames after an insertion or a deletion). Returns the frames written from their 16-bit
// samples, or -1 when the original cannot be read.
int64_t KeepFormat(const WavSaveData& data, int32_t first, int32_t count, const int16_t* frames,
                   uint8_t* out, std::vector<int16_t> (&theirs)[2],
                   std::vector<uint8_t> (&raw)[2]) {
    const WavLayout& original = *data.original;
    const WavStorage& st = original.storage;
    const int channels = data.format.channels;
    const int bytes = st.containerBits / 8;
    const uint32_t frameBytes = static_cast<uint32_t>(channels * bytes);
    // The originals at the same index, and at the index less the change of length.
    const int64_t shift = static_cast<int64_t>(data.frames) - original.frames;
    int64_t at[2] = {0, 0};
    int32_t n[2] = {0, 0};
    if (original.format.channels == channels) {
        for (int k = 0; k < (shift != 0 ? 2 : 1); ++k)
            if (!OriginalPart(data, first - (k == 0 ? 0 : shift), count, &at[k], &n[k], theirs[k],
                              raw[k]))
                return -1;
    }
    int64_t written = 0;
    for (int32_t f = 0; f < count; ++f) {
        const int16_t* mine = frames + static_cast<size_t>(f) * channels;
        uint8_t* to = out + static_cast<size_t>(f) * frameBytes;
        bool kept = false;
        for (int k = 0; k < 2 && !kept; ++k) {
            const int64_t i = first + f - (k == 0 ? 0 : shift) - at[k];
            if (i < 0 || i >= n[k]) continue;
            if (std::memcmp(mine, theirs[k].data() + static_cast<size_t>(i) * channels,
                            static_cast<size_t>(channels) * 2) != 0)
                continue;
            std::memcpy(to, raw[k].data() + static_cast<size_t>(i) * frameBytes, frameBytes);
            kept = true;
        }
        if (kept) continue;
        for (int c = 0; c < channels; ++c)
            EncodeWide(st, mine[c], to + c * bytes);
        ++written;
    }
    return written;
}

} // namespace

namespace {

// The chunks of a file WriteWav makes, in order, with their sizes.
struct WavPlan {
    struct Out {
        char id[4];
        ChunkKind kind;
        const WavChunk* source; // Other: copied from the original file
        uint64_t size;
    };
    bool keep = false; // in the original's wider format
    int bytesPerSample = 2;
    uint64_t dataSize = 0;
    std::vector<uint8_t> formatBody, cueBody;
    std::vector<Out> out;
    uint64_t riffSize = 4;
    bool rf64 = false;
    uint64_t samplesAt = 0; // where the first sample goes in the file
};

bool PlanWav(const WavSaveData& data, WavPlan* plan, std::string* error) {
    const WavFormat& format = data.format;
    if ((format.channels != 1 && format.channels != 2) ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.samplesPerSec <= 0 ||
        data.frames < 0)
        return Fail(error, "the document has a format that cannot be saved (" +
                               std::to_string(format.channels) + " channels, " +
                               std::to_string(format.bitsPerSample) + " bits)");
    // The wider format is kept for a 16-bit document (one converted to 8 bits is saved so).
    const bool keep = data.keepFormat && data.original && data.originalFile &&
                      format.bitsPerSample == 16 && !TakenAsItIs(data.original->storage);
    plan->keep = keep;
    plan->bytesPerSample =
        keep ? data.original->storage.containerBits / 8 : format.bitsPerSample / 8;
    plan->dataSize = static_cast<uint64_t>(data.frames) * format.channels * plan->bytesPerSample;

    plan->formatBody =
        keep ? WideFormatBody(format, *data.original) : BuildFormatBody(format, data.original);
    // A cue chunk that held no cue points stays while the document still has none.
    const bool keepEmptyCue = data.cues.empty() && data.original &&
                              !data.original->cueBody.empty() && data.original->cues.empty();
    if (!data.cues.empty() || keepEmptyCue) plan->cueBody = BuildCueBody(data.cues, data.original);
    std::vector<WavPlan::Out>& out = plan->out;
    bool wroteSampler = false, wroteCue = false;
    auto add = [&](const char* id, ChunkKind kind, const WavChunk* src) {
        WavPlan::Out o{};
        std::memcpy(o.id, id, 4);
        o.kind = kind;
        o.source = src;
        switch (kind) {
        case ChunkKind::Format:
            o.size = plan->formatBody.size();
            break;
        case ChunkKind::Data:
            o.size = plan->dataSize;
            break;
        case ChunkKind::Sampler:
            o.size = data.sampler.size();
            wroteSampler = true;
            break;
        case ChunkKind::Cue:
            o.size = plan->cueBody.size();
            wroteCue = true;
            break;
        case ChunkKind::Dropped: // never written
        case ChunkKind::Other:
            o.size = src->size;
            break;
        }
        out.push_back(o);
    };
    if (data.original) {
        for (const WavChunk& c : data.original->chunks) {
            if (c.kind == ChunkKind::Sampler && data.sampler.empty()) continue;
            if (c.kind == ChunkKind::Cue && data.cues.empty() && !keepEmptyCue) continue;
            if (c.kind == ChunkKind::Other && !data.originalFile) continue;
            if (c.kind == ChunkKind::Dropped) continue;
            add(c.id, c.kind, &c);
        }
    } else {
        add("fmt ", ChunkKind::Format, nullptr);
        add("data", ChunkKind::Data, nullptr);
    }
    if (!data.sampler.empty() && !wroteSampler) add("smpl", ChunkKind::Sampler, nullptr);
    if (!data.cues.empty() && !wroteCue) add("cue ", ChunkKind::Cue, nullptr);

    for (const WavPlan::Out& o : out)
        plan->riffSize += 8 + o.size + (o.size & 1);
    // Past 4 GB the file is RF64: its RIFF and data sizes in a 'ds64' chunk first (every other
    // chunk must still fit its 32-bit size).
    plan->rf64 = plan->riffSize > 0xFFFFFFFFull;
    if (plan->rf64) {
        plan->riffSize += 8 + 28;
        for (const WavPlan::Out& o : out)
            if (o.kind != ChunkKind::Data && o.size > 0xFFFFFFFFull)
                return Fail(error,
                            "the '" + Printable(o.id) + "' chunk is too long for a WAV file");
    }
    uint64_t offset = plan->rf64 ? 12 + 8 + 28 : 12;
    for (const WavPlan::Out& o : out) {
        if (o.kind == ChunkKind::Data) plan->samplesAt = offset + 8;
        offset += 8 + o.size + (o.size & 1);
    }
    return true;
}

} // namespace

int64_t WavSamplesOffset(const WavSaveData& data) {
    WavPlan plan;
    if (!PlanWav(data, &plan, nullptr) || plan.keep || plan.bytesPerSample != 2) return -1;
    return static_cast<int64_t>(plan.samplesAt);
}

bool WriteWav(ByteSink& sink, const WavSaveData& data, std::string* error) {
    WavPlan plan;
    if (!PlanWav(data, &plan, error)) return false;
    const WavFormat& format = data.format;
    const bool keep = plan.keep;
    const int bytesPerSample = plan.bytesPerSample;
    const uint64_t dataSize = plan.dataSize;
    const bool rf64 = plan.rf64;
    const uint64_t riffSize = plan.riffSize;
    const std::vector<uint8_t>& formatBody = plan.formatBody;
    const std::vector<uint8_t>& cueBody = plan.cueBody;
    // Samples already in the file where they belong are stepped over, never moved.
    const bool inPlace = data.samplesInPlace >= 0;
    if (inPlace && (keep || bytesPerSample != 2 ||
                    plan.samplesAt != static_cast<uint64_t>(data.samplesInPlace)))
        return Fail(error, "the samples do not lie where the file puts them");
    if (keep && data.framesWritten16) *data.framesWritten16 = 0;

    uint8_t header[12 + 8 + 28] = {};
    std::memcpy(header, rf64 ? "RF64" : "RIFF", 4);
    Put32(header + 4, rf64 ? 0xFFFFFFFF : static_cast<uint32_t>(riffSize));
    std::memcpy(header + 8, "WAVE", 4);
    if (rf64) {
        uint8_t* ds64 = header + 12;
        std::memcpy(ds64, "ds64", 4);
        Put32(ds64 + 4, 28);
        for (int i = 0; i < 2; ++i) {
            const uint64_t v = i == 0 ? riffSize : dataSize;
            Put32(ds64 + 8 + 8 * i, static_cast<uint32_t>(v));
            Put32(ds64 + 12 + 8 * i, static_cast<uint32_t>(v >> 32));
        }
        Put32(ds64 + 24, static_cast<uint32_t>(data.frames)); // the sample count, low half
    }
    if (!sink.Write(header, rf64 ? sizeof header : 12)) return Fail(error, "cannot write the file");

    PieceBuffer<int16_t> framesBuffer;
    PieceBuffer<uint8_t> rawBuffer;
    std::vector<int16_t>& frames = *framesBuffer;
    std::vector<uint8_t>& raw = *rawBuffer;
    uint64_t offset = rf64 ? 12 + 8 + 28 : 12; // of the chunk in the file
    for (const WavPlan::Out& o : plan.out) {
        const uint64_t chunkAt = offset;
        offset += 8 + o.size + (o.size & 1);
        bool ok = true;
        switch (o.kind) {
        case ChunkKind::Format:
            ok = WriteBodyChunk(sink, "fmt ", formatBody);
            break;
        case ChunkKind::Sampler:
            ok = WriteBodyChunk(sink, "smpl", data.sampler);
            break;
        case ChunkKind::Cue:
            ok = WriteBodyChunk(sink, "cue ", cueBody);
            break;
        case ChunkKind::Dropped:
        case ChunkKind::Other: {
            ok = WriteChunkHeader(sink, o.id, static_cast<uint32_t>(o.source->size));
            std::vector<uint8_t> piece(
                static_cast<size_t>(std::min<uint64_t>(o.source->size, 1 << 20)));
            for (uint64_t done = 0; ok && done < o.source->size;) {
                const uint32_t n =
                    static_cast<uint32_t>(std::min<uint64_t>(o.source->size - done, 1 << 20));
                if (!data.originalFile->Read(o.source->offset + done, piece.data(), n))
                    return Fail(error, "cannot read the '" + Printable(o.id) +
                                           "' chunk of the original file");
                ok = sink.Write(piece.data(), n);
                done += n;
            }
            ok = ok && WritePad(sink, o.source->size);
            break;
        }
        case ChunkKind::Data: {
            ok =
                WriteChunkHeader(sink, "data", rf64 ? 0xFFFFFFFF : static_cast<uint32_t>(dataSize));
            if (inPlace) {
                ok = ok && sink.Skip(dataSize);
                break; // 16-bit samples: an even size, no pad byte
            }
            // Every piece starts at the same place in a page of the file (a piece is a whole
            // number of pages), and the buffer written from is put at that place in its own.
            const uint64_t samplesAt = chunkAt + 8;
            const size_t pieceSamples =
                static_cast<size_t>(std::min(kPieceFrames, data.frames)) * format.channels;
            int16_t* piece = zk::PlaceInPage(frames, pieceSamples, samplesAt);
            uint8_t* narrowed = bytesPerSample != 2
                                    ? zk::PlaceInPage(raw, pieceSamples * bytesPerSample, samplesAt)
                                    : nullptr;
            std::vector<int16_t> theirs[2];
            std::vector<uint8_t> theirBytes[2];
            for (int32_t done = 0; ok && done < data.frames;) {
                const int32_t count = std::min(kPieceFrames, data.frames - done);
                if (!data.readFrames(done, count, piece))
                    return Fail(error, "cannot read the document's samples at frame " +
                                           std::to_string(done));
                const int32_t samples = count * format.channels;
                if (keep) {
                    const int64_t n =
                        KeepFormat(data, done, count, piece, narrowed, theirs, theirBytes);
                    if (n < 0)
                        return Fail(error, "cannot read the original samples at frame " +
                                               std::to_string(done));
                    if (data.framesWritten16) *data.framesWritten16 += n;
                    ok = sink.Write(narrowed, static_cast<uint32_t>(samples) * bytesPerSample);
                } else if (bytesPerSample == 1) {
                    NarrowSamples(piece, samples, narrowed);
                    ok = sink.Write(narrowed, static_cast<uint32_t>(samples));
                } else {
                    // Little-endian in memory as in the file: written as they are.
                    ok = sink.Write(piece, static_cast<uint32_t>(samples) * 2);
                }
                done += count;
            }
            ok = ok && WritePad(sink, dataSize);
            break;
        }
        }
        if (!ok) return Fail(error, "cannot write the file");
    }
    return true;
}

void WidenSamples(const uint8_t* in, int32_t count, int16_t* out) {
    int32_t i = 0;
#ifdef __SSE2__
    // 16 at a time: the byte, less 128, in the high byte of a zero low byte.
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i u =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), bias);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(zero, u));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(zero, u));
    }
#endif
    for (; i < count; ++i)
        out[i] = Widen8(in[i]);
}

void NarrowSamples(const int16_t* in, int32_t count, uint8_t* out) {
    int32_t i = 0;
#ifdef __SSE2__
    // 16 at a time: s + 128 saturated at 32767 (whose step is 127, the clamp), the step by an
    // arithmetic shift, packed to bytes (every step fits) and moved up by 128.
    const __m128i half = _mm_set1_epi16(128);
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
        const __m128i steps = _mm_packs_epi16(_mm_srai_epi16(_mm_adds_epi16(a, half), 8),
                                              _mm_srai_epi16(_mm_adds_epi16(b, half), 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(steps, bias));
    }
#endif
    for (; i < count; ++i)
        out[i] = Narrow8(in[i]);
}

bool MemorySource::Read(uint64_t offset, void* buffer, uint32_t size) {
    if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
    std::memcpy(buffer, bytes_.data() + offset, size);
    return true;
}

bool MemorySink::Write(const void* data, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
    return true;
}

} // namespace zm
