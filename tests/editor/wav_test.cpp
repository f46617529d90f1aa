// WAV reading and writing without a document: layouts, round trips, bad input, the 8-bit rule,
// and the temporary-file save.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/wav_file.h"

namespace zm {
namespace {

using Bytes = std::vector<uint8_t>;

void Append32(Bytes* b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Append16(Bytes* b, uint32_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}

Bytes Chunk(const char* id, const Bytes& body) {
    Bytes b(id, id + 4);
    Append32(&b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
    return b;
}

Bytes Riff(const std::vector<Bytes>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b{'R', 'I', 'F', 'F'};
    Append32(&b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Fmt(int channels, int rate, int bits, int tag = 1, int block = -1) {
    if (block < 0) block = channels * bits / 8;
    Bytes b;
    Append16(&b, tag);
    Append16(&b, channels);
    Append32(&b, rate);
    Append32(&b, rate * block);
    Append16(&b, block);
    Append16(&b, bits);
    return Chunk("fmt ", b);
}

Bytes Pcm(int frames, int channels, int bits) {
    Bytes b;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            const uint32_t v = static_cast<uint32_t>(f * 997 + c * 4099);
            if (bits == 8)
                b.push_back(static_cast<uint8_t>(v));
            else
                Append16(&b, v);
        }
    return Chunk("data", b);
}

Bytes Smpl(std::vector<std::pair<uint32_t, uint32_t>> loops) {
    Bytes b;
    for (uint32_t v : {0u, 0u, 22675u, 60u, 0u, 0u, 0u})
        Append32(&b, v);
    Append32(&b, static_cast<uint32_t>(loops.size()));
    Append32(&b, 0);
    for (size_t i = 0; i < loops.size(); ++i)
        for (uint32_t v : {static_cast<uint32_t>(i), 0u, loops[i].first, loops[i].second, 0u, 0u})
            Append32(&b, v);
    return Chunk("smpl", b);
}

Bytes Cue(std::vector<std::pair<uint32_t, uint32_t>> points) {
    Bytes b;
    Append32(&b, static_cast<uint32_t>(points.size()));
    for (auto [id, pos] : points) {
        Append32(&b, id);
        Append32(&b, pos);
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        Append32(&b, 0);
        Append32(&b, 0);
        Append32(&b, pos);
    }
    return Chunk("cue ", b);
}

// The same chunk with bytes after what its fields describe, as some writers leave them.
Bytes WithTail(const Bytes& chunk, const Bytes& tail) {
    const size_t size = chunk[4] | (chunk[5] << 8) | (chunk[6] << 16) | (chunk[7] << 24);
    Bytes body(chunk.begin() + 8, chunk.begin() + 8 + size);
    body.insert(body.end(), tail.begin(), tail.end());
    const std::string id(chunk.begin(), chunk.begin() + 4);
    return Chunk(id.c_str(), body);
}

// A loaded file: its layout and its frames.
struct Loaded {
    WavLayout layout;
    std::vector<int16_t> frames;
    int pieces = 0;
};

Loaded Load(const Bytes& file) {
    Loaded l;
    MemorySource source(file);
    std::string error;
    EXPECT_TRUE(ScanWav(source, &l.layout, &error)) << error;
    const int ch = l.layout.format.channels;
    EXPECT_TRUE(ReadWavFrames(
        source, l.layout,
        [&](const int16_t* f, int32_t n) {
            EXPECT_LE(n, kPieceFrames);
            l.frames.insert(l.frames.end(), f, f + n * ch);
            ++l.pieces;
            return true;
        },
        &error))
        << error;
    return l;
}

// Saves what was loaded, as the editor does after a command that changed nothing.
Bytes Save(const Loaded& l, MemorySource* original, std::vector<WavCue> cues,
           std::vector<uint8_t> sampler) {
    WavSaveData d;
    d.format = l.layout.format;
    d.frames = static_cast<int32_t>(l.frames.size() / l.layout.format.channels);
    d.readFrames = [&](int32_t first, int32_t count, int16_t* out) {
        const size_t ch = l.layout.format.channels;
        std::memcpy(out, l.frames.data() + first * ch, count * ch * 2);
        return true;
    };
    d.sampler = std::move(sampler);
    d.cues = std::move(cues);
    d.original = &l.layout;
    d.originalFile = original;
    MemorySink sink;
    std::string error;
    EXPECT_TRUE(WriteWav(sink, d, &error)) << error;
    return sink.bytes;
}

struct RoundTripCase {
    const char* name;
    Bytes file;
};

TEST(WavRoundTrip, UnchangedDocumentSavesTheSameBytes) {
    const RoundTripCase cases[] = {
        {"8-bit mono, odd data size", Riff({Fmt(1, 8000, 8), Pcm(1001, 1, 8)})},
        {"8-bit stereo with loop", Riff({Fmt(2, 11025, 8), Smpl({{100, 899}}), Pcm(900, 2, 8)})},
        {"16-bit mono", Riff({Fmt(1, 44100, 16), Pcm(300, 1, 16)})},
        {"16-bit stereo, chunks kept in order",
         Riff({Chunk("LIST", {'I', 'N', 'F', 'O'}), Fmt(2, 22050, 16), Chunk("zfx0", {1, 2, 3}),
               Pcm(3000, 2, 16), Smpl({{500, 2499}, {0, 0}}), Cue({{1, 100}, {7, 3000}}),
               Chunk("zfx1", {9, 8, 7, 6, 5})})},
        {"cue and loops before the format",
         Riff({Cue({{3, 0}}), Smpl({{0, 776}}), Fmt(1, 11025, 16), Pcm(777, 1, 16)})},
        {"longer than one piece", Riff({Fmt(2, 8000, 16), Pcm(kPieceFrames * 2 + 5, 2, 16)})},
        {"cue chunk without cue points", Riff({Fmt(1, 8000, 16), Pcm(10, 1, 16), Cue({})})},
        {"cue chunk with bytes after its records",
         Riff({Fmt(1, 8000, 16), Pcm(10, 1, 16), WithTail(Cue({{1, 2}}), {'z', 'f', 'x'})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = Load(c.file);
        MemorySource original(c.file);
        EXPECT_EQ(Save(l, &original, l.layout.cues, l.layout.sampler), c.file);
    }
}

TEST(WavRoundTrip, SamplesArePassedInPieces) {
    const Loaded l = Load(Riff({Fmt(2, 8000, 16), Pcm(kPieceFrames * 2 + 5, 2, 16)}));
    EXPECT_EQ(l.pieces, 3);
    EXPECT_EQ(l.frames.size(), static_cast<size_t>(kPieceFrames * 2 + 5) * 2);
}

TEST(WavRoundTrip, EightBitSamplesAreWidenedToTheHighByte) {
    const Loaded l = Load(Riff({Fmt(1, 8000, 8), Chunk("data", {0, 1, 127, 128, 255})}));
    EXPECT_EQ(l.frames, (std::vector<int16_t>{-32768, -32512, -256, 0, 32512}));
}

TEST(WavRoundTrip, NarrowingRoundsToTheNearestStep) {
    const struct {
        int16_t in;
        uint8_t out;
    } cases[] = {{0, 128},    {127, 128},   {128, 129},     {-128, 128},
                 {-129, 127}, {32512, 255}, {32767, 255},   {-32768, 0},
                 {-32640, 1}, {-32641, 0},  {256 * 5, 133}, {-256 * 5, 123}};
    for (const auto& c : cases)
        EXPECT_EQ(Narrow8(c.in), c.out) << c.in;
}

TEST(WavRoundTrip, ChangedCuesAndLoopsAreWrittenFromTheDocument) {
    const Bytes file =
        Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Cue({{1, 10}, {2, 20}}), Chunk("zfx1", {1})});
    const Loaded l = Load(file);
    MemorySource original(file);

    // Same ids, one moved: the record keeps its place and gets the new frame.
    const Bytes out = Save(l, &original, {{1, 10}, {2, 55}}, {});
    const Loaded back = Load(out);
    ASSERT_EQ(back.layout.cues.size(), 2u);
    EXPECT_EQ(back.layout.cues[1].position, 55);
    EXPECT_EQ(out.size(), file.size());

    // No cues and a new loop: the cue chunk goes, the sampler chunk comes at the end.
    const Bytes sampler =
        Load(Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Smpl({{5, 60}})})).layout.sampler;
    const Loaded other = Load(Save(l, &original, {}, sampler));
    EXPECT_TRUE(other.layout.cues.empty());
    EXPECT_EQ(other.layout.sampler, sampler);
    ASSERT_EQ(other.layout.chunks.size(), 4u);
    EXPECT_EQ(std::string(other.layout.chunks[2].id, 4), "zfx1");
    EXPECT_EQ(std::string(other.layout.chunks[3].id, 4), "smpl");
}

TEST(WavRoundTrip, NewFileFromAFormatConversion) {
    // A stereo 16-bit file saved as mono 8-bit (after Channel Converter and Convert to 8-Bit):
    // a new plain format chunk, the data narrowed, the unknown chunk still there.
    const Bytes file = Riff({Fmt(2, 8000, 16), Chunk("zfx1", {1, 2}), Pcm(10, 2, 16)});
    Loaded l = Load(file);
    l.layout.format.channels = 1; // pretend the document became mono 8-bit
    l.layout.format.bitsPerSample = 8;
    for (auto& s : l.frames)
        s = static_cast<int16_t>(s & 0xFF00);
    l.frames.resize(10);
    MemorySource original(file);
    WavLayout originalLayout = Load(file).layout;
    WavSaveData d;
    d.format = l.layout.format;
    d.frames = 10;
    d.readFrames = [&](int32_t first, int32_t count, int16_t* out) {
        std::memcpy(out, l.frames.data() + first, count * 2);
        return true;
    };
    d.original = &originalLayout;
    d.originalFile = &original;
    MemorySink sink;
    std::string error;
    ASSERT_TRUE(WriteWav(sink, d, &error)) << error;
    const Loaded back = Load(sink.bytes);
    EXPECT_EQ(back.layout.format.channels, 1);
    EXPECT_EQ(back.layout.format.bitsPerSample, 8);
    EXPECT_EQ(back.frames, l.frames);
    EXPECT_EQ(std::string(back.layout.chunks[1].id, 4), "zfx1");
}

TEST(WavRoundTrip, ToleratedOddities) {
    // Extensible PCM is taken (and saved later as plain PCM); a RIFF size that claims more than
    // the file holds, bytes after the RIFF size, and a missing pad byte at the end are tolerated.
    Bytes extensible;
    Append16(&extensible, 0xFFFE);
    Append16(&extensible, 2);
    Append32(&extensible, 8000);
    Append32(&extensible, 32000);
    Append16(&extensible, 4);
    Append16(&extensible, 16);
    Append16(&extensible, 22);
    Append16(&extensible, 16);
    Append32(&extensible, 3);
    for (uint8_t v : Bytes{1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71})
        extensible.push_back(v);
    Bytes riffTooLarge = Riff({Fmt(1, 8000, 16), Pcm(10, 1, 16)});
    riffTooLarge[5] = 0x10;
    Bytes trailing = Riff({Fmt(1, 8000, 16), Pcm(10, 1, 16)});
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k', 9, 9, 9});
    Bytes noPad = Riff({Fmt(1, 8000, 8), Pcm(9, 1, 8)});
    noPad.pop_back();
    const struct {
        const char* name;
        Bytes file;
        int channels;
        int frames;
    } cases[] = {
        {"extensible PCM", Riff({Chunk("fmt ", extensible), Pcm(6, 2, 16)}), 2, 6},
        {"RIFF size past the end", riffTooLarge, 1, 10},
        {"bytes after the RIFF size", trailing, 1, 10},
        {"no pad byte at the end", noPad, 1, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = Load(c.file);
        EXPECT_EQ(l.layout.format.channels, c.channels);
        EXPECT_EQ(l.layout.frames, c.frames);
        EXPECT_EQ(l.frames.size(), static_cast<size_t>(c.channels * c.frames));
    }
}

struct BadCase {
    const char* name;
    Bytes file;
    const char* message; // a part of the one-line reason
};

TEST(WavBadInput, EachFaultIsRefusedWithItsReason) {
    Bytes truncatedData = Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16)});
    truncatedData.resize(truncatedData.size() - 50);
    const Bytes chunkPastEnd =
        Riff({Fmt(1, 8000, 16), Pcm(10, 1, 16),
              Bytes{'L', 'I', 'S', 'T', 0xE8, 0x03, 0, 0, 'I', 'N', 'F', 'O'}});
    Bytes extensibleFloat = Riff({Chunk("fmt ",
                                        [] {
                                            Bytes b;
                                            Append16(&b, 0xFFFE);
                                            Append16(&b, 2);
                                            Append32(&b, 44100);
                                            Append32(&b, 44100 * 8);
                                            Append16(&b, 8);
                                            Append16(&b, 32);
                                            Append16(&b, 22);
                                            Append16(&b, 32);
                                            Append32(&b, 3);
                                            for (uint8_t v : Bytes{3, 0, 0, 0, 0, 0, 0x10, 0, 0x80,
                                                                   0, 0, 0xAA, 0, 0x38, 0x9B, 0x71})
                                                b.push_back(v);
                                            return b;
                                        }()),
                                  Pcm(4, 2, 16)});
    const BadCase cases[] = {
        {"empty", {}, "empty"},
        {"not RIFF",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'},
         "not a RIFF WAVE"},
        {"short header", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'}, "too short"},
        {"24-bit", Riff({Fmt(2, 44100, 24), Pcm(0, 2, 16)}), "24-bit"},
        {"float", Riff({Fmt(1, 44100, 32, 3), Pcm(0, 1, 16)}), "floating point"},
        {"extensible float", extensibleFloat, "not PCM"},
        {"compressed", Riff({Fmt(1, 44100, 4, 2, 256), Pcm(0, 1, 16)}), "compressed"},
        {"three channels", Riff({Fmt(3, 44100, 16), Pcm(0, 1, 16)}), "3 channels"},
        {"wrong block alignment", Riff({Fmt(2, 44100, 16, 1, 2), Pcm(4, 2, 16)}),
         "block alignment"},
        {"no data", Riff({Fmt(1, 8000, 16)}), "no 'data'"},
        {"no format", Riff({Pcm(4, 1, 16)}), "before the 'fmt '"},
        {"data past the end", truncatedData, "'data' chunk (200 bytes) runs past the end"},
        {"chunk past the end", chunkPastEnd, "'LIST' chunk (1000 bytes) runs past the end"},
        {"partial frame", Riff({Fmt(2, 8000, 16), Chunk("data", {0, 0, 0, 0, 0, 0})}),
         "whole number of frames"},
        {"two data chunks", Riff({Fmt(1, 8000, 16), Pcm(2, 1, 16), Pcm(2, 1, 16)}),
         "more than one 'data'"},
        {"loop end at the length", Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Smpl({{10, 100}})}),
         "loop 0 (frames 10 to 100) lies outside"},
        {"loop backwards", Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Smpl({{0, 5}, {50, 40}})}),
         "loop 1"},
        {"loop in an empty sound", Riff({Smpl({{0, 0}}), Fmt(1, 8000, 16), Pcm(0, 1, 16)}),
         "outside"},
        {"more loops claimed than held",
         [] {
             Bytes s = Smpl({{1, 2}});
             s[8 + 28] = 2;
             return Riff({Fmt(1, 8000, 16), Pcm(10, 1, 16), s});
         }(),
         "claims 2 loops"},
        {"cue past the end", Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Cue({{4, 101}})}),
         "cue point 4 at frame 101"},
        {"empty sampler chunk", Riff({Fmt(1, 8000, 16), Pcm(10, 1, 16), Chunk("smpl", {})}),
         "too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.file);
        WavLayout layout;
        std::string error;
        EXPECT_FALSE(ScanWav(source, &layout, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// A file of any size: the header bytes it was given, zeros after them.
class SparseSource : public ByteSource {
  public:
    SparseSource(Bytes head, uint64_t size) : head_(std::move(head)), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, uint32_t size) override {
        if (offset + size > size_) return false;
        auto* p = static_cast<uint8_t*>(buffer);
        for (uint32_t i = 0; i < size; ++i)
            p[i] = offset + i < head_.size() ? head_[static_cast<size_t>(offset + i)] : 0;
        return true;
    }

  private:
    Bytes head_;
    uint64_t size_;
};

TEST(WavBadInput, DataBeyondTheRecordsOffsetsIsRefused) {
    // The limit is on the 16-bit working data: 8-bit data counts twice.
    const struct {
        int channels, bits;
        uint32_t dataSize;
        bool taken;
    } cases[] = {
        {2, 16, 0x7FFF0000, true}, {2, 16, 0x7FFF0004, false}, {1, 8, 0x3FFF8000, true},
        {1, 8, 0x40000000, false}, {2, 8, 0x50000000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.dataSize) + " bytes");
        Bytes head = Riff({Fmt(c.channels, 44100, c.bits)});
        for (uint8_t b : Bytes{'d', 'a', 't', 'a'})
            head.push_back(b);
        Append32(&head, c.dataSize);
        const uint32_t riffSize = static_cast<uint32_t>(head.size() - 8 + c.dataSize);
        std::memcpy(head.data() + 4, &riffSize, 4);
        SparseSource source(head, head.size() + c.dataSize);
        WavLayout layout;
        std::string error;
        EXPECT_EQ(ScanWav(source, &layout, &error), c.taken) << error;
        if (!c.taken) {
            EXPECT_NE(error.find("too long"), std::string::npos) << error;
        }
    }
}

// ---- Saving through a temporary file ----

class TempFolder {
  public:
    TempFolder() {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        path_ = std::string(base) + "zelmar_wav_test_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TempFolder() {
        for (const std::string& f : Files())
            DeleteFileA((path_ + "\\" + f).c_str());
        RemoveDirectoryA(path_.c_str());
    }
    std::string File(const char* name) const { return path_ + "\\" + name; }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA((path_ + "\\*").c_str(), &d);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            if (std::strcmp(d.cFileName, ".") && std::strcmp(d.cFileName, ".."))
                names.push_back(d.cFileName);
        } while (FindNextFileA(h, &d));
        FindClose(h);
        return names;
    }

  private:
    std::string path_;
};

