// WAV reading and writing without a document: layouts, round trips, bad input, the 8-bit rule,
// and the temporary-file save.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "document/bytes.h"
#include "document/wav_file.h"

namespace zm {
namespace {

using Bytes = std::vector<uint8_t>;

// The fields go in low byte first by shifting, so the bytes do not depend on the host's own order:
// 0x3E8 gives E8 03 00 00.
void Append32(Bytes* b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Takes a 32-bit value but keeps just its low 16 bits. Pcm relies on that to wrap its sample
// values, and a size of 0xFFFF passes through unchanged.
void Append16(Bytes* b, uint32_t v) {
    b->push_back(static_cast<uint8_t>(v));
    b->push_back(static_cast<uint8_t>(v >> 8));
}

// The size field holds the body's length without the pad byte, as RIFF wants it: a body of 3 bytes
// gives size 3 and a chunk of 12 bytes. The id must have at least four characters, since exactly
// four are copied.
Bytes Chunk(const char* id, const Bytes& body) {
    Bytes b(id, id + 4);
    Append32(&b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
    return b;
}

// The chunks are joined as they come, with no check, so a test can hand in broken or cut-off bytes
// and still get a matching RIFF size. That size counts "WAVE" and the chunks but not the eight
// bytes before it: a 24-byte format chunk and a 28-byte data chunk give 56 in a file of 64 bytes.
Bytes Riff(const std::vector<Bytes>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b{'R', 'I', 'F', 'F'};
    Append32(&b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A format chunk with a body of 16 bytes. Counted from the chunk's start, the channel count is at
// byte 10 and the bit depth at byte 22, which other tests read back from there. Pass `block` to
// give an alignment that contradicts the other fields, or where bits do not fill whole bytes: 12
// bits mono would come out as 12 / 8 = 1.
Bytes Fmt(int channels, uint32_t rate, int bits, int tag = 1, int block = -1) {
    if (block < 0) block = channels * bits / 8;
    Bytes b;
    Append16(&b, tag);
    Append16(&b, channels);
    Append32(&b, rate);
    // Computed in 32 bits, so a large rate wraps: 0x40000000 Hz in 16-bit stereo gives 0x40000000
    // * 4 = 0 here. The test of too high rates depends on such a chunk being buildable.
    Append32(&b, rate * block);
    Append16(&b, block);
    Append16(&b, bits);
    return Chunk("fmt ", b);
}

// An extensible PCM format chunk with the given valid bits and extension size (the chunk is
// always the 40 bytes of the standard extension).
Bytes Extensible(int channels, uint32_t rate, int bits, int validBits, int extension = 22) {
    Bytes b;
    Append16(&b, 0xFFFE);
    Append16(&b, channels);
    Append32(&b, rate);
    Append32(&b, rate * channels * bits / 8);
    Append16(&b, channels * bits / 8);
    Append16(&b, bits);
    // Written as given even if it does not match the 22 bytes that follow this field, which is how
    // the tests make extensions that are too short or run past the chunk.
    Append16(&b, extension);
    Append16(&b, validBits);
    Append32(&b, channels == 2 ? 3 : 4);
    // These sixteen bytes start at byte 24 of the body (2+2+4+4+2+2+2+2+4 before them), so a test
    // that wants another coding changes byte 8 + 24 of the finished chunk.
    for (uint8_t v : Bytes{1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71})
        b.push_back(v);
    return Chunk("fmt ", b);
}

// Fills a data chunk with a fixed pattern that differs from frame to frame and between channels,
// so swapped channels or shifted frames show up in a comparison. Frame 1 of channel 1 is 997 +
// 4099 = 5096 = 0x13E8: the bytes E8 13 at 16 bits, and just E8 at 8 bits. Zero frames give an
// empty data chunk.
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

// Builds a sampler chunk from pairs of first and last frame; the last frame belongs to the loop,
// so a loop over 100 frames ends at 99. The body has a 36-byte header with the loop count at byte
// 28, then 24 bytes a loop with the start at byte 8 and the end at byte 12. LoopsOf reads the same
// offsets.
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

// Builds a cue chunk from pairs of id and frame: a 4-byte count and 24 bytes a point, so one point
// makes a body of 28 bytes. The frame is written twice in each record, as its second and its last
// field.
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
    // The body is cut by the size field and not by the chunk's end, so the pad byte of an odd
    // chunk does not slip in before the tail. Chunk then works out the new size and padding.
    Bytes body(chunk.begin() + 8, chunk.begin() + 8 + size);
    body.insert(body.end(), tail.begin(), tail.end());
    const std::string id(chunk.begin(), chunk.begin() + 4);
    return Chunk(id.c_str(), body);
}

// A loaded file: its layout and its frames.
struct Loaded {
    WavLayout layout;
    // Samples of the channels interleaved, as the reader hands them over, so the frame count is
    // the size divided by the channel count.
    std::vector<int16_t> frames;
    int pieces = 0;
};

// Scans the bytes and then streams the frames, the order the reader needs because the layout says
// where the data lies. A failure is recorded against the running test but does not stop it. No
// choice for wide formats is passed, so 24-bit, 32-bit and floating point files do not load
// through this.
Loaded Load(const Bytes& file) {
    Loaded l;
    MemorySource source(file);
    std::string error;
    EXPECT_TRUE(ScanWav(source, &l.layout, &error)) << error;
    const int ch = l.layout.format.channels;
    EXPECT_TRUE(ReadWavFrames(
        source, l.layout,
        [&](const int16_t* f, int32_t n) {
            // Each piece is bounded by kPieceFrames, which tells a caller how large a piece it has
            // to be ready for.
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
    // The save data points at the caller's layout and source and its callback refers to `l`, so
    // all of them must live until WriteWav returns. `original` must hold the very bytes `l` was
    // scanned from, since the chunks that are kept are found by that layout.
    WavSaveData d;
    d.format = l.layout.format;
    // Derived from the samples held and not from the layout, so the count stays right when a test
    // has changed the samples.
    d.frames = static_cast<int32_t>(l.frames.size() / l.layout.format.channels);
    d.readFrames = [&](int32_t first, int32_t count, int16_t* out) {
        const size_t ch = l.layout.format.channels;
        // Offsets are in samples and the length in bytes: frame 10 of a stereo sound starts at
        // sample 20, and 5 frames take 5 * 2 * 2 = 20 bytes.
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

// Loads a file and saves it with the cues and sampler bytes it came with; the result must match to
// the last byte. That covers chunk order, pad bytes, unknown chunks and bytes left after the cue
// records. For 8-bit data it also needs narrowing to undo widening exactly.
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
        // The layout's own cues and sampler are passed back, which is what makes the document
        // count as unchanged; ChangedCuesAndLoopsAreWrittenFromTheDocument passes others.
        EXPECT_EQ(Save(l, &original, l.layout.cues, l.layout.sampler), c.file);
    }
}

TEST(WavRoundTrip, SamplesArePassedInPieces) {
    const Loaded l = Load(Riff({Fmt(2, 8000, 16), Pcm(kPieceFrames * 2 + 5, 2, 16)}));
    // Two full pieces and one of five frames: the last piece is allowed to be short, and no empty
    // piece may follow it.
    EXPECT_EQ(l.pieces, 3);
    EXPECT_EQ(l.frames.size(), static_cast<size_t>(kPieceFrames * 2 + 5) * 2);
}

// A sink or a source that loads and saves another file while a piece is on its way: the
// pieces of the outer pass come through as they were (the buffers that move pieces are kept
// from one use to the next, and a use inside another must not share them).
TEST(WavRoundTrip, AnotherFileReadAndWrittenWithinAPassLeavesItsPiecesAlone) {
    const Bytes outer = Riff({Fmt(2, 8000, 16), Pcm(kPieceFrames * 2 + 5, 2, 16)});
    // Mono 8-bit and longer than one piece, so the inner pass goes through the sample conversion
    // as well and uses its buffers more than once.
    const Bytes inner = Riff({Fmt(1, 11025, 8), Pcm(kPieceFrames + 3, 1, 8)});
    MemorySource innerSource(inner);
    // A complete load and save of another file, checked in itself, to be run in the middle of an
    // outer pass.
    auto throughAnother = [&] {
        const Loaded l = Load(inner);
        EXPECT_EQ(Save(l, &innerSource, {}, {}), inner);
    };
    // Loaded with nothing nested, as the reference for the two nested passes below.
    const Loaded plain = Load(outer);

    MemorySource source(outer);
    std::vector<int16_t> read;
    std::string error;
    EXPECT_TRUE(ReadWavFrames(
        source, plain.layout,
        [&](const int16_t* f, int32_t n) {
            // Runs before the piece is copied, on purpose: if the inner pass shared the buffer
            // behind `f`, the samples copied on the next line would already be overwritten.
            throughAnother();
            read.insert(read.end(), f, f + n * 2);
            return true;
        },
        &error))
        << error;
    EXPECT_TRUE(read == plain.frames) << "the pieces read changed under the inner pass";

    WavSaveData d;
    d.format = plain.layout.format;
    d.frames = plain.layout.frames;
    d.readFrames = [&](int32_t first, int32_t count, int16_t* out) {
        // Here the piece is filled first and the inner pass runs after it, the reverse of the
        // reading side. The writer takes the samples from `out` after this returns, so a shared
        // buffer would spoil them in between.
        std::memcpy(out, plain.frames.data() + first * 2, count * 2 * 2);
        throughAnother();
        return true;
    };
    d.original = &plain.layout;
    d.originalFile = &source;
    MemorySink sink;
    EXPECT_TRUE(WriteWav(sink, d, &error)) << error;
    EXPECT_TRUE(sink.bytes == outer) << "the pieces written changed under the inner pass";
}

TEST(WavRoundTrip, EightBitSamplesAreWidenedToTheHighByte) {
    const Loaded l = Load(Riff({Fmt(1, 8000, 8), Chunk("data", {0, 1, 127, 128, 255})}));
    // The result is (b - 128) * 256: 0 gives -32768, 127 gives -256, 128 gives 0 and 255 gives 127
    // * 256 = 32512. The low byte stays zero, so 32767 is not reached.
    EXPECT_EQ(l.frames, (std::vector<int16_t>{-32768, -32512, -256, 0, 32512}));
}

// The expected value is floor((v + 128) / 256) + 128, held at 255. Ties go up: 128 becomes 129,
// while -128 stays at 128. At the top, 32767 would give 256 and is held at 255; at the bottom,
// -32641 gives 0 and -32640 gives 1.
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

// The conversions of whole runs against those of one sample: every value, at every place in
// a piece of 16 and with a tail of every length; widening also in place, from the upper half.
TEST(WavRoundTrip, RunsConvertLikeSingleSamples) {
    std::vector<int16_t> all;
    // The counter is 32 bits wide because a 16-bit one could not pass 32767 and the loop would not
    // end.
    for (int32_t v = -32768; v <= 32767; ++v)
        all.push_back(static_cast<int16_t>(v));
    // Each round starts one sample later, which moves every value to another place within a group
    // of 16 and shortens the run by one, so the leftover at the end takes each length from 0 to
    // 15.
    for (int32_t skip = 0; skip < 17; ++skip) {
        const int32_t n = static_cast<int32_t>(all.size()) - skip;
        std::vector<uint8_t> narrow(static_cast<size_t>(n));
        NarrowSamples(all.data() + skip, n, narrow.data());
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(narrow[i], Narrow8(all[skip + i])) << all[skip + i];
    }
    std::vector<uint8_t> bytes;
    // Stepping by 7, which has no factor in common with 256, meets all 256 byte values once a
    // round in a mixed order. Three rounds give 768 bytes.
    for (int round = 0; round < 3; ++round)
        for (int32_t b = 0; b < 256; ++b)
            bytes.push_back(static_cast<uint8_t>(b * 7 + round));
    // Tries all lengths from 0 to 40 and then steps of 97 (137, 234 and so on up to 719), so short
    // runs are covered in full and longer ones with varied tails.
    for (int32_t n = 0; n <= static_cast<int32_t>(bytes.size()); n += n < 40 ? 1 : 97) {
        std::vector<int16_t> wide(static_cast<size_t>(n));
        WidenSamples(bytes.data(), n, wide.data());
        std::vector<int16_t> inPlace(static_cast<size_t>(n));
        // The buffer has 2n bytes and the source bytes sit in its upper n. Going from front to
        // back, sample i is written to bytes 2i and 2i + 1 and read from byte n + i. As 2i + 1 is
        // at most n + i, no byte is overwritten before it has been read; reading several samples
        // at once has to keep to this as well.
        auto* upper = reinterpret_cast<uint8_t*>(inPlace.data()) + n;
        std::copy(bytes.begin(), bytes.begin() + n, upper);
        WidenSamples(upper, n, inPlace.data());
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(wide[i], Widen8(bytes[i])) << n << " at " << i;
            ASSERT_EQ(inPlace[i], Widen8(bytes[i])) << n << " in place at " << i;
        }
    }
}

// Saves one loaded file twice with other markers than it came with: once with the same cue ids,
// and once with no cues and a loop the file did not have.
TEST(WavRoundTrip, ChangedCuesAndLoopsAreWrittenFromTheDocument) {
    const Bytes file =
        Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Cue({{1, 10}, {2, 20}}), Chunk("zfx1", {1})});
    const Loaded l = Load(file);
    MemorySource original(file);

    // Same ids, one moved: the record keeps its place and gets the new frame.
    const Bytes out = Save(l, &original, {{1, 10}, {2, 55}}, {});
    const Loaded back = Load(out);
    // An assertion and not an expectation, because the next line indexes the second cue.
    ASSERT_EQ(back.layout.cues.size(), 2u);
    EXPECT_EQ(back.layout.cues[1].position, 55);
    // A moved cue changes bytes inside its record and nothing else, so the file must not grow or
    // shrink.
    EXPECT_EQ(out.size(), file.size());

    // No cues and a new loop: the cue chunk goes, the sampler chunk comes at the end.
    const Bytes sampler =
        Load(Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Smpl({{5, 60}})})).layout.sampler;
    const Loaded other = Load(Save(l, &original, {}, sampler));
    EXPECT_TRUE(other.layout.cues.empty());
    EXPECT_EQ(other.layout.sampler, sampler);
    // The format, the data, zfx1 and the new sampler chunk; the cue chunk is gone without leaving
    // an empty one behind.
    ASSERT_EQ(other.layout.chunks.size(), 4u);
    // Built from exactly four characters, since the name in a chunk is compared by its length and
    // not by an end mark.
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
    // Clears the low byte, leaving values that 8 bits can hold exactly: 0x12E8 becomes 0x1200.
    // Without this the narrowing would round, and the comparison after reading back would fail.
    for (auto& s : l.frames)
        s = static_cast<int16_t>(s & 0xFF00);
    // Ten stereo frames are twenty samples; the first ten are kept and from here on stand for ten
    // mono frames.
    l.frames.resize(10);
    MemorySource original(file);
    // Scanned afresh because the layout in `l` has just been altered. The writer needs the one
    // that still describes the stereo 16-bit file, both to see that the format changed and to find
    // the chunks to keep.
    WavLayout originalLayout = Load(file).layout;
    WavSaveData d;
    d.format = l.layout.format;
    d.frames = 10;
    d.readFrames = [&](int32_t first, int32_t count, int16_t* out) {
        // With one channel a frame is a sample, so `first` is used as the offset directly.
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
    // The unknown chunk keeps its place between the format and the data although both of those
    // were written anew.
    EXPECT_EQ(std::string(back.layout.chunks[1].id, 4), "zfx1");
}

TEST(WavRoundTrip, ToleratedOddities) {
    // Extensible PCM is taken (and saved later as plain PCM); a RIFF size that claims more than
    // the file holds, bytes after the RIFF size, and a missing pad byte at the end are tolerated.
    Bytes extensible;
    // The same fields that Extensible(2, 8000, 16, 16) writes, set out by hand.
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
    // Changes the second byte of the size: 56 (0x38) becomes 0x1038 = 4152, while the file still
    // has 64 bytes.
    riffTooLarge[5] = 0x10;
    Bytes trailing = Riff({Fmt(1, 8000, 16), Pcm(10, 1, 16)});
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k', 9, 9, 9});
    // Nine frames of 8-bit mono make an odd data size, so Chunk added a pad byte. Taking it off
    // leaves the RIFF size one larger than what the file holds.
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
        // Checks the samples delivered as well as the frame count of the layout, so that stray
        // bytes at the end cannot come through as sound.
        EXPECT_EQ(l.frames.size(), static_cast<size_t>(c.channels * c.frames));
    }
}

struct BadCase {
    const char* name;
    Bytes file;
    const char* message; // a part of the one-line reason
};

TEST(WavBadInput, EachFaultIsRefusedWithItsReason) {
    // The added LIST chunk claims 0x03E8 = 1000 bytes and has four.
    const Bytes chunkPastEnd =
        Riff({Fmt(1, 8000, 16), Pcm(10, 1, 16),
              Bytes{'L', 'I', 'S', 'T', 0xE8, 0x03, 0, 0, 'I', 'N', 'F', 'O'}});
    // Two channels of 32 bits: a block of 8 bytes, which also sets the byte rate of 44100 * 8. The
    // fields agree with one another, so the refusal can come from the sample type alone.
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
        {"extensible float, no choice made", extensibleFloat,
         "32-bit floating point, extensible: the editor works on 16-bit samples; open it with "
         "--bits 16"},
        {"extensible, neither PCM nor float",
         [] {
             Bytes f = Extensible(1, 8000, 16, 16);
             // Byte 24 of the body, after the chunk's 8-byte header, is the first of the sixteen
             // bytes that tell the coding; Extensible puts 1 there and the floating point case
             // above 3.
             f[8 + 24] = 2;
             return Riff({f, Pcm(4, 1, 16)});
         }(),
         "extensible, neither PCM nor floating point"},
        {"big-endian",
         [] {
             // The first four characters are the sole change and the numbers stay little-endian,
             // so the file has to be recognised by its id before any size is read from it.
             Bytes f = Riff({Fmt(1, 8000, 16), Pcm(4, 1, 16)});
             f[3] = 'X';
             return f;
         }(),
         "a big-endian (RIFX) WAV file"},
        {"odd-size format chunk without its pad byte",
         [] {
             Bytes f = Fmt(1, 8000, 16);
             f[4] = 17; // one byte more, and no pad byte after it
             // Makes the body 17 bytes long to match the size. The next chunk then starts at byte
             // 12 + 25 = 37, where a reader that counts the pad byte looks at 38.
             f.push_back(0);
             return Riff({f, Pcm(4, 1, 16)});
         }(),
         "the 'fmt ' chunk (17 bytes, an odd size) is written without its pad byte: the 'data' "
         "chunk after it starts one byte early"},
        {"RF64, a chunk whose size in the ds64 table passes every offset",
         [] {
             // The 24 zero bytes take the place of the three 64-bit sizes at the start of the
             // chunk. After them comes a table with one entry: an id and a 64-bit size, low half
             // first.
             Bytes ds64(24, 0);
             Append32(&ds64, 1);
             ds64.insert(ds64.end(), {'J', 'U', 'N', 'K'});
             // With the high half below this is 2^64 - 16. Added to an offset within the file it
             // would wrap round to a small number, so the check against the end must not be done
             // by plain addition.
             Append32(&ds64, 0xFFFFFFF0);
             Append32(&ds64, 0xFFFFFFFF);
             // The JUNK chunk's own size is all ones, which sends the reader to the table for the
             // real one.
             Bytes f = Riff({Chunk("ds64", ds64), Fmt(1, 8000, 16), Pcm(4, 1, 16),
                             Bytes{'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}});
             std::memcpy(f.data(), "RF64", 4);
             return f;
         }(),
         "the 'JUNK' chunk (18446744073709551600 bytes) runs past the end"},
        {"RF64 without its ds64 chunk",
         [] {
             Bytes f = Riff({Fmt(1, 8000, 16), Pcm(4, 1, 16)});
             std::memcpy(f.data(), "RF64", 4);
             return f;
         }(),
         "an RF64 file without its 'ds64' chunk first"},
        {"compressed", Riff({Fmt(1, 44100, 4, 2, 256), Pcm(0, 1, 16)}), "compressed"},
        {"three channels", Riff({Fmt(3, 44100, 16), Pcm(0, 1, 16)}), "3 channels"},
        {"wrong block alignment", Riff({Fmt(2, 44100, 16, 1, 2), Pcm(4, 2, 16)}),
         "block alignment"},
        {"no data", Riff({Fmt(1, 8000, 16)}), "no 'data'"},
        {"no format", Riff({Pcm(4, 1, 16)}), "before the 'fmt '"},
        {"chunk past the end", chunkPastEnd, "'LIST' chunk (1000 bytes) runs past the end"},
        {"partial frame", Riff({Fmt(2, 8000, 16), Chunk("data", {0, 0, 0, 0, 0, 0})}),
         "whole number of frames"},
        {"two data chunks", Riff({Fmt(1, 8000, 16), Pcm(2, 1, 16), Pcm(2, 1, 16)}),
         "more than one 'data'"},
        {"more loops claimed than held",
         [] {
             Bytes s = Smpl({{1, 2}});
             // Byte 28 of the body is the loop count; it now says 2 while the chunk still holds
             // one loop.
             s[8 + 28] = 2;
             return Riff({Fmt(1, 8000, 16), Pcm(10, 1, 16), s});
         }(),
         "claims 2 loops"},
        {"extension of 0 bytes", Riff({Extensible(2, 8000, 16, 16, 0), Pcm(4, 2, 16)}),
         "an extension of 0 bytes"},
        {"extension of 21 bytes", Riff({Extensible(2, 8000, 16, 16, 21), Pcm(4, 2, 16)}),
         "an extension of 21 bytes"},
        {"extension past the chunk", Riff({Extensible(2, 8000, 16, 16, 0xFFFF), Pcm(4, 2, 16)}),
         "an extension of 65535 bytes in a 'fmt ' chunk of 40"},
        {"no valid bits", Riff({Extensible(1, 8000, 16, 0), Pcm(4, 1, 16)}),
         "0 valid bits in 16-bit samples"},
        {"more valid bits than the container", Riff({Extensible(1, 8000, 8, 9), Pcm(4, 1, 8)}),
         "9 valid bits in 8-bit samples"},
        {"rate 0", Riff({Fmt(1, 0, 16), Pcm(4, 1, 16)}), "invalid sample rate 0 Hz"},
        {"byte rate past 32 bits, 16-bit stereo", Riff({Fmt(2, 0x40000000, 16), Pcm(4, 2, 16)}),
         "invalid sample rate 1073741824 Hz (1 to 1073741823 for 2 channel(s) of 16 bits)"},
        {"rate past the record's field, 8-bit mono", Riff({Fmt(1, 0x80000000u, 8), Pcm(4, 1, 8)}),
         "invalid sample rate 2147483648 Hz (1 to 2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.file);
        WavLayout layout;
        std::string error;
        EXPECT_FALSE(ScanWav(source, &layout, &error));
        // A part of the text is enough, so wording around it may change, but numbers and chunk
        // names quoted in a case are fixed by it. The line after also requires the reason to stay
        // on one line.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// Two limits meet here. The byte rate must fit in 32 bits: 0x3FFFFFFF * 4 = 0xFFFFFFFC for 16-bit
// stereo. The rate itself must fit in a signed 32-bit field, which is what limits 8-bit mono at
// 0x7FFFFFFF. EachFaultIsRefusedWithItsReason tries rates just past both.
TEST(WavFormats, RatesAreTakenUpToWhereTheByteRateFits) {
    const struct {
        const char* name;
        Bytes format;
        int32_t rate;
    } cases[] = {
        {"1 Hz", Fmt(2, 1, 16), 1},
        {"highest for 16-bit stereo", Fmt(2, 0x3FFFFFFF, 16), 0x3FFFFFFF},
        {"highest for 16-bit mono", Fmt(1, 0x7FFFFFFF, 16), 0x7FFFFFFF},
        {"highest for 8-bit mono (the record's field)", Fmt(1, 0x7FFFFFFF, 8), 0x7FFFFFFF},
        {"extensible, 12 of 16 bits valid", Extensible(2, 48000, 16, 12), 48000},
        {"extensible, extension longer than the standard",
         [] {
             // The extension claims 24 bytes, so the chunk needs 18 + 24 = 42 bytes; the size and
             // the two bytes added next make that true.
             Bytes f = Extensible(1, 8000, 16, 16, 24);
             f[4] = 42; // chunk size 42: two more bytes
             f.insert(f.end(), {0, 0});
             return f;
         }(),
         8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The channel count and the bit depth are taken from the low bytes of their fields in the
        // chunk, which lie at the same place in the plain and the extensible form.
        const Bytes file = Riff({c.format, Pcm(6, c.format[10], c.format[22])});
        const Loaded l = Load(file);
        EXPECT_EQ(l.layout.format.samplesPerSec, c.rate);
        EXPECT_TRUE(l.layout.warnings.empty());
        // Saved as plain PCM with a byte rate that is still right.
        MemorySource original(file);
        const Bytes saved = Save(l, &original, {}, {});
        const Loaded back = Load(saved);
        EXPECT_EQ(back.layout.format.samplesPerSec, c.rate);
        EXPECT_EQ(back.frames, l.frames);
        // Byte 20 is where the body of the format chunk starts, after 12 bytes of RIFF header and
        // 8 of chunk header. It holds because the format comes first in these files and is saved
        // in that place.
        const uint8_t* f = saved.data() + 20;
        const uint32_t byteRate = f[8] | (f[9] << 8) | (f[10] << 16) | (uint32_t(f[11]) << 24);
        // Multiplied in 64 bits on this side, so a byte rate that wrapped in the file would not
        // agree by wrapping here too.
        EXPECT_EQ(byteRate, static_cast<uint64_t>(c.rate) * l.layout.format.channels *
                                l.layout.format.bitsPerSample / 8);
    }
    EXPECT_EQ(MaxSampleRate(2, 16), 0x3FFFFFFF);
    EXPECT_EQ(MaxSampleRate(1, 16), 0x7FFFFFFF);
    EXPECT_EQ(MaxSampleRate(1, 8), 0x7FFFFFFF);
}

// Samples of a wide format: integers given on the container's scale, or fractions of full
// scale; each also as the 16-bit value rounded to the nearest step (ties up), worked out here.
struct WideSamples {
    Bytes data;                 // the 'data' body
    std::vector<int16_t> round; // the nearest 16-bit steps
    std::vector<bool> exact;    // already a whole 16-bit step
};

// Makes test samples along with the expected result. The container must be wider than 16 bits,
// because half a step is 1 << (shift - 1). At least one sample beyond the ten special ones is
// needed to reach the pseudo-random part.
WideSamples IntegerSamples(int containerBits, int validBits, int count) {
    WideSamples w;
    const int shift = containerBits - 16;
    const int64_t top = (int64_t{1} << (containerBits - 1)) - 1, bottom = -top - 1;
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        int64_t v;
        // The places where rounding can go wrong: zero, one unit either side, both ends of the
        // range, exactly half a step up and down, one and a half steps, one whole step, and a
        // value half a step below the top.
        const int64_t special[] = {0,
                                   1,
                                   -1,
                                   top,
                                   bottom,
                                   int64_t{1} << (shift - 1),
                                   -(int64_t{1} << (shift - 1)),
                                   int64_t{3} << (shift - 1),
                                   int64_t{1} << shift,
                                   top - (int64_t{1} << (shift - 1))};
        if (i < 10) {
            v = special[i];
        } else {
            // A fixed seed and 32-bit wrapping make the same sequence on each run, so a failing
            // index can be looked up again. The next line keeps the top bits of it, sign included.
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<int32_t>(seed) >> (32 - containerBits);
        }
        // With 20 valid bits of 24 this clears the low 4 bits, turning -1 into -16; with all bits
        // valid it changes nothing. It comes before the bytes and the expectations are made, so
        // both describe the same value.
        v &= ~((int64_t{1} << (containerBits - validBits)) - 1); // only the valid bits
        for (int b = 0; b < containerBits / 8; ++b)
            w.data.push_back(static_cast<uint8_t>(v >> (8 * b)));
        // Adds half a step and shifts down, so ties go up: with 24 bits, 128 gives 1, -128 gives 0
        // and 384 gives 2. The highest value, 8388607, would give 32768 and is held at 32767 on
        // the next line.
        const int64_t r = (v + (int64_t{1} << (shift - 1))) >> shift;
        w.round.push_back(static_cast<int16_t>(std::min<int64_t>(r, 32767)));
        w.exact.push_back((v & ((int64_t{1} << shift) - 1)) == 0);
    }
    return w;
}

// The floating point counterpart of IntegerSamples, for 32 or 64 bits. Three of its special
// values, 1.0, 1.5 and -2.0, lie outside what 16 bits can hold; -1.0 is just inside.
WideSamples FloatSamples(int bits, int count) {
    WideSamples w;
    uint32_t seed = 777;
    for (int i = 0; i < count; ++i) {
        const double special[] = {0.0,  0.5,          -1.0,        1.0,          1.5,
                                  -2.0, 0.25 / 32768, 0.5 / 32768, -0.5 / 32768, 32767.0 / 32768};
        double x;
        if (i < 10) {
            x = special[i];
        } else {
            seed = seed * 1664525u + 1013904223u;
            // Scaled to stay within 0.99 of full scale, so these samples add nothing to the three
            // clipped ones that the test counts.
            x = (static_cast<int32_t>(seed) / 2147483648.0) * 0.99;
        }
        if (bits == 32) {
            const float f = static_cast<float>(x);
            // Takes back the value as a float holds it. The expectation is then worked out from
            // what is stored, not from digits lost in the conversion.
            x = f;
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&f);
            w.data.insert(w.data.end(), p, p + 4);
        } else {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&x);
            w.data.insert(w.data.end(), p, p + 8);
        }
        const double y = x * 32768.0;
        // Half a step up goes to 1 and half a step down to 0, like the integer rule; 1.0 gives
        // 32768 and is held at 32767.
        w.round.push_back(static_cast<int16_t>(std::clamp(std::floor(y + 0.5), -32768.0, 32767.0)));
        // Samples at or beyond the ends count as exact as well, which means that dithering must
        // leave them at the limit.
        w.exact.push_back(y == std::floor(y) || y >= 32767 || y <= -32768);
    }
    return w;
}

// An RF64 file of the given format and data chunk: its sizes in the 'ds64' chunk.
Bytes Rf64(const Bytes& format, const Bytes& dataBody) {
    Bytes ds64;
    // "WAVE" (4), the ds64 chunk (8 + 28 = 36), the format chunk, and the data chunk with its
    // header and pad byte. It must agree with the order in which the chunks are joined below.
    const uint64_t riff = 4 + 36 + format.size() + 8 + dataBody.size() + (dataBody.size() & 1);
    for (uint64_t v : {riff, uint64_t{dataBody.size()}, uint64_t{0}})
        for (int i = 0; i < 8; ++i)
            ds64.push_back(static_cast<uint8_t>(v >> (8 * i)));
    // An empty table: no chunk other than the data takes its size from here. It brings the body to
    // 28 bytes.
    Append32(&ds64, 0);
    Bytes f = Riff({Chunk("ds64", ds64), format, Chunk("data", dataBody)});
    std::memcpy(f.data(), "RF64", 4);
    // Riff and Chunk have written real 32-bit sizes; this one and the data's are replaced with all
    // ones, so that the reader has to use the 64-bit sizes.
    Put32(f.data() + 4, 0xFFFFFFFF);
    const size_t dataAt = 12 + 36 + format.size();
    Put32(f.data() + dataAt + 4, 0xFFFFFFFF);
    return f;
}

// Takes each wide format through its stages with one layout object: refused without a choice,
// described, then read rounded and dithered. Since the object is scanned into again and again,
// nothing from an earlier scan may remain in it.
TEST(WavFormats, WideFilesAreDescribedAndConvertedTo16Bits) {
    const int n = 600; // frames of a mono file, 300 of a stereo one
    const struct {
        const char* name;
        Bytes format;
        WideSamples samples;
        // Used twice: as the description of the storage, and as the start of the refusal's text.
        const char* described;
        bool rf64 = false;
    } cases[] = {
        {"24-bit", Fmt(2, 48000, 24), IntegerSamples(24, 24, n), "24-bit PCM"},
        {"32-bit", Fmt(1, 48000, 32), IntegerSamples(32, 32, n), "32-bit PCM"},
        {"24-bit extensible", Extensible(2, 48000, 24, 24), IntegerSamples(24, 24, n),
         "24-bit PCM, extensible"},
        {"20 bits valid of 24", Extensible(1, 48000, 24, 20), IntegerSamples(24, 20, n),
         "24-bit PCM (20 bits valid), extensible"},
        {"32-bit float", Fmt(1, 44100, 32, 3), FloatSamples(32, n), "32-bit floating point"},
        {"64-bit float", Fmt(2, 44100, 64, 3), FloatSamples(64, n), "64-bit floating point"},
        {"RF64, 24-bit", Fmt(2, 48000, 24), IntegerSamples(24, 24, n), "24-bit PCM, RF64", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = c.rf64 ? Rf64(c.format, c.samples.data)
                                  : Riff({c.format, Chunk("LIST", {'I', 'N', 'F', 'O'}),
                                          Chunk("data", c.samples.data)});
        const int channels = c.format[10];
        MemorySource source(file);
        WavLayout layout;
        std::string error;
        // Without a choice: refused, saying how to open it.
        EXPECT_FALSE(ScanWav(source, &layout, &error));
        EXPECT_TRUE(layout.needsChoice);
        EXPECT_EQ(error, std::string(c.described) + ": the editor works on 16-bit samples; " +
                             kWideChoices);
        ASSERT_TRUE(ScanWav(source, &layout, &error, WideFormat::Describe)) << error;
        EXPECT_EQ(DescribeStorage(layout.storage), c.described);
        EXPECT_EQ(layout.frames, n / channels);
        // The format tells what the editor works on, 16 bits, while the storage part of the layout
        // goes on describing the file's own samples.
        EXPECT_EQ(layout.format.bitsPerSample, 16);
        EXPECT_TRUE(layout.warnings.empty());
        // Rounded: the nearest steps; dithered: whole steps as they are, the others one step
        // at most from the nearest; a range read alone is the same as in the stream.
        for (WideFormat wide : {WideFormat::Round, WideFormat::Dither}) {
            ASSERT_TRUE(ScanWav(source, &layout, &error, wide)) << error;
            std::vector<int16_t> frames;
            ASSERT_TRUE(ReadWavFrames(
                source, layout,
                [&](const int16_t* f, int32_t count) {
                    frames.insert(frames.end(), f, f + count * channels);
                    return true;
                },
                &error));
            ASSERT_EQ(frames.size(), static_cast<size_t>(n));
            int moved = 0;
            for (int i = 0; i < n; ++i) {
                // Samples that are already whole steps must come out unchanged under dithering
                // too, so they share the strict comparison with rounding.
                if (wide == WideFormat::Round || c.samples.exact[i]) {
                    ASSERT_EQ(frames[i], c.samples.round[i]) << "sample " << i;
                } else {
                    ASSERT_LE(std::abs(frames[i] - c.samples.round[i]), 1) << "sample " << i;
                    // Counts samples that dithering took to a neighbouring step. Without this
                    // count, plain rounding would pass as dithering.
                    moved += frames[i] != c.samples.round[i];
                }
            }
            if (wide == WideFormat::Dither) {
                EXPECT_GT(moved, 0) << "no dither at all";
            }
            // Seven frames from the middle: frame 100 in mono and frame 50 in stereo, sample 100
            // in both. For the dithered reading this means the noise must follow from a sample's
            // position and not from where a reading began.
            std::vector<int16_t> range(static_cast<size_t>(7 * channels));
            ASSERT_TRUE(ReadWavFrameRange(source, layout, 100 / channels, 7, range.data()));
            EXPECT_TRUE(std::equal(range.begin(), range.end(),
                                   frames.begin() + (100 / channels) * channels));
        }
        // Asked of the file's samples, so the choice last scanned with does not matter to the
        // expected count. Integers cannot go past full scale and give 0.
        EXPECT_EQ(CountClipped(source, layout),
                  layout.storage.coding == SampleCoding::Float ? 3 : 0); // 1.0, 1.5 and -2.0
    }
}

TEST(WavFormats, TwelveBitsInSixteenAreTheSixteenBitSamples) {
    const Bytes data = Chunk("data", {0x10, 0x80, 0xF0, 0x7F, 0, 0, 0x30, 0x12});
    // The block size of 2 is given because Fmt would work out 12 / 8 = 1.
    const Loaded l = Load(Riff({Fmt(1, 8000, 12, 1, 2), data}));
    EXPECT_EQ(l.layout.format.bitsPerSample, 16);
    EXPECT_EQ(DescribeStorage(l.layout.storage), "16-bit PCM (12 bits valid)");
    // The stored words are taken as they stand, with no shift: the bytes 10 80 are 0x8010 =
    // -32752, and F0 7F are 0x7FF0 = 32752.
    EXPECT_EQ(l.frames, (std::vector<int16_t>{-32752, 32752, 0, 0x1230}));
}

// Reads the loops back from the raw sampler bytes, at the offsets Smpl writes, so that a test sees
// what was really kept or corrected there.
std::vector<std::pair<uint32_t, uint32_t>> LoopsOf(const WavLayout& layout) {
    std::vector<std::pair<uint32_t, uint32_t>> loops;
    const Bytes& s = layout.sampler;
    auto get = [&](size_t at) {
        return s[at] | (s[at + 1] << 8) | (s[at + 2] << 16) | (uint32_t(s[at + 3]) << 24);
    };
    // The size is tested before the count is read, so a layout without sampler data gives no loops
    // and does not read past its end. The count is trusted to match the loops held.
    for (uint32_t i = 0; s.size() >= 36 && i < get(28); ++i)
        loops.emplace_back(get(36 + 24 * i + 8), get(36 + 24 * i + 12));
    return loops;
}

// A sound written to a pipe: the sizes the writer could not go back to fix.
Bytes Streamed(uint32_t riffSize, uint32_t dataSize, const Bytes& samples) {
    // Starts from a header with just the format, 36 bytes, and adds the data header by hand: Chunk
    // would fill in a true size and a pad byte, which a writer to a pipe cannot do.
    Bytes b = Riff({Fmt(2, 8000, 16)});
    for (int i = 0; i < 4; ++i)
        b[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Append32(&b, dataSize);
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

TEST(WavMended, ReadWithOneWarningAndSavedValid) {
    const Bytes pcm = Pcm(50, 2, 16);
    // Leaves out the 8-byte chunk header; 50 stereo frames of 16 bits are 200 bytes.
    const Bytes samples(pcm.begin() + 8, pcm.end()); // 200 bytes
    Bytes oddTail = samples;
    oddTail.insert(oddTail.end(), {1, 2, 3});
    Bytes cutShort = Riff({Fmt(1, 8000, 16), Chunk("LIST", {'I', 'N', 'F', 'O'}), Pcm(100, 1, 16)});
    // Of the 200 data bytes 149 remain: 74 whole frames (148 bytes) and one byte over. The 52
    // bytes reported missing are counted from the last whole frame, 200 - 148, and make 26 frames.
    cutShort.resize(cutShort.size() - 51);
    const struct {
        const char* name;
        Bytes file;
        const char* warning; // a part of the one warning
        int32_t frames;
        // The loops expected after reading, with corrected ends and without the ones left out; the
        // saved file must have the same.
        std::vector<std::pair<uint32_t, uint32_t>> loops;
        std::vector<uint32_t> cueIds;
    } cases[] = {
        {"data size all ones", Streamed(0xFFFFFFFF, 0xFFFFFFFF, samples),
         "gives no size (0xFFFFFFFF, as written to a pipe); read to the end of the file: 50 "
         "frames",
         50},
        {"data size 0, RIFF size 0", Streamed(0, 0, samples), "gives no size (0x00000000", 50},
        {"data size 0, RIFF size of the header alone", Streamed(36, 0, samples),
         "read to the end of the file: 50 frames", 50},
        {"no size and a partial last frame", Streamed(0xFFFFFFFF, 0xFFFFFFFF, oddTail),
         "50 frames, the last 3 bytes (less than a frame) left out", 50},
        {"data size a pipe writer gives for an unknown length",
         Streamed(0x7FFFF024, 0x7FFFF000, samples),
         "gives no size (0x7FFFF000, the size a writer to a pipe gives for an unknown length); "
         "read to the end of the file: 50 frames",
         50},
        {"data cut short", cutShort,
         "'data' chunk (200 bytes) runs past the end of the file; read up to the last whole "
         "frame: 74 frames, 52 bytes missing (26 frames)",
         74},
        {"loop ending at the frame count",
         Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Smpl({{10, 100}, {0, 99}})}),
         "loop 0 (frames 10 to 100) ends at the frame count (100 frames); taken as ending at the "
         "last frame, 99",
         100,
         {{10, 99}, {0, 99}}},
        {"loop outside",
         Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Smpl({{0, 5}, {100, 100}})}),
         "loop 1 (frames 100 to 100) lies outside the data (100 frames); left out",
         100,
         {{0, 5}}},
        {"loop backwards",
         Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Smpl({{50, 40}, {0, 5}, {7, 8}})}),
         "loop 0 (frames 50 to 40) starts after its end; left out",
         100,
         {{0, 5}, {7, 8}}},
        {"loop in an empty sound", Riff({Smpl({{0, 0}}), Fmt(1, 8000, 16), Pcm(0, 1, 16)}),
         "loop 0 (frames 0 to 0) lies outside the data (0 frames)", 0},
        {"file cut inside the last chunk's header",
         [] {
             Bytes f = Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Cue({{1, 5}})});
             // The cue chunk is an 8-byte header and a body of 28. Taking off the body and three
             // bytes more ends the file within the header, where the name can be read but the size
             // cannot.
             f.resize(f.size() - 28 - 3); // 5 of the cue chunk's 8 header bytes are left
             return f;
         }(),
         "the file ends inside the header of a chunk ('cue ', 5 of its 8 bytes); that chunk is "
         "left out",
         100},
        {"zero bytes between chunks",
         [] {
             // The run starts at 12 + 24 + 8 + 200 = 244. Its odd length puts the cue chunk at
             // byte 4343, so the search for the next chunk must work at odd offsets as well.
             Bytes f = Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Bytes(4099, 0), Cue({{1, 5}})});
             return f;
         }(),
         "4099 zero bytes where a chunk should start (from byte 244) are no chunk; skipped",
         100,
         {},
         {1}},
        {"zero tail", Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Bytes(3, 0)}),
         "the last 3 bytes (from byte 244) begin with zero bytes where a chunk should start: no "
         "chunks; left out",
         100},
        {"sampler chunk too short for its header",
         Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Chunk("smpl", {})}),
         "the 'smpl' chunk (0 bytes) is too short for its 36-byte header: no loops read from it, "
         "and it is not saved",
         100},
        {"cue chunk too short for its header",
         Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Chunk("cue ", {0, 0})}),
         "the 'cue ' chunk (2 bytes) is too short for its 4-byte header: no cue points read from "
         "it, and it is not saved",
         100},
        {"cue past the end",
         Riff({Fmt(1, 8000, 16), Pcm(100, 1, 16), Cue({{4, 101}, {5, 100}, {6, 0}})}),
         "cue point 4 at frame 101 lies outside the data (100 frames); left out",
         100,
         {},
         {5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = Load(c.file);
        // Exactly one, so that a single fault is not reported again by a later check. It must hold
        // before the first warning is looked at.
        ASSERT_EQ(l.layout.warnings.size(), 1u);
        EXPECT_NE(l.layout.warnings[0].find(c.warning), std::string::npos) << l.layout.warnings[0];
        EXPECT_EQ(l.layout.warnings[0].find('\n'), std::string::npos);
        EXPECT_EQ(l.layout.frames, c.frames);
        EXPECT_EQ(LoopsOf(l.layout), c.loops);
        std::vector<uint32_t> ids;
        for (const WavCue& cue : l.layout.cues)
            ids.push_back(cue.id);
        EXPECT_EQ(ids, c.cueIds);

        // The saved file is valid: read again without a warning, the same sound, sizes that
        // add up.
        MemorySource original(c.file);
        const Bytes saved = Save(l, &original, l.layout.cues, l.layout.sampler);
        const Loaded back = Load(saved);
        // The mended state is what gets written: the second reading finds nothing to warn about,
        // with the same sound, loops and number of cues.
        EXPECT_TRUE(back.layout.warnings.empty());
        EXPECT_EQ(back.frames, l.frames);
        EXPECT_EQ(LoopsOf(back.layout), c.loops);
        EXPECT_EQ(back.layout.cues.size(), c.cueIds.size());
        const uint32_t riffSize =
            saved[4] | (saved[5] << 8) | (saved[6] << 16) | (uint32_t(saved[7]) << 24);
        // The file's length without the id and the size field itself, so the wrong RIFF size of
        // the input must not be carried over.
        EXPECT_EQ(riffSize, saved.size() - 8);
        EXPECT_EQ(back.layout.dataSize, static_cast<uint32_t>(c.frames) * l.layout.format.channels *
                                            l.layout.format.bitsPerSample / 8);
    }
}

