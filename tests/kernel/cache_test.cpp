// The cache window: the fast access of the plug-in over a record's window fields, and the
// kernel's window that moves on demand, is written back when dirty, and is dropped by a flush.
#include <windows.h>

#include <random>
#include <vector>

#include "test_doc.h"

namespace {

constexpr int32_t kNoWindowFirst = 0x7FFFFFFF;

// Reads the samples of the data file with a handle of its own, as the plug-in does.
std::vector<int16_t> DataFileSamples(const SoundFile* sf) {
    HANDLE h = CreateFileA(sf->dataPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<int16_t> out(size_t(sf->lengthSamples) * sf->channels);
    SetFilePointer(h, sf->dataOffset, nullptr, FILE_BEGIN);
    DWORD got = 0;
    ReadFile(h, out.data(), DWORD(out.size() * 2), &got, nullptr);
    CloseHandle(h);
    EXPECT_EQ(got, out.size() * 2);
    return out;
}

// A record that is not a kernel document: every miss of the fast access reaches the kernel,
// which answers 0 for it, so hits and misses can be told apart by the buffer's marks.
TEST(FastAccess, WindowBoundsDecideHitOrMiss) {
    std::vector<int16_t> buffer(2000, 0);
    buffer[0] = 11;
    buffer[1998] = 22; // byte 3996
    buffer[1999] = 33; // byte 3998, beyond cacheLast
    SoundFile sf{};
    sf.channels = 2;
    sf.cacheData = buffer.data();
    sf.cacheFirst = 4000;
    sf.cacheLast = 7996;
    struct Case {
        int32_t frame, channel, expected;
    };
    const Case cases[] = {
        {1000, 0, 11}, // p = 4000: byte 0
        {1999, 0, 22}, // p = 7996: byte 3996
        {1999, 1, 0},  // p = 7998: past cacheLast, to the host
        {999, 1, 0},   // p = 3998: before cacheFirst, to the host
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame * 10 + c.channel);
        EXPECT_EQ(ReadSampleFast(&sf, c.frame, c.channel), c.expected);
    }
}

TEST(FastAccess, MonoIgnoresTheChannelAndSignExtends) {
    std::vector<int16_t> buffer = {5, -32768, 7};
    SoundFile sf{};
    sf.channels = 1;
    sf.cacheData = buffer.data();
    sf.cacheFirst = 0;
    sf.cacheLast = 4;
    EXPECT_EQ(ReadSampleFast(&sf, 1, 1), -32768);
    EXPECT_EQ(ReadSampleFast(&sf, 1, 0), -32768);
    EXPECT_EQ(ReadSampleFast(&sf, 2, 1), 7);
}

TEST(FastAccess, OnlyWritesInsideTheWindowRaiseDirty) {
    std::vector<int16_t> buffer(4, 0);
    SoundFile sf{};
    sf.channels = 2;
    sf.cacheData = buffer.data();
    sf.cacheFirst = 8;
    sf.cacheLast = 14;
    WriteSampleFast(&sf, 0, 1, 9); // p = 2: outside
    EXPECT_EQ(sf.cacheDirty, 0);
    WriteSampleFast(&sf, 3, 1, -4); // p = 14: the last sample held
    EXPECT_EQ(sf.cacheDirty, 1);
    EXPECT_EQ(buffer[3], -4);
}

TEST(CacheWindow, LoadsTheWindowEndingWithTheSamplesHalfBlock) {
    // 10 stereo frames = 40 bytes, windows of 16 bytes on half blocks of 8 bytes: a window
    // ends with the half block of the sample asked for (none starts before byte 0).
    TestDoc doc(2, Ramp(10, 2), 16);
    EXPECT_EQ(doc->cacheFirst, kNoWindowFirst);
    EXPECT_EQ(doc->cacheLast, -1);
    struct Case {
        int32_t frame, channel, first, last;
    };
    const Case cases[] = {
        {0, 0, 0, 14}, {5, 1, 8, 22}, {9, 1, 24, 38}, {8, 0, 24, 38}, {2, 0, 0, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame * 10 + c.channel);
        EXPECT_EQ(GetSampleValue16(doc, c.frame, c.channel, 1), c.frame + 1000 * c.channel);
        EXPECT_EQ(doc->cacheFirst, c.first);
        EXPECT_EQ(doc->cacheLast, c.last);
        EXPECT_EQ(doc->cacheData[(SampleBytePos(doc, c.frame, c.channel) - c.first) / 2],
                  c.frame + 1000 * c.channel);
        EXPECT_EQ(ReadSampleFast(doc, c.frame, c.channel), c.frame + 1000 * c.channel);
    }
}

TEST(CacheWindow, ADelayLineShorterThanHalfABlockStaysInOneWindow) {
    // A loop reading frame f and frame f - 3 (windows of 8 mono samples): the window moves
    // once per half block, never back and forth between the two.
    TestDoc doc(1, Ramp(400, 1), 16);
    int moves = 0;
    int32_t last = doc->cacheFirst;
    for (int32_t f = 3; f < 400; ++f) {
        EXPECT_EQ(ReadSampleFast(doc, f, 0), f);
        EXPECT_EQ(ReadSampleFast(doc, f - 3, 0), f - 3);
        if (doc->cacheFirst != last) ++moves;
        last = doc->cacheFirst;
    }
    EXPECT_LE(moves, 400 / 4 + 1);
}

TEST(CacheWindow, DirtyWindowIsWrittenBackWhenItMovesAndOnFlush) {
    TestDoc doc(1, Ramp(40, 1), 16);      // 8 samples per window
    SetSampleValue16(doc, 3, 0, 0x12345); // low 16 bits
    EXPECT_EQ(doc->cacheDirty, 1);
    EXPECT_EQ(DataFileSamples(doc)[3], 3);          // not yet in the file
    WriteSampleFast(doc, 4, 0, -32768);             // inside the window: no host call
    EXPECT_EQ(GetSampleValue16(doc, 20, 0, 1), 20); // moves the window
    EXPECT_EQ(doc->cacheDirty, 0);
    std::vector<int16_t> file = DataFileSamples(doc);
    EXPECT_EQ(file[3], 0x2345);
    EXPECT_EQ(file[4], -32768);
    EXPECT_EQ(GetSampleValue16(doc, 4, 0, 1), -32768);

    SetSampleValue16(doc, 39, 0, 77);
    ASSERT_EQ(FlushBuffer(doc), 0);
    EXPECT_EQ(doc->cacheFirst, kNoWindowFirst);
    EXPECT_EQ(doc->cacheLast, -1);
    EXPECT_EQ(doc->cacheDirty, 0);
    EXPECT_EQ(DataFileSamples(doc)[39], 77);
}

// A pass that walks forward: the window moves by half a block, and the half that the new
// window covers again stays in memory unwritten, so each sample reaches the file once, when the
// window holding it goes; lowering cacheDirty afterwards drops only later changes.
TEST(CacheWindow, AWalkForwardWritesEverySampleOnce) {
    struct Case {
        const char* what;
        bool lowerDirty;
        bool writeAgain;
    };
    for (const Case c : {Case{"flush", false, false}, Case{"change again, flush", false, true},
                         Case{"lowered dirty, flush", true, false}}) {
        SCOPED_TRACE(c.what);
        TestDoc doc(1, Ramp(40, 1), 16); // 8 samples per window, moves by 4
        for (int32_t f = 0; f < 8; ++f)
            WriteSampleFast(doc, f, 0, int16_t(-100 - f));
        EXPECT_EQ(GetSampleValue16(doc, 8, 0, 1), 8); // window 4..11
        EXPECT_EQ(doc->cacheDirty, 0);
        std::vector<int16_t> file = DataFileSamples(doc);
        for (int32_t f = 0; f < 4; ++f)
            EXPECT_EQ(file[size_t(f)], -100 - f) << "left the window, written: " << f;
        for (int32_t f = 4; f < 8; ++f) {
            EXPECT_EQ(file[size_t(f)], f) << "carried, not written yet: " << f;
            EXPECT_EQ(ReadSampleFast(doc, f, 0), -100 - f) << f;
        }
        if (c.writeAgain) WriteSampleFast(doc, 5, 0, 555);
        if (c.lowerDirty) doc->cacheDirty = 0;
        ASSERT_EQ(FlushBuffer(doc), 0);
        file = DataFileSamples(doc);
        for (int32_t f = 0; f < 8; ++f)
            EXPECT_EQ(file[size_t(f)], c.writeAgain && f == 5 ? 555 : -100 - f) << f;
        EXPECT_EQ(file[8], 8);
    }
}

TEST(CacheWindow, AfterAFlushTheBufferIsScratch) {
    TestDoc doc(2, Ramp(32, 2), 32);
    SetSampleValue16(doc, 1, 1, 5);
    ASSERT_EQ(FlushBuffer(doc), 0);
    for (int32_t f = 0; f < 32; ++f)
        EXPECT_EQ(ReadSampleFast(doc, f, 0), f) << f;
    // The reads above loaded windows again; flush and scribble over the buffer.
    ASSERT_EQ(FlushBuffer(doc), 0);
    for (uint32_t i = 0; i < doc->blockSize / 2; ++i)
        doc->cacheData[i] = -1;
    doc->cacheDirty = 1; // even a stray dirty mark without a window writes nothing
    ASSERT_EQ(FlushBuffer(doc), 0);
    std::vector<int16_t> expected = Ramp(32, 2);
    expected[3] = 5;
    EXPECT_TRUE(SamplesEqual(expected, DataFileSamples(doc)));
    EXPECT_EQ(GetSampleValue16(doc, 0, 1, 1), 1000);
}

TEST(CacheWindow, LoweredDirtyKeepsOldContentsFromTheFile) {
    // A plug-in that rewrote the data file itself lowers cacheDirty and reads frame 0 again.
    TestDoc doc(1, Ramp(16, 1), 8);
    WriteSampleFast(doc, 1, 0, 999); // loads the window, then writes in it
    ASSERT_EQ(doc->cacheDirty, 1);
    const int16_t rewritten[4] = {-1, -2, -3, -4};
    HANDLE h = CreateFileA(doc->dataPath, GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFilePointer(h, doc->dataOffset, nullptr, FILE_BEGIN);
    DWORD done = 0;
    WriteFile(h, rewritten, sizeof rewritten, &done, nullptr);
    CloseHandle(h);
    doc->cacheDirty = 0;
    GetSampleValue16(doc, 10, 0, 1);
    ASSERT_EQ(FlushBuffer(doc), 0);
    const std::vector<int16_t> file = DataFileSamples(doc);
    EXPECT_EQ(file[0], -1);
    EXPECT_EQ(file[1], -2);
    EXPECT_EQ(GetSampleValue16(doc, 1, 0, 1), -2);
}

TEST(CacheWindow, PositionsOutsideTheDocumentAreHarmless) {
    TestDoc doc(2, Ramp(4, 2), 8);
    struct Case {
        int32_t frame, channel;
    };
    for (const Case c : {Case{-1, 0}, Case{4, 0}, Case{0, 2}, Case{0, -1}}) {
        SCOPED_TRACE(c.frame * 10 + c.channel);
        EXPECT_EQ(GetSampleValue16(doc, c.frame, c.channel, 1), 0);
        SetSampleValue16(doc, c.frame, c.channel, 5);
    }
    EXPECT_TRUE(SamplesEqual(Ramp(4, 2), doc.Samples()));
}

// A long random mix of the plug-in's fast access, the kernel's sample calls, frame transfers
// and flushes over a file many windows long must leave the same data as a plain array.
TEST(CacheWindow, RandomMixMatchesAnArrayModel) {
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const int32_t frames = 700;
        std::vector<int16_t> model = Ramp(frames, channels, -300, 3);
        TestDoc doc(channels, model, 64);
        std::mt19937 random(1234 + channels);
        auto pick = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
        for (int step = 0; step < 20000; ++step) {
            const int32_t frame = pick(frames);
            const int channel = channels == 1 ? pick(2) : pick(2);
            const size_t at = size_t(frame) * channels + (channels == 1 ? 0 : channel);
            const int16_t value = int16_t(pick(65536) - 32768);
            switch (pick(20)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5:
                ASSERT_EQ(ReadSampleFast(doc, frame, channel), model[at]) << step;
                break;
            case 6:
            case 7:
            case 8:
            case 9:
            case 10:
            case 11:
                WriteSampleFast(doc, frame, channel, value);
                model[at] = value;
                break;
            case 12:
            case 13:
                ASSERT_EQ(GetSampleValue16(doc, frame, channel, 1), model[at]) << step;
                break;
            case 14:
            case 15:
                SetSampleValue16(doc, frame, channel, value);
                model[at] = value;
                break;
            case 16: {
                const int32_t n = 1 + pick(40);
                std::vector<int16_t> block(size_t(n) * channels);
                for (auto& s : block)
                    s = int16_t(pick(65536) - 32768);
                const int32_t moved = ZkWriteFrames(doc, frame, n, block.data());
                ASSERT_EQ(moved, std::min(n, frames - frame));
                std::copy(block.begin(), block.begin() + moved * channels,
                          model.begin() + ptrdiff_t(frame) * channels);
                break;
            }
            case 17: {
                const int32_t n = 1 + pick(40);
                std::vector<int16_t> block(size_t(n) * channels);
                const int32_t moved = ZkReadFrames(doc, frame, n, block.data());
                ASSERT_EQ(moved, std::min(n, frames - frame));
                for (int32_t i = 0; i < moved * channels; ++i)
                    ASSERT_EQ(block[size_t(i)], model[size_t(frame) * channels + size_t(i)])
                        << step;
                break;
            }
            case 18:
                ASSERT_EQ(FlushBuffer(doc), 0);
                break;
            default:
                ASSERT_EQ(FlushBuffer(doc), 0); // scratch use of the dropped window
                for (uint32_t i = 0; i < doc->blockSize / 2; ++i)
                    doc->cacheData[i] = value;
                break;
            }
        }
        ASSERT_EQ(FlushBuffer(doc), 0);
        EXPECT_TRUE(SamplesEqual(model, DataFileSamples(doc)));
    }
}

} // namespace