std::string ReadAll(const std::string& path) {
    FileSource f;
    std::string error;
    if (!f.Open(path, &error)) return "<missing>";
    std::string s(static_cast<size_t>(f.Size()), '\0');
    if (!s.empty()) f.Read(0, s.data(), static_cast<uint32_t>(s.size()));
    return s;
}

auto Writer(const std::string& text, bool fail) {
    return [text, fail](ByteSink& sink, std::string* error) {
        sink.Write(text.data(), static_cast<uint32_t>(text.size()));
        if (fail) *error = "the samples could not be read";
        return !fail;
    };
}

TEST(WavSave, OnlyASuccessfulWriteReachesTheTarget) {
    TempFolder folder;
    const std::string out = folder.File("out.wav");
    std::string error;

    // Failure with no file there: nothing appears, no temporary file stays.
    EXPECT_FALSE(SaveAtomically(out, Writer("partial", true), &error));
    EXPECT_EQ(error, "the samples could not be read");
    EXPECT_TRUE(folder.Files().empty());

    ASSERT_TRUE(SaveAtomically(out, Writer("first", false), &error)) << error;
    EXPECT_EQ(ReadAll(out), "first");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"out.wav"});

    // Failure over an existing file: it keeps its old contents.
    EXPECT_FALSE(SaveAtomically(out, Writer("second, cut short", true), &error));
    EXPECT_EQ(ReadAll(out), "first");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"out.wav"});

    ASSERT_TRUE(SaveAtomically(out, Writer("third", false), &error)) << error;
    EXPECT_EQ(ReadAll(out), "third");
}

TEST(WavSave, AMissingFolderIsReported) {
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(
        SaveAtomically(folder.File("no such folder\\out.wav"), Writer("x", false), &error));
    EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
}

} // namespace
} // namespace zm
