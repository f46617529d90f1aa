// The kernel's room insertion, blanks, cue and loop fix-up, peak data and path services.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "insert.h"
#include "peaks.h"
#include "test_doc.h"
#include "undo_progress.h"
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

namespace {

// A callback that stops at its `stopAt`-th progress report (0: never).
int g_reports = 0;
int g_stopAt = 0;
// Reports of other phases let the run go on and are not counted, so a stop point numbers phase 1
// calls alone. The count is raised before the comparison and is therefore at least 1, which is why
// a stop point of 0 never matches.
int WINAPI CountingCallback(int phase, int) {
    if (phase != 1) return 1;
    return ++g_reports == g_stopAt ? 0 : 1;
}
// Both globals outlive a test, so the count has to be cleared together with the new stop point.
// Otherwise a second run would go on counting from the first one's reports.
void StopAt(int report) {
    g_reports = 0;
    g_stopAt = report;
}

TEST(InsertSpace, MovesTheTailAndSilencesTheGap) {
    struct Case {
        int channels;
        int32_t at; // frame
        int32_t frames;
        uint32_t blockSize;
    };
    // The gaps are placed at the start, inside, and at frame 100, where there is no tail to move.
    // With {1, 5, 3} frames 5..99 go to 8..102, so the tail overlaps its own destination; with
    // 60000 frames the gap is far longer than the tail and than the 16-byte window.
    const Case cases[] = {
        {1, 0, 7, 64}, {1, 5, 3, 64}, {1, 100, 4, 64}, {2, 0, 1, 16}, {2, 40, 60000, 16},
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> before = Ramp(100, c.channels, 1);
        TestDoc doc(c.channels, before, c.blockSize);
        StopAt(0);
        // Position and length are counted in samples, not frames: the last case passes 80 and
        // 120000 for a gap of 60000 stereo frames at frame 40.
        ASSERT_EQ(0, InsertSpaceInTmpFile(doc, c.at * c.channels, c.frames * c.channels,
                                          CountingCallback))
            << c.at << "+" << c.frames;
        std::vector<int16_t> expected = before;
        expected.insert(expected.begin() + c.at * c.channels, size_t(c.frames) * c.channels, 0);
        EXPECT_EQ(100 + c.frames, doc->lengthSamples);
        EXPECT_TRUE(SamplesEqual(expected, doc.Samples())) << c.at << "+" << c.frames;
    }
}

// The sound behind frame 0 moves by 5 but the selection and cursor keep their numbers, so frame 10
// now holds what was in frame 5. A caller that wants them to follow the sound must move them
// itself.
TEST(InsertSpace, LeavesTheSelectionWhereItWas) {
    TestDoc doc(1, Ramp(50, 1));
    doc.Select(10, 20);
    doc->cursorPos = 30;
    ASSERT_EQ(0, InsertSpaceInTmpFile(doc, 0, 5, nullptr));
    EXPECT_EQ(10, doc->selStart);
    EXPECT_EQ(20, doc->selEnd);
    EXPECT_EQ(30, doc->cursorPos);
}

TEST(InsertSpace, CancelAtAnyReportLeavesTheFileAsItWas) {
    const std::vector<int16_t> before = Ramp(40000, 2, 3);
    // Each stop point gets a fresh document, and -20 is the result of a cancel. The sound must be
    // long enough for three reports, or the last run would finish and return 0.
    for (const int stop : {1, 2, 3}) {
        TestDoc doc(2, before, 64);
        StopAt(stop);
        EXPECT_EQ(-20, InsertSpaceInTmpFile(doc, 100 * 2, 500 * 2, CountingCallback)) << stop;
        EXPECT_EQ(40000, doc->lengthSamples);
        EXPECT_TRUE(SamplesEqual(before, doc.Samples())) << "cancelled at report " << stop;
    }
}

TEST(InsertSpace, RejectsPartFramesAndTakesFaultsFromThePlan) {
    TestDoc doc(2, Ramp(10, 2));
    // In stereo, sample 1 is the middle of a frame, and the 3 samples of the next call are a frame
    // and a half. Either one gives a negative result.
    EXPECT_GT(0, InsertSpaceInTmpFile(doc, 1, 2, nullptr));
    EXPECT_GT(0, InsertSpaceInTmpFile(doc, 0, 3, nullptr));
    {
        // The arguments here are valid, so the -7 can come only from the fault plan.
        ScopedFaults faults("insert-space=-7");
        EXPECT_EQ(-7, InsertSpaceInTmpFile(doc, 0, 2, nullptr));
    }
    EXPECT_EQ(10, doc->lengthSamples);
}

TEST(RemoveFrames, UndoesAnInsertion) {
    // Through the undo store: an insertion recorded with code 4 and taken back by ZkUndo.
    const std::vector<int16_t> before = Ramp(300, 1, 7);
    TestDoc doc(1, before, 32);
    // The operations are recorded before the room is made, and the 120 and 90 must match the
    // insertion below, since the undo works from the record. In mono, samples and frames are the
    // same number.
    const UndoOp begin{1, 0, 0}, insertion{4, 120, 90};
    AddUndoOperation(doc, &begin, 0, nullptr);
    AddUndoOperation(doc, &insertion, 120, nullptr);
    ASSERT_EQ(0, InsertSpaceInTmpFile(doc, 120, 90, nullptr));
    ASSERT_EQ(390, doc->lengthSamples);
    ASSERT_EQ(0, ZkUndo(doc));
    EXPECT_EQ(300, doc->lengthSamples);
    EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
}

TEST(AddBlanks, AppendsSilenceOrFailsAsPlanned) {
    const std::vector<int16_t> before = Ramp(10, 2, 5);
    TestDoc doc(2, before);
    // The count is in samples: 6 of them are 3 stereo frames, so the length goes from 10 to 13.
    ASSERT_EQ(0, AddBlanksToTmpFile(doc, 6, nullptr));
    std::vector<int16_t> expected = before;
    expected.resize(expected.size() + 6, 0);
    EXPECT_EQ(13, doc->lengthSamples);
    EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
    EXPECT_GT(0, AddBlanksToTmpFile(doc, 3, nullptr)) << "part of a frame";
    ScopedFaults faults("add-blanks=-4");
    EXPECT_EQ(-4, AddBlanksToTmpFile(doc, 2, nullptr));
    EXPECT_EQ(13, doc->lengthSamples);
}

// A sampler chunk with loops (start, end), in the layout of the WAV 'smpl' body.
std::vector<uint8_t> SamplerChunk(const std::vector<std::pair<uint32_t, uint32_t>>& loops) {
    // A 36-byte header holds the loop count at offset 28, and 24 bytes per loop follow, with the
    // start at 8 and the end at 12. The second loop thus begins at byte 60, its start at 68 and
    // its end at 72. The other bytes stay zero.
    std::vector<uint8_t> chunk(36 + 24 * loops.size(), 0);
    const uint32_t count = uint32_t(loops.size());
    std::memcpy(&chunk[28], &count, 4);
    for (size_t i = 0; i < loops.size(); ++i) {
        std::memcpy(&chunk[36 + 24 * i + 8], &loops[i].first, 4);
        std::memcpy(&chunk[36 + 24 * i + 12], &loops[i].second, 4);
    }
    return chunk;
}

// Nothing is checked against the chunk's size, so the document must already hold a chunk with more
// than `i` loops.
std::pair<uint32_t, uint32_t> LoopOf(SoundFile* sf, int i) {
    const void* data = nullptr;
    ZkGetSamplerChunk(sf, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::pair<uint32_t, uint32_t> loop;
    std::memcpy(&loop.first, bytes + 36 + 24 * i + 8, 4);
    std::memcpy(&loop.second, bytes + 36 + 24 * i + 12, 4);
    return loop;
}

TEST(FixListsAndLoops, ShiftsWhatLiesAtOrAfterTheInsertion) {
    TestDoc doc(1, Ramp(1000, 1));
    // One cue just before the insertion point, one exactly on it and one on the last frame.
    const ZkCue cues[] = {{1, 99}, {2, 100}, {3, 999}};
    ASSERT_EQ(0, ZkSetCues(doc, cues, 3));
    const std::vector<uint8_t> smpl = SamplerChunk({{10, 90}, {50, 200}, {100, 300}});
    ASSERT_EQ(0, ZkSetSamplerChunk(doc, smpl.data(), uint32_t(smpl.size())));

    const ZmListShift shift{0, 100, 25};
    // The result is a set of flags telling which kinds of marks were changed. Start and end of a
    // loop are shifted separately, each only if it is at frame 100 or later.
    EXPECT_EQ(kFixCuesMoved | kFixLoopsMoved, FixListsAndLoops(doc, &shift, 1));
    ZkCue after[3];
    ASSERT_EQ(3, ZkGetCues(doc, after, 3));
    EXPECT_EQ(99, after[0].position);
    EXPECT_EQ(125, after[1].position);
    EXPECT_EQ(1024, after[2].position);
    EXPECT_EQ((std::pair<uint32_t, uint32_t>{10, 90}), LoopOf(doc, 0));
    EXPECT_EQ((std::pair<uint32_t, uint32_t>{50, 225}), LoopOf(doc, 1)) << "grows around it";
    EXPECT_EQ((std::pair<uint32_t, uint32_t>{125, 325}), LoopOf(doc, 2));

    const ZmListShift atEnd{0, 2000, 10};
    EXPECT_EQ(0u, FixListsAndLoops(doc, &atEnd, 1)) << "nothing after frame 2000";
    // This relies on the first shift: the last cue is now at exactly 1024, while the furthest loop
    // end is 325, so only the cue flag comes back.
    const ZmListShift onlyCue{0, 1024, 1};
    EXPECT_EQ(kFixCuesMoved, FixListsAndLoops(doc, &onlyCue, 1));
}

TEST(FixListsAndLoops, ReadsNoLoopBeyondTheChunk) {
    TestDoc doc(1, Ramp(100, 1));
    const std::vector<uint8_t> smpl = SamplerChunk({{20, 30}});
    ASSERT_EQ(0, ZkSetSamplerChunk(doc, smpl.data(), uint32_t(smpl.size())));
    // The count changed behind the kernel's back: more loops than the chunk holds.
    const uint32_t claimed = 1000;
    // This writes into the document's own chunk of 60 bytes. A thousand loops would need 24036, so
    // the walk has to be limited by the chunk's size and not by the count.
    std::memcpy(static_cast<uint8_t*>(doc->sampleLoops) + 28, &claimed, 4);
    const ZmListShift shift{0, 0, 5};
    EXPECT_EQ(kFixLoopsMoved, FixListsAndLoops(doc, &shift, 1));
    EXPECT_EQ((std::pair<uint32_t, uint32_t>{25, 35}), LoopOf(doc, 0));
}

using GetPeaksFn = int32_t(WINAPI*)(SoundFile*, int16_t*, int32_t);

TEST(PeakRebuild, KeepsMinAndMaxPerBlockAndChannel) {
    // The function is looked up by name in the already loaded DLL. The cast turns off type
    // checking, so GetPeaksFn must be kept in step with the export.
    const auto getPeaks = reinterpret_cast<GetPeaksFn>(
        GetProcAddress(GetModuleHandleA("ZELKRN32.dll"), "ZkGetPeaks"));
    ASSERT_NE(nullptr, getPeaks);
    // Block 0: left -5..300, right constant 7; block 1 (shorter): left 42, right -9000.
    const int32_t frames = kPeakBlockFrames + 3;
    TestDoc doc(2, frames, [](int32_t f, int c) -> int16_t {
        if (f >= kPeakBlockFrames) return c == 0 ? 42 : -9000;
        if (c == 1) return 7;
        return f == 10 ? 300 : (f == 20 ? -5 : 0);
    });
    EXPECT_EQ(0, getPeaks(doc, nullptr, 0)) << "no data before the first rebuild";
    // The cancel test above leaves its last stop point behind, which could end this rebuild early.
    StopAt(0);
    ASSERT_EQ(0, ZmPeak_Rebuild(doc, CountingCallback));
    int16_t peaks[2 * 4] = {};
    // The capacity is given in blocks, not values. Each block takes a minimum and a maximum per
    // channel, here 2 x 2 x 2 = 8 values, ordered by block, then channel.
    ASSERT_EQ(2, getPeaks(doc, peaks, 2));
    const int16_t expected[8] = {-5, 300, 7, 7, 42, 42, -9000, -9000};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], peaks[i]) << i;
}

