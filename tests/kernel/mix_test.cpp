// The kernel's channel conversions and remixes on real documents: worked numbers for the
// weighted sums (rounding halves away from zero, clamping), which frames each routine covers,
// the new channel count and data length, and a cancel or a wrong channel count leaving the
// document as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_doc.h"
#include "zelkrn32.h"

namespace {

// Stereo frames chosen for the arithmetic: ordinary values, a sum beyond the range, both ends
// of the range, and odd pairs whose halves round away from zero.
const std::vector<int16_t> kStereo = {
    1000,   3000,   //
    -20000, 30000,  //
    32767,  32767,  //
    -32768, -32768, //
    3,      -2,     //
    -3,     2,      //
};
const std::vector<int16_t> kMono = {1000, -20000, 32767, -32768, 3, -3};

struct Callbacks {
    static int calls;
    static int total;
    static int last;
    static int stopAt; // phase-1 call that answers 0 (0: never)
    static void Reset(int stop = 0) { calls = total = last = 0, stopAt = stop; }
    static int WINAPI Record(int phase, int value) {
        if (phase == 0) total = value;
        if (phase == 1) {
            last = value;
            if (++calls == stopAt) return 0;
        }
        return 1;
    }
};
int Callbacks::calls, Callbacks::total, Callbacks::last, Callbacks::stopAt;

TEST(KernelMix, WeightedSumsRoundAndClamp) {
    struct Case {
        const char* name;
        int inChannels;
        int (*run)(SoundFile*);
        int outChannels;
        std::vector<int16_t> expected;
    };
    const Case cases[] = {
        {"plain stereo to mono averages",
         2,
         [](SoundFile* sf) { return StereoToMonoConvert(sf, 0, Callbacks::Record); },
         1,
         {2000, 5000, 32767, -32768, 1, -1}},
        {"stereo to mono at 100 % each clamps",
         2,
         [](SoundFile* sf) { return ZmStereoToMonoMix(sf, 10000, 10000, Callbacks::Record); },
         1,
         {4000, 10000, 32767, -32768, 1, -1}},
        {"difference of the channels",
         2,
         [](SoundFile* sf) { return ZmStereoToMonoMix(sf, 10000, -10000, Callbacks::Record); },
         1,
         {-2000, -32768, 0, 0, 5, -5}},
        {"swap",
         2,
         [](SoundFile* sf) {
             return ZmStereoToStereoMix(sf, 0, 10000, 10000, 0, Callbacks::Record);
         },
         2,
         {3000, 1000, 30000, -20000, 32767, 32767, -32768, -32768, -2, 3, 2, -3}},
        {"inverted average on the right",
         2,
         [](SoundFile* sf) {
             return ZmStereoToStereoMix(sf, 5000, 5000, -5000, -5000, Callbacks::Record);
         },
         2,
         {2000, -2000, 5000, -5000, 32767, -32767, -32768, 32767, 1, -1, -1, 1}},
        {"plain mono to stereo copies",
         1,
         [](SoundFile* sf) { return MonoToStereoConvert(sf, 0, Callbacks::Record); },
         2,
         {1000, 1000, -20000, -20000, 32767, 32767, -32768, -32768, 3, 3, -3, -3}},
        {"mono to stereo with the right inverted",
         1,
         [](SoundFile* sf) { return ZmMonoToStereoMix(sf, 10000, -10000, Callbacks::Record); },
         2,
         {1000, -1000, -20000, 20000, 32767, -32767, -32768, 32767, 3, -3, -3, 3}},
        {"mono at half level",
         1,
         [](SoundFile* sf) { return ZmMonoToMonoMix(sf, 5000, Callbacks::Record); },
         1,
         {500, -10000, 16384, -16384, 2, -2}},
        {"mono at 200 %",
         1,
         [](SoundFile* sf) { return ZmMonoToMonoMix(sf, 20000, Callbacks::Record); },
         1,
         {2000, -32768, 32767, -32768, 6, -6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDoc doc(c.inChannels, c.inChannels == 2 ? kStereo : kMono);
        doc.Select(0, doc->lengthSamples - 1);
        const int32_t frames = doc->lengthSamples;
        Callbacks::Reset();
        EXPECT_EQ(c.run(doc), 0) << ZkLastError();
        EXPECT_EQ(doc->channels, c.outChannels);
        EXPECT_EQ(doc->lengthSamples, frames);
        EXPECT_EQ(doc->dataLength, frames * c.outChannels * 2);
        EXPECT_TRUE(SamplesEqual(c.expected, doc.Samples()));
        EXPECT_EQ(Callbacks::total, frames);
        EXPECT_EQ(Callbacks::last, frames);
    }
}

TEST(KernelMix, RemixCoversTheSelectionAndConversionTheWholeFile) {
    TestDoc remix(2, kStereo);
    remix.Select(1, 2, 0); // the channel choice plays no part: both new channels are mixed
    ASSERT_EQ(ZmStereoToStereoMix(remix, 0, 10000, 10000, 0, nullptr), 0);
    EXPECT_TRUE(SamplesEqual(
        {1000, 3000, 30000, -20000, 32767, 32767, -32768, -32768, 3, -2, -3, 2}, remix.Samples()));

    TestDoc mono(1, kMono);
    mono.Select(4, 100); // a selection past the end is kept inside the file
    ASSERT_EQ(ZmMonoToMonoMix(mono, -10000, nullptr), 0);
    EXPECT_TRUE(SamplesEqual({1000, -20000, 32767, -32768, -3, 3}, mono.Samples()));

    TestDoc convert(2, kStereo);
    convert.Select(2, 3);
    ASSERT_EQ(StereoToMonoConvert(convert, 0, nullptr), 0);
    EXPECT_TRUE(SamplesEqual({2000, 5000, 32767, -32768, 1, -1}, convert.Samples()));
}

TEST(KernelMix, LongFileThroughASmallCacheWithPendingWrites) {
    // More frames than one work chunk, a cache window of 64 bytes, and a sample changed in the
    // window just before: the conversion sees the change and converts every frame.
    const int32_t frames = 40000;
    TestDoc doc(
        1, frames, [](int32_t f, int) { return int16_t(f % 2000 - 1000); }, 64);
    SetSampleValue16(doc, 5, 0, 12345);
    ASSERT_EQ(MonoToStereoConvert(doc, 0, nullptr), 0) << ZkLastError();
    const std::vector<int16_t> left = doc.Channel(0), right = doc.Channel(1);
    ASSERT_EQ(left.size(), size_t(frames));
    EXPECT_EQ(left[5], 12345);
    EXPECT_EQ(left, right);
    for (int32_t f : {0, 16383, 16384, 39999})
        EXPECT_EQ(left[f], f % 2000 - 1000) << f;
}

TEST(KernelMix, CancelAndWrongChannelCountLeaveTheDocument) {
    struct Case {
        const char* name;
        int channels;
        int (*run)(SoundFile*);
        int result;
    };
    const Case cases[] = {
        {"cancelled conversion", 1,
         [](SoundFile* sf) { return MonoToStereoConvert(sf, 0, Callbacks::Record); }, -20},
        {"cancelled remix", 2,
         [](SoundFile* sf) {
             return ZmStereoToStereoMix(sf, 0, 10000, 10000, 0, Callbacks::Record);
         },
         -20},
        {"mono routine on stereo", 2,
         [](SoundFile* sf) { return ZmMonoToStereoMix(sf, 10000, 10000, nullptr); }, -1},
        {"stereo routine on mono", 1,
         [](SoundFile* sf) { return StereoToMonoConvert(sf, 0, nullptr); }, -1},
        {"stereo remix on mono", 1,
         [](SoundFile* sf) { return ZmStereoToStereoMix(sf, 1, 2, 3, 4, nullptr); }, -1},
        {"mono remix on stereo", 2, [](SoundFile* sf) { return ZmMonoToMonoMix(sf, 1, nullptr); },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two work chunks, so the cancel comes after the first one was converted.
        const int32_t frames = 20000;
        TestDoc doc(c.channels, frames, [](int32_t f, int ch) { return int16_t(f - 7 * ch); });
        doc.Select(0, frames - 1);
        const std::vector<int16_t> before = doc.Samples();
        const int32_t dataLength = doc->dataLength;
        Callbacks::Reset(1);
        EXPECT_EQ(c.run(doc), c.result);
        EXPECT_EQ(doc->channels, c.channels);
        EXPECT_EQ(doc->dataLength, dataLength);
        EXPECT_EQ(doc->lengthSamples, frames);
        EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
    }
}

// A conversion and a remix of the whole file build a new data file beside the old and rename
// it over it (a swap of the channels works in place instead): done or cancelled, the document
// keeps its data path and its folder holds no new file afterwards.
TEST(KernelMix, WholeFileRebuildsLeaveOnlyTheDataFile) {
    const auto filesBeside = [](const SoundFile* sf) {
        std::string pattern = sf->dataPath;
        pattern = pattern.substr(0, pattern.find_last_of("\\/") + 1) + "*";
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA(pattern.c_str(), &found);
        int n = 0;
        if (h == INVALID_HANDLE_VALUE) return n;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
        } while (FindNextFileA(h, &found));
        FindClose(h);
        return n;
    };
    struct Mix {
        int ll, lr, rl, rr;
        int16_t left5; // the new left sample of frame 5 (5 and -2 before)
    };
    for (const Mix mix : {Mix{0, 10000, 10000, 0, -2}, Mix{10000, 10000, 0, 10000, 3}})
        for (const int stop : {0, 1}) {
            SCOPED_TRACE(::testing::Message()
                         << "left " << mix.ll << " " << mix.lr << ", stop " << stop);
            TestDoc doc(2, 20000, [](int32_t f, int ch) { return int16_t(f - 7 * ch); });
            const std::string path = doc->dataPath;
            const int files = filesBeside(doc);
            Callbacks::Reset(stop);
            EXPECT_EQ(ZmStereoToStereoMix(doc, mix.ll, mix.lr, mix.rl, mix.rr, Callbacks::Record),
                      stop ? -20 : 0);
            EXPECT_EQ(ReadSampleFast(doc, 5, 0), stop ? 5 : mix.left5);
            Callbacks::Reset(stop);
            EXPECT_EQ(StereoToMonoConvert(doc, 0, Callbacks::Record), stop ? -20 : 0);
            EXPECT_EQ(doc->channels, stop ? 2 : 1);
            EXPECT_EQ(std::string(doc->dataPath), path);
            EXPECT_EQ(filesBeside(doc), files);
        }
}

TEST(KernelMix, RoundTripsOverTheWholeRange) {
    // Every 16-bit value once: to stereo and back, swapping twice, and inverting twice at the
    // level of a mono mix (where only -32768 cannot come back: its negation clamps).
    const int32_t frames = 65536;
    TestDoc mono(
        1, frames, [](int32_t f, int) { return int16_t(f - 32768); }, 4096);
    const std::vector<int16_t> original = mono.Samples();
    mono.Select(0, frames - 1);
    ASSERT_EQ(MonoToStereoConvert(mono, 0, nullptr), 0);
    ASSERT_EQ(ZmStereoToStereoMix(mono, 0, 10000, 10000, 0, nullptr), 0);
    ASSERT_EQ(ZmStereoToStereoMix(mono, 0, 10000, 10000, 0, nullptr), 0);
    ASSERT_EQ(StereoToMonoConvert(mono, 0, nullptr), 0);
    EXPECT_TRUE(SamplesEqual(original, mono.Samples()));

    ASSERT_EQ(ZmMonoToMonoMix(mono, -10000, nullptr), 0);
    ASSERT_EQ(ZmMonoToMonoMix(mono, -10000, nullptr), 0);
    std::vector<int16_t> expected = original;
    expected[0] = -32767;
    EXPECT_TRUE(SamplesEqual(expected, mono.Samples()));
}

TEST(KernelMix, FaultPlanAnswersForEveryRoutine) {
    ScopedFaults faults("channel-mix=-3");
    TestDoc mono(1, kMono), stereo(2, kStereo);
    EXPECT_EQ(MonoToStereoConvert(mono, 0, nullptr), -3);
    EXPECT_EQ(ZmMonoToStereoMix(mono, 1, 1, nullptr), -3);
    EXPECT_EQ(ZmMonoToMonoMix(mono, 1, nullptr), -3);
    EXPECT_EQ(StereoToMonoConvert(stereo, 0, nullptr), -3);
    EXPECT_EQ(ZmStereoToMonoMix(stereo, 1, 1, nullptr), -3);
    EXPECT_EQ(ZmStereoToStereoMix(stereo, 1, 1, 1, 1, nullptr), -3);
    EXPECT_EQ(mono->channels, 1);
    EXPECT_TRUE(SamplesEqual(kStereo, stereo.Samples()));
}

} // namespace