TEST(WavMended, AnEmptyDataChunkWithChunksAfterItIsNotAStream) {
    // A RIFF size that counts what follows: the bytes after an empty data chunk are chunks.
    const Bytes file = Riff({Fmt(1, 8000, 16), Pcm(0, 1, 16), Chunk("LIST", {'I', 'N', 'F', 'O'})});
    // The RIFF size here is 4 + 24 + 8 + 12 = 48 and takes in the LIST chunk. In the pipe case
    // with size 36 the RIFF size ends right after the empty data header, and that is how the two
    // are told apart.
    const Loaded l = Load(file);
    EXPECT_EQ(l.layout.frames, 0);
    EXPECT_TRUE(l.layout.warnings.empty());
    EXPECT_EQ(l.layout.chunks.size(), 3u);
}

// The ending is matched without regard to case, ".wave" counts too, and there must be a name
// before it: ".wav" alone is refused. Only the last ending matters, so "out.wav.txt" is not taken.
TEST(WavNames, OnlyWavNamesAreOutputs) {
    const struct {
        const char* name;
        bool wav;
    } cases[] = {{"out.wav", true},   {"OUT.WAV", true},      {"x.Wave", true}, {"a\\b.wav", true},
                 {"out.flac", false}, {"out.wav.txt", false}, {"wav", false},   {".wav", false},
                 {"out", false},      {"out.wavx", false},    {"-", false}};
    for (const auto& c : cases)
        EXPECT_EQ(HasWavExtension(c.name), c.wav) << c.name;
}