// A rebuild only marks the peaks stale: they come from the data as it is when read, so a run
// that reads none never reads the file for them, and a change after the rebuild shows.
TEST(PeakRebuild, BuildsWhenThePeaksAreRead) {
    const auto getPeaks = reinterpret_cast<GetPeaksFn>(
        GetProcAddress(GetModuleHandleA("ZELKRN32.dll"), "ZkGetPeaks"));
    ASSERT_NE(nullptr, getPeaks);
    TestDoc doc(1, kPeakBlockFrames * 2,
                [](int32_t f, int) -> int16_t { return int16_t(f % 100); });
    ASSERT_EQ(0, ZmPeak_Rebuild(doc, CountingCallback));
    SetSampleValue16(doc, 3, 0, 1234);                     // after the rebuild, in the window
    SetSampleValue16(doc, kPeakBlockFrames + 7, 0, -4321); // and in the next block
    int16_t peaks[4] = {};
    ASSERT_EQ(2, getPeaks(doc, peaks, 2));
    // The ramp alone would give 0 and 99 in both blocks. The 1234 and the -4321 can be there only
    // if the peaks were built after the two writes.
    const int16_t expected[4] = {0, 1234, -4321, 99};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], peaks[i]) << i;
    ASSERT_EQ(0, ZmPeak_Rebuild(doc, CountingCallback));
    // Overwriting the 1234 lets the maximum fall back to the ramp's 99; peaks kept from the last
    // read would still show 1234.
    SetSampleValue16(doc, 3, 0, 0);
    ASSERT_EQ(2, getPeaks(doc, peaks, 2));
    EXPECT_EQ(99, peaks[1]) << "the second rebuild marked them stale again";
}

