// DC Offset: the scan of the working data file, its arithmetic, and the command in its
// automatic mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "dcoffset/dcoffset.h"
#include "test_doc.h"
#include "undo_progress.h"
#include "zelusr32_ext.h"

namespace {

// A stereo signal whose left and right channels repeat the given patterns.
std::vector<int16_t> Pattern(int32_t frames, const std::vector<int16_t>& left,
                             const std::vector<int16_t>& right = {}) {
    std::vector<int16_t> s;
    for (int32_t f = 0; f < frames; ++f) {
        // Each side wraps at its own length, so a pattern of two values can run beside one of ten.
        // An empty right side gives a mono signal, not a silent channel. left needs at least one
        // value, as the index is taken modulo its length.
        s.push_back(left[f % left.size()]);
        if (!right.empty()) s.push_back(right[f % right.size()]);
    }
    return s;
}

// Works on its own copy of the samples. In a stereo signal the odd indexes are the right channel;
// in a mono signal each sample gets left, and right is ignored.
std::vector<int16_t> Shifted(std::vector<int16_t> s, int16_t left, int16_t right, int channels) {
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(s[i] + (channels == 2 && i % 2 ? right : left));
    return s;
}

struct Scan {
    int32_t result;
    int32_t left;
    int32_t right;
};

// Prepares the progress record before the scan and releases it after. The start values 111 and 222
// are no test's expected offset, so outputs that a failed scan left alone can be told from written
// ones.
Scan RunScan(SoundFile* sf, int32_t start, int32_t count, int32_t fiveSeconds) {
    ZuSetProgressDisplay(0);
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    Scan s{0, 111, 222};
    s.result = ScanDcOffset(sf, start, count, &s.left, &s.right, fiveSeconds);
    ProgressUnprepare(g_progress);
    return s;
}

} // namespace

// Mono: the offset is -trunc(mean). Stereo (one channel or both): the divisor is every sample
// read, so the offset is -trunc(mean / 2) * 2.
TEST(DcOffsetScan, Arithmetic) {
    struct Case {
        const char* what;
        int channels;
        int channelSelect;
        std::vector<int16_t> left, right;
        int32_t offsetLeft, offsetRight;
    };
    // In "3.5 and 1.9" the left half mean 1.75 is cut to 1 and gives -2, while the right one,
    // 0.95, is cut to 0. With one channel selected its offset comes back in the left output, even
    // for the right channel: 5 / 2 is cut to 2, so the result is -4.
    const Case cases[] = {
        {"mono, mean 0.9", 1, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, {}, 0, 0},
        {"mono, mean -3.6", 1, 0, {-4, -4, -3, -4, -3}, {}, 3, 0},
        {"mono, mean 250", 1, 0, {250}, {}, -250, 0},
        {"mono marked both channels", 1, 2, {-4, -4, -3, -4, -3}, {}, 3, 0},
        {"stereo both, 3.5 and 1.9", 2, 2, {3, 4}, {1, 2, 2, 2, 2, 2, 2, 2, 2, 2}, -2, 0},
        {"stereo both, -7 and 6", 2, 2, {-7}, {6}, 6, -6},
        {"stereo right only", 2, 1, {100}, {5}, -4, 0},
        {"stereo left only", 2, 0, {-9}, {1000}, 8, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t block : {0u, 64u}) { // one chunk, and many small ones
            SCOPED_TRACE(testing::Message() << c.what << ", block " << block);
            // The pattern lengths 1, 2, 5 and 10 all divide 100, so the whole file has exactly the
            // means named in the table.
            TestDoc doc(c.channels, Pattern(100, c.left, c.right), block);
            doc.Select(0, 99, c.channelSelect);
            const Scan s = RunScan(doc, 0, 100, 0);
            EXPECT_EQ(s.result, 0);
            EXPECT_EQ(s.left, c.offsetLeft);
            EXPECT_EQ(s.right, c.offsetRight);
        }
    }
}

// Only the first five seconds are read when asked (the selection's, from its first frame); a
// shorter selection is read whole.
TEST(DcOffsetScan, FirstFiveSeconds) {
    TestDoc::Setup setup;
    setup.samplesPerSec = 100; // five seconds = 500 frames
    std::vector<int16_t> s(1200, 0);
    for (int32_t f = 100; f < 600; ++f)
        s[f] = -40; // frames 100..599 hold the offset
    TestDoc doc(setup, s);
    doc.Select(100, 1199, 0);
    // The 500 frames counted from frame 100 all hold -40. A scan that started at frame 0 instead
    // would meet 400 of them and give 32.
    EXPECT_EQ(RunScan(doc, 100, 1100, 1).left, 40);
    EXPECT_EQ(RunScan(doc, 100, 1100, 0).left, 18); // 20000 / 1100
    EXPECT_EQ(RunScan(doc, 100, 250, 1).left, 40);  // shorter than five seconds
}

