// The kernel's whole-data passes against plain models: SampleModify and SampleFade over long,
// random documents at odd cache block sizes (so runs cross the file pieces, the value tables and
// partial blocks), a stop from the progress callback in the middle, a pass started from the
// callback of another, the undo copy of a long range, and documents loaded and cloned piece by
// piece.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "test_doc.h"
#include "undo_progress.h"
#include "zelkrn32.h"

namespace {

using Samples = std::vector<int16_t>;

Samples Noise(size_t count, std::mt19937& rng) {
    std::uniform_int_distribution<int> value(-32768, 32767);
    Samples s(count);
    for (int16_t& v : s)
        v = static_cast<int16_t>(value(rng));
    // Full-scale and zero samples, where rounding and clamping differ most.
    for (size_t i = 0; i < count; i += 97)
        s[i] = (i / 97) % 3 == 0 ? int16_t(-32768) : ((i / 97) % 3 == 1 ? int16_t(32767) : 0);
    return s;
}

int64_t Clamp(int64_t v) {
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

// n / d to nearest, halves away from zero (d > 0).
int64_t Rounded(int64_t n, int64_t d) {
    return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

bool Selected(int channels, int channelSelect, size_t index) {
    if (channels == 1) return true;
    const int channel = static_cast<int>(index % 2);
    return channelSelect == 2 || channelSelect == channel;
}

struct Op {
    const char* name;
    int op; // 0: fade
    int a, b;
};

// What the operation makes of the frames [frame, frame + frames) of `in`.
Samples Model(const Samples& in, int channels, const Op& o, int32_t frame, int32_t frames,
              int channelSelect) {
    Samples out = in;
    const int64_t span = frames > 1 ? frames - 1 : 1;
    for (int64_t k = 0; k < frames; ++k) {
        for (int c = 0; c < channels; ++c) {
            const size_t i = static_cast<size_t>((frame + k) * channels + c);
            if (!Selected(channels, channelSelect, i)) continue;
            const int64_t s = in[i];
            int64_t v = s;
            switch (o.op) {
            case 0: {
                const int64_t delta = frames > 1 ? o.b - o.a : 0;
                v = Rounded(s * (o.a * span + delta * k), 10000 * span);
                break;
            }
            case 3:
                v = o.b < 0 ? Rounded(-s * o.a, -int64_t(o.b)) : Rounded(s * o.a, o.b);
                break;
            case 5:
                v = s + (channels == 1 || c == 0 ? o.a : o.b);
                break;
            case 6:
                v = 0;
                break;
            case 8:
                v = -s;
                break;
            }
            out[i] = static_cast<int16_t>(Clamp(v));
        }
    }
    return out;
}

int Apply(SoundFile* sf, const Op& o, int32_t frame, int32_t frames, int channelSelect,
          ZmProgressCallback callback = nullptr) {
    return o.op == 0 ? SampleFade(sf, frame, frames, o.a, o.b, channelSelect, 0, callback)
                     : SampleModify(sf, o.op, frame, frames, channelSelect, o.a, o.b, callback);
}

const Op kOps[] = {
    {"scale 501/1000", 3, 501, 1000},
    {"scale 3/-7", 3, 3, -7},
    {"scale 2000/1000", 3, 2000, 1000},
    {"offset", 5, 1234, -32000},
    {"silence", 6, 0, 0},
    {"negate", 8, 0, 0},
    {"fade in", 0, 0, 10000},
    {"fade out", 0, 10000, 0},
    {"fade 30 % to 70 %", 0, 3000, 7000},
    {"fade up to twice", 0, 10000, 20000},
    {"fade through zero", 0, -5000, 5000},
};

TEST(BulkPasses, OperationsMatchThePlainModelAtOddBlockSizes) {
    std::mt19937 rng(20261222);
    const uint32_t blockSizes[] = {4, 4100, 1 << 20};
    for (int channels : {1, 2}) {
        // Longer than one file piece of the kernel and than the value tables' threshold.
        const int32_t length = 600001 / channels;
        const Samples original = Noise(static_cast<size_t>(length) * channels, rng);
        for (const uint32_t blockSize : blockSizes) {
            TestDoc doc(channels, original, blockSize);
            Samples expected = original;
            for (const Op& o : kOps) {
                std::uniform_int_distribution<int32_t> at(0, length - 1);
                int32_t first = at(rng), last = at(rng);
                if (first > last) std::swap(first, last);
                if (o.op == 6 || o.op == 8) first = 0; // a run from the very start as well
                const int channelSelect = channels == 1 ? 0 : static_cast<int>(rng() % 3);
                SCOPED_TRACE(testing::Message()
                             << o.name << ", " << channels << " channel(s), block " << blockSize
                             << ", frames " << first << ".." << last << ", channels "
                             << channelSelect);
                ASSERT_EQ(Apply(doc, o, first, last - first + 1, channelSelect), 0);
                expected = Model(expected, channels, o, first, last - first + 1, channelSelect);
                ASSERT_TRUE(SamplesEqual(expected, doc.Samples()));
            }
        }
    }
}

// The offset of every sample (eight at a time where the processor allows), with a different
// offset for each channel, clamping at both ends, from a start on either side of a piece.
TEST(BulkPasses, AnOffsetOfBothChannelsMatchesThePlainModel) {
    std::mt19937 rng(20270105);
    const Op offset{"offset", 5, 1234, -32000};
    for (int channels : {1, 2}) {
        const int32_t length = 300001;
        const Samples original = Noise(static_cast<size_t>(length) * channels, rng);
        for (const int32_t first : {0, 3, 131071}) {
            SCOPED_TRACE(testing::Message() << channels << " channel(s) from frame " << first);
            TestDoc doc(channels, original);
            ASSERT_EQ(Apply(doc, offset, first, length - first, channels == 1 ? 0 : 2), 0);
            ASSERT_TRUE(SamplesEqual(
                Model(original, channels, offset, first, length - first, channels == 1 ? 0 : 2),
                doc.Samples()));
        }
    }
}

TEST(BulkPasses, FadesRoundExactHalvesAndCrossUnityAsThePlainModel) {
    // Spans of a multiple of 10000 frames make many products land exactly on a half, where
    // a fixed-point shortcut must fall back to the exact division; levels above unity, runs
    // that cross it, runs of a few frames and one channel of two take the other ways.
    struct Case {
        int channels;
        int32_t frames;
        int from, to;
        uint32_t blockSize;
        int channelSelect;
    };
    const Case cases[] = {
        {2, 10001, 0, 10000, 1 << 20, 2}, {1, 20001, 10000, 0, 4100, 2},
        {2, 30001, 5000, 20000, 4, 2},    {1, 10001, 20000, 10000, 1 << 20, 2},
        {2, 3, 0, 10000, 4100, 2},        {1, 9, 10000, 0, 1 << 20, 2},
        {2, 2049, 1, 9999, 12, 2},        {1, 40001, 2500, 7500, 1 << 20, 2},
        {2, 10001, 0, 10000, 1 << 20, 0}, {2, 20001, 10000, 0, 4100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.channels << " channel(s), " << c.frames << " frames, " << c.from << " to "
                     << c.to << ", block " << c.blockSize << ", channels " << c.channelSelect);
        // Every sample value, in a scattered order, and full scale at both ends.
        Samples original(static_cast<size_t>(c.frames) * c.channels);
        for (size_t i = 0; i < original.size(); ++i)
            original[i] = static_cast<int16_t>(static_cast<uint16_t>(i * 7919u));
        original.front() = -32768;
        original.back() = 32767;
        TestDoc doc(c.channels, original, c.blockSize);
        const Op o{"fade", 0, c.from, c.to};
        ASSERT_EQ(Apply(doc, o, 0, c.frames, c.channelSelect), 0);
        EXPECT_TRUE(SamplesEqual(Model(original, c.channels, o, 0, c.frames, c.channelSelect),
                                 doc.Samples()));
    }
}

TEST(BulkPasses, DistortionOfALongRunEqualsShortRuns) {
    // Long runs take every result from a table of the sample values, short runs compute each.
    const int32_t block[5] = {400, 600, 700, 1500, 0};
    std::mt19937 rng(7);
    const Samples original = Noise(2 * 150001, rng);
    TestDoc whole(2, original, 4100), pieces(2, original, 4100);
    ASSERT_EQ(SampleModify(whole, 9, 0, 150001, 2, reinterpret_cast<INT_PTR>(block), 0, nullptr),
              0);
    for (int32_t at = 0; at < 150001; at += 1000)
        ASSERT_EQ(SampleModify(pieces, 9, at, std::min(1000, 150001 - at), 2,
                               reinterpret_cast<INT_PTR>(block), 0, nullptr),
                  0);
    EXPECT_TRUE(SamplesEqual(pieces.Samples(), whole.Samples()));
}

// Progress calls of one run, and the call (1-based) that says stop (0: none).
std::vector<std::pair<int, int>> g_calls;
size_t g_stopAt = 0;
int WINAPI Record(int phase, int value) {
    g_calls.push_back({phase, value});
    return g_calls.size() == g_stopAt ? 0 : 1;
}

TEST(BulkPasses, AStopKeepsTheBlocksDoneAndLeavesTheRestUntouched) {
    // 2000 samples a block: a file piece holds 262 blocks, so the stops fall in the first
    // piece, on a piece's last block and in the second.
    constexpr uint32_t kBlock = 4000;
    constexpr int32_t kFrames = 400000;
    std::mt19937 rng(11);
    const Samples original = Noise(2 * kFrames, rng);
    for (const Op& o : {kOps[0], kOps[6]}) {
        for (size_t stopAt : {2u, 263u, 264u, 300u}) {
            SCOPED_TRACE(testing::Message() << o.name << ", stop at call " << stopAt);
            TestDoc doc(2, original, kBlock);
            g_calls.clear();
            g_stopAt = stopAt;
            EXPECT_EQ(Apply(doc, o, 0, kFrames, 2, Record), -20);
            ASSERT_EQ(g_calls.size(), stopAt);
            EXPECT_EQ(g_calls[0], std::make_pair(0, 2 * kFrames));
            for (size_t i = 1; i < g_calls.size(); ++i)
                ASSERT_EQ(g_calls[i], std::make_pair(1, int(i) * 2000));
            const size_t done = (stopAt - 1) * 2000;
            const Samples all = Model(original, 2, o, 0, kFrames, 2);
            Samples expected(all.begin(), all.begin() + done);
            expected.insert(expected.end(), original.begin() + done, original.end());
            EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
        }
    }
    g_stopAt = 0;
}

// A pass started from the progress callback of another, on another document (a callback may
// do anything): each ends as if it had run alone.
struct InnerPass {
    SoundFile* sf;
    Op op;
    int32_t frames;
    int result = 1; // 1: not run yet
};
InnerPass* g_inner = nullptr;
int WINAPI RunInner(int phase, int) {
    if (phase == 1 && g_inner != nullptr && g_inner->result == 1)
        g_inner->result = Apply(g_inner->sf, g_inner->op, 0, g_inner->frames, 2);
    return 1;
}

TEST(BulkPasses, APassFromTheCallbackOfAnotherLeavesBothRight) {
    constexpr int32_t kOuter = 400000, kInner = 300001;
    std::mt19937 rng(13);
    const Samples outerIn = Noise(2 * kOuter, rng), innerIn = Noise(2 * kInner, rng);
    for (const Op& o : {kOps[0], kOps[6]}) {
        SCOPED_TRACE(o.name);
        TestDoc outer(2, outerIn, 4000), inner(2, innerIn, 4100);
        InnerPass pass{inner, kOps[5], kInner};
        g_inner = &pass;
        EXPECT_EQ(Apply(outer, o, 0, kOuter, 2, RunInner), 0);
        g_inner = nullptr;
        EXPECT_EQ(pass.result, 0);
        EXPECT_TRUE(SamplesEqual(Model(outerIn, 2, o, 0, kOuter, 2), outer.Samples()));
        EXPECT_TRUE(SamplesEqual(Model(innerIn, 2, kOps[5], 0, kInner, 2), inner.Samples()));
    }
}

TEST(BulkPasses, UndoCopyOfALongRangeCountsBlocksAndRestoresIt) {
    std::mt19937 rng(5);
    const Samples original = Noise(2 * 300000, rng);
    for (const uint32_t blockSize : {12u, 4100u}) {
        SCOPED_TRACE(blockSize);
        TestDoc doc(2, original, blockSize);
        const int32_t first = 12345, count = 2 * 250001; // samples
        const UndoOp begin{1, 0, 0}, copy{2, first, count};
        ASSERT_EQ(AddUndoOperation(doc, &begin, 0, nullptr), 0);
        g_calls.clear();
        g_stopAt = 0;
        ASSERT_EQ(AddUndoOperation(doc, &copy, 0, Record), 0);
        const int perBlock = static_cast<int>(blockSize / 2);
        const int blocks = (count + perBlock - 1) / perBlock;
        ASSERT_EQ(g_calls.size(), size_t(blocks) + 1);
        EXPECT_EQ(g_calls[0], std::make_pair(0, blocks));
        EXPECT_EQ(g_calls.back(), std::make_pair(1, blocks));
        ASSERT_EQ(SampleModify(doc, 6, 0, 300000, 2, 0, 0, nullptr), 0);
        // Outside the copied range the silence stays; inside the original comes back.
        ASSERT_EQ(ZkUndo(doc), 0);
        Samples expected(original.size(), 0);
        std::copy(original.begin() + first, original.begin() + first + count,
                  expected.begin() + first);
        EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
    }
}

TEST(BulkPasses, DocumentsLoadedAndClonedInPiecesHoldEverySample) {
    std::mt19937 rng(3);
    const Samples original = Noise(2 * 600001, rng);
    const ZkDocumentSetup setup{44100, 2, 16, 36, nullptr};
    SoundFile* sf = ZkCreateDocument(&setup, nullptr, 0);
    ASSERT_NE(sf, nullptr) << ZkLastError();
    int32_t done = 0;
    for (int32_t piece : {1, 7, 262144, 100000, 3}) {
        ASSERT_EQ(ZkAppendFrames(sf, original.data() + 2 * done, piece), 0) << ZkLastError();
        done += piece;
    }
    ASSERT_EQ(ZkAppendFrames(sf, nullptr, 5), 0); // silence
    ASSERT_EQ(ZkAppendFrames(sf, original.data() + 2 * done, 600001 - done), 0);
    Samples expected(original.begin(), original.begin() + 2 * done);
    expected.insert(expected.end(), 10, 0);
    expected.insert(expected.end(), original.begin() + 2 * done, original.end());
    ASSERT_EQ(sf->lengthSamples, 600006);
    EXPECT_EQ(sf->dataLength, 600006 * 4);
    SoundFile* copy = ZkCloneDocument(sf);
    ASSERT_NE(copy, nullptr) << ZkLastError();
    for (SoundFile* d : {sf, copy}) {
        Samples got(expected.size());
        ASSERT_EQ(ZkReadFrames(d, 0, 600006, got.data()), 600006);
        EXPECT_TRUE(SamplesEqual(expected, got));
    }
    ZkCloseDocument(copy);
    ZkCloseDocument(sf);
}

TEST(BulkPasses, TheCacheWindowAgreesWithAPlainModel) {
    // Runs forwards and backwards, jumps and flushes through the fast access of the plug-in, at
    // block sizes whose windows overlap by odd amounts.
    std::mt19937 rng(17);
    for (const int channels : {1, 2}) {
        for (const uint32_t blockSize : {4u, 12u, 40u, 4100u}) {
            SCOPED_TRACE(testing::Message() << channels << " channel(s), block " << blockSize);
            const int32_t frames = 20011;
            Samples model = Noise(static_cast<size_t>(frames) * channels, rng);
            TestDoc doc(channels, model, blockSize);
            SoundFile* sf = doc.get();
            for (int run = 0; run < 60; ++run) {
                const int32_t length = static_cast<int32_t>(rng() % 3000) + 1;
                int32_t at = static_cast<int32_t>(rng() % frames);
                const int step = rng() % 2 ? 1 : -1;
                const bool writes = rng() % 3 != 0;
                for (int32_t i = 0; i < length && at >= 0 && at < frames; ++i, at += step) {
                    for (int c = 0; c < channels; ++c) {
                        int16_t& m = model[static_cast<size_t>(at) * channels + c];
                        ASSERT_EQ(ReadSampleFast(sf, at, c), m) << "frame " << at;
                        if (writes) {
                            m = static_cast<int16_t>(m * 3 + at);
                            WriteSampleFast(sf, at, c, m);
                        }
                    }
                }
                if (rng() % 5 == 0) {
                    ASSERT_EQ(FlushBuffer(sf), 0);
                }
            }
            EXPECT_TRUE(SamplesEqual(model, doc.Samples()));
        }
    }
}

TEST(BulkPasses, AWindowLeftCleanAfterAFileRewriteIsReadAgain) {
    // The plug-in changes samples in the window, rewrites the data file itself and lowers
    // cacheDirty: the next window shows the file, not the old window.
    TestDoc doc(1, Samples(64, 1), 16); // windows of 8 samples
    SoundFile* sf = doc.get();
    WriteSampleFast(sf, 9, 0, 5);
    ASSERT_EQ(ReadSampleFast(sf, 9, 0), 5);
    HANDLE file =
        CreateFileA(sf->dataPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const Samples rewritten(64, 7);
    DWORD done = 0;
    SetFilePointer(file, sf->dataOffset, nullptr, FILE_BEGIN);
    ASSERT_TRUE(WriteFile(file, rewritten.data(), 128, &done, nullptr));
    CloseHandle(file);
    sf->cacheDirty = 0;
    // The window of frame 9 ends at frame 11; the one of frame 12 covers frames 8 to 15.
    ASSERT_EQ(ReadSampleFast(sf, 12, 0), 7);
    for (int32_t f = 8; f < 64; ++f)
        ASSERT_EQ(ReadSampleFast(sf, f, 0), 7) << "frame " << f;
    for (int32_t f = 63; f >= 0; --f)
        ASSERT_EQ(ReadSampleFast(sf, f, 0), 7) << "frame " << f;
}

} // namespace