TEST(PathName, GivesTheDirectoryWithItsSeparatorWithinTheBuffer) {
    struct Case {
        std::string path;
        int size;
        int result;
        const char* dir;
    };
    // 3 + 300 + 1 = 304 characters, more than the 260 the case allows.
    const std::string longDir = "C:\\" + std::string(300, 'd') + "\\";
    // The result is the directory's length without the terminator, 0 if the path has no separator,
    // and -1 if it does not fit. "C:\data\" has 8 characters, so a size of 9 is just enough and 8
    // is one too few.
    const Case cases[] = {
        {"C:\\data\\x.tmp", 260, 8, "C:\\data\\"},
        {"/tmp/a/b.raw", 260, 7, "/tmp/a/"},
        {"file.raw", 260, 0, ""},
        {"C:\\data\\x.tmp", 9, 8, "C:\\data\\"},
        {"C:\\data\\x.tmp", 8, -1, ""},
        {longDir + "x.tmp", 260, -1, ""},
    };
    for (const Case& c : cases) {
        char buffer[400];
        // The buffer is larger than any size in the table, so the byte at `c.size` exists and must
        // still hold the filler afterwards.
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_EQ(c.result, ZmGetPathNameFromFilePath(c.path.c_str(), buffer, c.size)) << c.path;
        EXPECT_STREQ(c.dir, buffer) << c.path;
        EXPECT_EQ('z', buffer[c.size]) << "wrote beyond the buffer: " << c.path;
    }
}

} // namespace