TEST(DcOffsetScan, FailuresLeaveTheOutputs) {
    TestDoc doc(1, std::vector<int16_t>(100, 7));
    doc.Select(0, 99, 0);
    {
        // A read past the end of the data file comes back short.
        const Scan s = RunScan(doc, 50, 100, 0);
        // Frames 50 to 149 are asked of a file with 100, so half of them are there, yet no partial
        // mean is handed out.
        EXPECT_EQ(s.result, kResultShort);
        EXPECT_EQ(s.left, 111);
        EXPECT_EQ(s.right, 222);
    }
    {
        char saved[sizeof doc->dataPath];
        std::memcpy(saved, doc->dataPath, sizeof saved);
        std::strcpy(doc->dataPath, "Z:\\no such folder\\none.dat");
        const Scan s = RunScan(doc, 0, 100, 0);
        // The true path goes back before the checks, since the rest of this test and the end of
        // the document still need it.
        std::memcpy(doc->dataPath, saved, sizeof saved);
        EXPECT_EQ(s.result, kResultNoDataFile);
        EXPECT_EQ(s.left, 111);
    }
    {
        // The small block splits the scan into many chunks, so that there is a third step for the
        // cancel to fall on.
        TestDoc small(1, std::vector<int16_t>(1000, 7), 64);
        ScopedFaults faults("cancel-at=3");
        EXPECT_EQ(RunScan(small, 0, 1000, 0).result, kResultCancelled);
    }
    // The host's window works again after the scan borrowed its buffer.
    EXPECT_EQ(doc.At(10), 7);
}

TEST(DcOffsetSum, OneChannelRestartsInEveryChunk) {
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // With 0 as its number this call picks a free name and also creates the file, which is why the
    // test deletes it at the end.
    GetTempFileNameA(dir, "dct", 0, path);
    // Stereo frames: left 10, right -30; twelve frames.
    std::vector<int16_t> data;
    for (int i = 0; i < 12; ++i) {
        data.push_back(10);
        data.push_back(-30);
    }
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 2, data.size(), f);
    std::fclose(f);

    ZuSetProgressDisplay(0);
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    // The sum is called directly, without ScanDcOffset around it, so the test has to start the
    // progress record itself as well as prepare it.
    ProgressInitEx(nullptr, g_progress, "t", 10);
    // Eight samples are four whole stereo frames: the 24 samples take three reads, and each of
    // them begins with a left sample. That is what lets the channel's start index be the same in
    // every chunk.
    int16_t buffer[8];
    struct Case {
        int32_t channelSelect, step;
        int32_t left, right;
    };
    // The divisor is all 24 samples, not the 12 of one channel: right is 12 * -30 / 24 = -15 and
    // left is 12 * 10 / 24 = 5. A single channel uses step 2 and reports in left, with right set
    // to 0.
    const Case cases[] = {{1, 2, -15, 0}, {0, 2, 5, 0}, {2, 1, 5, -15}};
    for (const Case& c : cases) {
        // Opened anew for each case, because the sum reads from the current file position.
        const HFILE file = _lopen(path, OF_READ);
        ASSERT_NE(file, HFILE_ERROR);
        int32_t left = 1, right = 1;
        EXPECT_EQ(SumDataFileSamples(file, buffer, sizeof buffer, 24, c.channelSelect, c.step,
                                     &left, &right),
                  0);
        _lclose(file);
        EXPECT_EQ(left, c.left) << c.channelSelect;
        EXPECT_EQ(right, c.right) << c.channelSelect;
    }
    {
        const HFILE file = _lopen(path, OF_READ);
        int32_t left = 1, right = 1;
        // A count of 0 succeeds and sets both outputs to 0, so it must not be used as a divisor.
        EXPECT_EQ(SumDataFileSamples(file, buffer, sizeof buffer, 0, 2, 1, &left, &right), 0);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(right, 0);
        // The call before read nothing and left the file at its start; 30 samples are asked for
        // and 24 are there.
        EXPECT_EQ(SumDataFileSamples(file, buffer, sizeof buffer, 30, 2, 1, &left, &right),
                  kResultShort);
        _lclose(file);
    }
    ProgressUnprepare(g_progress);
    DeleteFileA(path);
}