// A file of any size: the header bytes it was given, zeros after them.
class SparseSource : public ByteSource {
  public:
    SparseSource(Bytes head, uint64_t size) : head_(std::move(head)), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, uint32_t size) override {
        // A read that would pass the end fails as a whole and leaves the buffer untouched; the sum
        // is made in 64 bits, so large offsets do not wrap.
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

// The largest size taken is 0x7FFF0000 bytes of 16-bit samples; one stereo frame more is refused.
// 8-bit data of 0x3FFF8000 bytes doubles to exactly that limit, and 0x40000000 doubles to
// 0x80000000, past it.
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
        // Worked out after the data header has been added, so it counts everything after the first
        // eight bytes, as a sound file of that length would say. The refusal then has no other
        // cause than the length.
        const uint32_t riffSize = static_cast<uint32_t>(head.size() - 8 + c.dataSize);
        std::memcpy(head.data() + 4, &riffSize, 4);
        // Claims the full length without holding it, so sizes near 2 GB cost no memory.
        SparseSource source(head, head.size() + c.dataSize);
        WavLayout layout;
        std::string error;
        EXPECT_EQ(ScanWav(source, &layout, &error), c.taken) << error;
        if (!c.taken) {
            EXPECT_NE(error.find("too long"), std::string::npos) << error;
        }
    }
}