TEST(DcOffsetValidate, ClampsTheAmountsOnly) {
    // Each amount is one of the first values outside its range or far beyond it, and ends on the
    // nearest limit. The 7 and the -3 are passed through, so code that reads these two fields
    // cannot count on 0 or 1.
    DcOffsetParams p{7, -129, 40000, -3};
    EXPECT_EQ(ValidateDcOffsetParams(nullptr, &p), 1);
    EXPECT_EQ(p.autoRemove, 7);
    EXPECT_EQ(p.adjust8, -128);
    EXPECT_EQ(p.adjust16, 32767);
    EXPECT_EQ(p.firstFiveSeconds, -3);
    DcOffsetParams q{0, 128, -40000, 1};
    ValidateDcOffsetParams(nullptr, &q);
    EXPECT_EQ(q.adjust8, 127);
    EXPECT_EQ(q.adjust16, -32768);
}

TEST(DcOffsetPresets, Rows) {
    EXPECT_EQ(g_dcOffsetPresets[0].name, nullptr);
    EXPECT_STREQ(g_dcOffsetPresets[1].name,
                 "Remove DC offset (scan first 5 seconds of sound file)");
    EXPECT_STREQ(g_dcOffsetPresets[2].name, "Remove DC offset (scan entire sound file)");
    // Row 0 has no name and holds the same values as row 1; row 2 differs in scanning everything.
    const int32_t five[] = {1, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_dcOffsetPresets[i].values.autoRemove, 1);
        EXPECT_EQ(g_dcOffsetPresets[i].values.adjust8, 0);
        EXPECT_EQ(g_dcOffsetPresets[i].values.adjust16, 0);
        EXPECT_EQ(g_dcOffsetPresets[i].values.firstFiveSeconds, five[i]);
    }
}

// The command with its defaults (detect and remove, first five seconds): the offsets found are
// added to the whole selection of the chosen channels.
TEST(DcOffsetCommand, RemovesTheMeasuredOffset) {
    struct Case {
        const char* what;
        int channels, channelSelect;
        std::vector<int16_t> left, right;
        int16_t addLeft, addRight;
    };
    // The right channel's offset of -4 leaves the scan in its left output, but the command has to
    // add it to the right channel, hence 0 and -4 here.
    const Case cases[] = {
        {"mono -3.6", 1, 0, {-4, -4, -3, -4, -3}, {}, 3, 0},
        {"stereo both", 2, 2, {3, 4}, {1, 2, 2, 2, 2, 2, 2, 2, 2, 2}, -2, 0},
        {"stereo right only", 2, 1, {100}, {5}, 0, -4},
    };
    ScopedOption quiet("quiet", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto in = Pattern(300, c.left, c.right);
        TestDoc doc(c.channels, in);
        // The 200 selected frames are whole repeats of each pattern, so they have the same means
        // as the full signal.
        doc.Select(50, 249, c.channelSelect);
        doc->updateFlags = 0;
        EXPECT_EQ(DcOffsetProc(doc), 0);
        EXPECT_EQ(doc->updateFlags, 3u);
        const auto out = doc.Samples();
        const auto shifted = Shifted(in, c.addLeft, c.addRight, c.channels);
        for (size_t i = 0; i < in.size(); ++i) {
            // Integer division turns a sample index into its frame: in stereo, samples 100 and 101
            // both belong to frame 50, the first one inside.
            const int32_t frame = int32_t(i) / c.channels;
            const bool inside = frame >= 50 && frame <= 249;
            ASSERT_EQ(out[i], inside ? shifted[i] : in[i]) << i;
        }
    }
}

TEST(DcOffsetCommand, NoSignificantOffsetChangesNothing) {
    const auto in = Pattern(100, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0});
    ScopedOption quiet("quiet", 1);
    // These flags decide about the message; the result and the samples must be the same for all
    // four.
    for (uint32_t flags : {0x000u, 0x100u, 0x180u, 0x080u}) {
        TestDoc doc(1, in);
        doc.Select(0, 99, 0);
        doc->fileFlags = flags;
        doc->updateFlags = 0;
        EXPECT_EQ(DcOffsetProc(doc), 0) << flags;
        EXPECT_EQ(doc->updateFlags, 0u);
        EXPECT_TRUE(SamplesEqual(in, doc.Samples()));
    }
}

TEST(DcOffsetCommand, ScanFailureIsTheResult) {
    // A mean of 50 would be removed if the scan worked, so the sample still at 50 shows that the
    // command stopped there.
    TestDoc doc(1, std::vector<int16_t>(100, 50));
    doc.Select(0, 99, 0);
    char saved[sizeof doc->dataPath];
    std::memcpy(saved, doc->dataPath, sizeof saved);
    std::strcpy(doc->dataPath, "Z:\\no such folder\\none.dat");
    doc->updateFlags = 0;
    EXPECT_EQ(DcOffsetProc(doc), kResultNoDataFile);
    std::memcpy(doc->dataPath, saved, sizeof saved);
    EXPECT_EQ(doc->updateFlags, 0u);
    EXPECT_EQ(doc.At(5), 50);
}