// A file of any size made as it is read: a head, a unit repeated `units` times, then zeros; it
// counts the reads.
class MadeSource : public ByteSource {
  public:
    MadeSource(Bytes head, Bytes unit, uint64_t units, uint64_t size)
        : head_(std::move(head)), unit_(std::move(unit)), units_(units), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, uint32_t size) override {
        // Counted before the range check, so failed reads count towards a case's limit as well.
        ++reads;
        if (offset + size > size_) return false;
        auto* p = static_cast<uint8_t*>(buffer);
        // With no units this is the end of the head. The branch that divides by the unit's size is
        // then never reached, which is why an empty unit is allowed.
        const uint64_t unitsEnd = head_.size() + units_ * unit_.size();
        for (uint32_t i = 0; i < size; ++i) {
            const uint64_t at = offset + i;
            p[i] = at < head_.size() ? head_[static_cast<size_t>(at)]
                   : at < unitsEnd ? unit_[static_cast<size_t>((at - head_.size()) % unit_.size())]
                                   : 0;
        }
        return true;
    }
    int reads = 0;

  private:
    Bytes head_, unit_;
    uint64_t units_, size_;
};

// Works on its own copy, so the same sound can serve several cases with different sizes.
Bytes WithRiffSize(Bytes file, uint32_t size) {
    std::memcpy(file.data() + 4, &size, 4);
    return file;
}

TEST(WavLargeInputs, TheChunkListCostsWhatItKeeps) {
    // What a recording whose sizes wrapped past 4 GB looks like, a sparse file, many tiny
    // chunks, and sizes that point past 4 GB: each is read or refused with one line, keeping
    // only the chunks there are, in a number of reads that does not grow with zeros.
    const Bytes sound = Riff({Fmt(2, 44100, 16), Pcm(1000, 2, 16)});
    const Bytes tiny = Chunk("tiny", {});
    const uint64_t mb = 1 << 20, gb = 1ull << 30;
    const struct {
        const char* name;
        Bytes head;
        Bytes unit;
        uint64_t units, size;
        size_t chunks;    // 0: refused
        const char* text; // a part of the one warning, or of the refusal
        // A limit on the work done. A million chunks of 8 bytes in 200 reads can only be met by
        // reading headers in blocks, and gigabytes of zeros in 40 reads only by not reading all of
        // them.
        int maxReads;
    } cases[] = {
        {"256 MB of zeros after the data, counted by the RIFF size",
         WithRiffSize(sound, static_cast<uint32_t>(sound.size() - 8 + 256 * mb)),
         {},
         0,
         sound.size() + 256 * mb,
         2,
         "bytes (from byte 4044) begin with zero bytes where a chunk should start",
         40},
        {"a sparse 6 GB file, RIFF size unknown",
         WithRiffSize(sound, 0xFFFFFFFF),
         {},
         0,
         6 * gb,
         2,
         "the last 6442446900 bytes (from byte 4044) begin with zero bytes",
         40},
        {"a million tiny chunks", WithRiffSize(sound, 4036 + 8000000), tiny, 1000000,
         sound.size() + 8000000, 1000002, "", 200},
        {"more chunks than any file needs", WithRiffSize(sound, 0xFFFFFFFF), tiny, kMaxChunks,
         sound.size() + 8 * kMaxChunks, 0, "more than 4194304 chunks", 1000},
        {"a chunk size past 4 GB", WithRiffSize(sound, 4036 + 8),
         Bytes{'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0xFF}, 1, sound.size() + 8, 0,
         "the 'JUNK' chunk (4294967280 bytes) runs past the end", 10},
        {"a chunk size past 4 GB in a sparse file of 5 GB, then data",
         WithRiffSize(Riff({Fmt(2, 44100, 16), Chunk("JUNK", {})}), 0xFFFFFFFF),
         Bytes{'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0xFF}, 1, 5 * gb, 0, "no 'data' chunk", 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MadeSource source(c.head, c.unit, c.units, c.size);
        WavLayout layout;
        std::string error;
        const bool read = ScanWav(source, &layout, &error);
        EXPECT_EQ(read, c.chunks != 0) << error;
        // Checked before the branch, so refusing a file has to be as cheap as reading one.
        EXPECT_LE(source.reads, c.maxReads);
        if (!read) {
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(layout.chunks.size(), c.chunks);
        EXPECT_EQ(layout.frames, 1000);
        // An empty text stands for a file that is read without any warning, as with the million
        // tiny chunks.
        ASSERT_EQ(layout.warnings.size(), *c.text ? 1u : 0u);
        if (*c.text) {
            EXPECT_NE(layout.warnings[0].find(c.text), std::string::npos);
        }
    }
}

// A file of a head and zeros after it, read quickly (the copy of a 4 GB chunk reads it all).
class ZeroTailSource : public ByteSource {
  public:
    ZeroTailSource(Bytes head, uint64_t size) : head_(std::move(head)), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, uint32_t size) override {
        if (offset + size > size_) return false;
        auto* p = static_cast<uint8_t*>(buffer);
        std::memset(p, 0, size);
        // Runs over the head's bytes within the range and stops at its end, so a read further on
        // costs one memset and no loop over single bytes.
        for (uint64_t at = offset; at < head_.size() && at < offset + size; ++at)
            p[at - offset] = head_[static_cast<size_t>(at)];
        return true;
    }

  private:
    Bytes head_;
    uint64_t size_;
};

// Keeps the first 64 KB written and counts the rest.
class HeadSink : public ByteSink {
  public:
    bool Write(const void* data, uint32_t size) override {
        const auto* p = static_cast<const uint8_t*>(data);
        // What still fits in the first 65536 bytes; zero once they are full, while the total goes
        // on counting the whole write.
        const size_t keep = std::min<size_t>(size, head.size() < 65536 ? 65536 - head.size() : 0);
        head.insert(head.end(), p, p + keep);
        total += size;
        return true;
    }
    Bytes head;
    uint64_t total = 0;
};

TEST(WavLargeInputs, AnOutputPast4GBIsWrittenAsRF64AndReadBack) {
    // A file whose kept chunk takes it past 4 GB (its RIFF size unknown): the save is RF64 with
    // every chunk, and reads back the same.
    Bytes head = WithRiffSize(Riff({Fmt(1, 8000, 16), Pcm(10, 1, 16)}), 0xFFFFFFFF);
    // Just the header of the chunk, with a size of 0xFFFFFFF0. Its body is the zeros that
    // ZeroTailSource supplies.
    head.insert(head.end(), {'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0xFF});
    const uint64_t junk = 0xFFFFFFF0;
    ZeroTailSource source(head, head.size() + junk);
    WavLayout layout;
    std::string error;
    ASSERT_TRUE(ScanWav(source, &layout, &error)) << error;
    ASSERT_EQ(layout.chunks.size(), 3u);
    WavSaveData d;
    d.format = layout.format;
    d.frames = layout.frames;
    d.readFrames = [&](int32_t first, int32_t count, int16_t* out) {
        // Read from the source when the writer asks, so the save fetches samples and copies chunks
        // from the same source in turn.
        return ReadWavFrameRange(source, layout, first, count, out);
    };
    d.original = &layout;
    d.originalFile = &source;
    HeadSink sink;
    ASSERT_TRUE(WriteWav(sink, d, &error)) << error;
    // RIFF header 12, ds64 chunk 36, format 24, data 8 + 20, then the JUNK header and body. The
    // ds64 chunk is new, so the output is 36 bytes longer than the input.
    const uint64_t total = 12 + 36 + 24 + 28 + 8 + junk;
    EXPECT_EQ(sink.total, total);
    const Bytes& out = sink.head;
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "RF64");
    EXPECT_EQ(Get32(out.data() + 4), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(out.begin() + 12, out.begin() + 16), "ds64");
    // Byte 20 is the start of the ds64 body, which opens with the 64-bit RIFF size, low half
    // first. It leaves out the first eight bytes of the file, like the 32-bit field it replaces.
    EXPECT_EQ(Get32(out.data() + 20) | uint64_t{Get32(out.data() + 24)} << 32, total - 8);
    EXPECT_EQ(Get32(out.data() + 28), 20u); // the data's size
    // Read back from its first bytes and the zeros of the kept chunk.
    ZeroTailSource back(Bytes(out.begin(), out.begin() + 200), total);
    WavLayout again;
    ASSERT_TRUE(ScanWav(back, &again, &error)) << error;
    EXPECT_TRUE(again.storage.rf64);
    EXPECT_TRUE(again.warnings.empty());
    EXPECT_EQ(again.frames, 10);
    ASSERT_EQ(again.chunks.size(), 4u); // ds64, fmt, data, JUNK
    // This size still fits in the chunk's own 32-bit field; it is the total that does not.
    EXPECT_EQ(again.chunks[3].size, junk);
    std::vector<int16_t> a(10), b(10);
    ASSERT_TRUE(ReadWavFrameRange(source, layout, 0, 10, a.data()));
    ASSERT_TRUE(ReadWavFrameRange(back, again, 0, 10, b.data()));
    EXPECT_EQ(a, b);
}

// ---- Saving through a temporary file ----

class TempFolder {
  public:
    TempFolder() {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        // The temporary path ends with a backslash, so the name is added directly. The process id
        // keeps test programs that run at the same time apart; within one program the name is the
        // same each time, so two of these objects must not exist together.
        path_ = std::string(base) + "zelmar_wav_test_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TempFolder() {
        // Files first, because Windows removes a directory only when it is empty.
        for (const std::string& f : Files())
            DeleteFileA((path_ + "\\" + f).c_str());
        RemoveDirectoryA(path_.c_str());
    }
    std::string File(const char* name) const { return path_ + "\\" + name; }
    // Lists what is really in the folder, which is how the tests notice a temporary file left
    // behind. The cleanup uses it too.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA((path_ + "\\*").c_str(), &d);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            // The search also returns the folder itself and its parent; both are left out so that
            // an empty folder gives an empty list.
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
    // A text that no test writes, so a missing file cannot be mistaken for an empty or a shortened
    // one.
    if (!f.Open(path, &error)) return "<missing>";
    std::string s(static_cast<size_t>(f.Size()), '\0');
    if (!s.empty()) f.Read(0, s.data(), static_cast<uint32_t>(s.size()));
    return s;
}

auto Writer(const std::string& text, bool fail) {
    return [text, fail](ByteSink& sink, std::string* error) {
        // The text is written even when the writer is going to fail, so a failed save has already
        // sent part of its contents to the sink.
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
    // The writer's own reason comes through, not replaced by a general message about saving.
    EXPECT_EQ(error, "the samples could not be read");
    EXPECT_TRUE(folder.Files().empty());

    ASSERT_TRUE(SaveAtomically(out, Writer("first", false), &error)) << error;
    EXPECT_EQ(ReadAll(out), "first");
    // One name in the folder: the target is there and no temporary file remains beside it. The
    // same check follows the failed save below.
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"out.wav"});

    // Failure over an existing file: it keeps its old contents.
    EXPECT_FALSE(SaveAtomically(out, Writer("second, cut short", true), &error));
    EXPECT_EQ(ReadAll(out), "first");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"out.wav"});

    ASSERT_TRUE(SaveAtomically(out, Writer("third", false), &error)) << error;
    // The new text is shorter or longer without trace of the old one: the target is replaced as a
    // whole and not written over from its start.
    EXPECT_EQ(ReadAll(out), "third");
}

TEST(WavSave, AMissingFolderIsReported) {
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(
        SaveAtomically(folder.File("no such folder\\out.wav"), Writer("x", false), &error));
    // The writer given here would succeed, so the refusal comes from the step before it, creating
    // the temporary file.
    EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
}

} // namespace
} // namespace zm
