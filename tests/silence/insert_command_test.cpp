// InsertSilenceProc on real documents, the dialog played by a stand-in that confirms a chosen
// block: the frame counts of the worked lengths, where the silence goes, the undo entry and its
// undoing, cue points and loops behind the insertion, the record's flags, and a failed insertion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "host_call_log.h"
#include "silence/silence.h"
#include "test_doc.h"

namespace {

using calllog::ConfirmWith;

// Ten frames in each document, so a three-frame insertion has to bring the length to 13 and an
// undo back to 10.
std::vector<int16_t> Ramp10(int channels) {
    return Ramp(10, channels, 1, 1);
}

// What the insertion of `count` silent frames at `at` makes of `samples`.
std::vector<int16_t> WithSilence(std::vector<int16_t> samples, int channels, int at, int count) {
    // Positions and counts are in frames while the vector is interleaved, so both are multiplied
    // by the channel count. For two channels, at 4 and count 3, six zeros go in before element 8.
    // The vector is taken by value, so the caller's samples stay as they were.
    samples.insert(samples.begin() + at * channels, size_t(count) * channels, int16_t(0));
    return samples;
}

// The frame count of an insertion, read from its undo record {4, position, frames}.
int InsertedFrames(const HostCallLog& log) {
    // The blank after the 4 is part of the search text, so a record of another kind whose number
    // merely begins with 4 does not match.
    for (const std::string& line : log.Matching("AddUndoOperation(4 ")) {
        int at = 0, frames = 0;
        // Both numbers must parse: "AddUndoOperation(4 4 3, 4, none)" gives position 4 and 3
        // frames. If no line qualifies, the result is -1, which no case expects as a count.
        if (std::sscanf(line.c_str(), "AddUndoOperation(4 %d %d", &at, &frames) == 2) return frames;
    }
    return -1;
}

// Frames are the length in microseconds times the rate, divided by 1000000 and rounded. So
// 600000000 at 48000 Hz gives 28800000, and 23 at 44100 Hz gives 1.0143, hence 1. The preset rows
// show that their lengths are times and not sample counts: row 3 gives 88200, 96000 or 22050
// frames depending on the rate.
TEST(InsertSilenceCommand, WorkedLengthsAtThreeRates) {
    struct Case {
        int rate;
        int row; // -1: the block below
        // In microseconds, and read only when row is -1; the preset rows leave it at 0.
        int32_t length;
        int frames;
    };
    const Case cases[] = {
        {44100, 0, 0, 44100},
        {44100, 1, 0, 44100},
        {44100, 2, 0, 44100},
        {44100, 3, 0, 88200},
        {48000, 0, 0, 48000},
        {48000, 3, 0, 96000},
        {11025, 0, 0, 11025},
        {11025, 3, 0, 22050},
        {11025, -1, 600000000, 6615000},  // the dialog's 26460000 samples at 11025 Hz
        {48000, -1, 600000000, 28800000}, // more than the dialog's sample maximum
        {44100, -1, 23, 1},               // one typed sample at 44100 Hz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, row " << c.row << ", " << c.length);
        TestDoc doc(TestDoc::Setup{1, 16, 0, c.rate}, Ramp10(1));
        // The insertion itself is cancelled: the frame count is in the undo record all the same.
        ScopedFaults faults("insert-space=-20");
        HostCallLog log;
        ConfirmWith(c.row >= 0 ? g_insertSilencePresets[c.row].values
                               : InsertSilenceParams{kSilenceAtStart, c.length});
        // The cancelled insertion makes the command return -1, yet the undo record was written
        // before that, so the count can be checked without creating files of many millions of
        // frames.
        EXPECT_EQ(InsertSilenceProc(doc), -1);
        EXPECT_EQ(InsertedFrames(log), c.frames);
    }
}

// Runs each position with one and two channels. The result must equal the ramp with three zero
// frames spliced in, and a single SampleModify call must cover just those three new frames.
TEST(InsertSilenceCommand, SilenceAtStartEndAndCursor) {
    struct Case {
        const char* name;
        int32_t position;
        int32_t cursor;
        int at;
    };
    const Case cases[] = {
        {"start", kSilenceAtStart, 6, 0},
        {"end appends", kSilenceAtEnd, 6, 10},
        {"cursor", kSilenceAtCursor, 4, 4},
        {"cursor at the start", kSilenceAtCursor, 0, 0},
        {"cursor before the file", kSilenceAtCursor, -5, 0},
    };
    for (int channels : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << channels << " channel(s)");
            // 1000 Hz: 3000 microseconds are 3 frames.
            TestDoc doc(TestDoc::Setup{channels, 16, 0, 1000}, Ramp10(channels));
            // Written straight into the record, which lets the last case hold -5; the command has
            // to treat that as frame 0.
            doc->cursorPos = c.cursor;
            // A selection is present but must not matter: no case expects the silence at frame 2,
            // and the ten old frames all survive.
            doc.Select(2, 3);
            HostCallLog log;
            ConfirmWith(InsertSilenceParams{c.position, 3000});
            EXPECT_EQ(InsertSilenceProc(doc), 0);
            EXPECT_EQ(doc->lengthSamples, 13);
            EXPECT_TRUE(
                SamplesEqual(WithSilence(Ramp10(channels), channels, c.at, 3), doc.Samples()));
            const std::vector<std::string> modify = log.Matching("SampleModify");
            // Stops the test here unless there is one call, since the next check reads modify[0].
            ASSERT_EQ(modify.size(), 1u);
            // The part from " -> " on is the logged result and is cut off, leaving only the
            // arguments to compare. The place and the count are in frames, and are the same for
            // mono and stereo.
            EXPECT_EQ(modify[0].substr(0, modify[0].find(" -> ")),
                      "SampleModify(6, " + std::to_string(c.at) +
                          ", 3, 2, 0, 0, ProgressCallback)");
            EXPECT_EQ(log.Lines(false).back(), "FlushBuffer");
        }
    }
}

// Inserts 3 frames at cursor 4 in a stereo document, checks the undo records in their exact order,
// then undoes the command and expects the ten original frames back.
TEST(InsertSilenceCommand, UndoEntryDescribesTheInsertionAndUndoes) {
    TestDoc doc(TestDoc::Setup{2, 16, 0, 1000}, Ramp10(2));
    doc->cursorPos = 4;
    HostCallLog log;
    ConfirmWith(InsertSilenceParams{kSilenceAtCursor, 3000});
    ASSERT_EQ(InsertSilenceProc(doc), 0);
    // Collects CheckUndoOK lines as well, although the expected list holds none, so such a call
    // would make the comparison fail. Comparing rfind(..., 0) with 0 tests whether the line begins
    // with the name.
    std::vector<std::string> undo;
    for (const std::string& line : log.Lines(false))
        if (line.rfind("AddUndoOperation", 0) == 0 || line.rfind("CheckUndoOK", 0) == 0)
            undo.push_back(line.substr(0, line.find(" -> ")));
    EXPECT_EQ(undo, (std::vector<std::string>{
                        "AddUndoOperation(1, 0, none)",
                        "AddUndoOperation(4 4 3, 4, none)",
                        "AddUndoOperation(15 1 0, 1, none)",
                        "AddUndoOperation(3 8 6, 8, none)",
                    }));
    const std::string text = UndoText(doc);
    EXPECT_NE(text.find("Insert Silence"), std::string::npos) << text;

    ASSERT_EQ(ZkUndo(doc), 0) << ZkLastError();
    EXPECT_EQ(doc->lengthSamples, 10);
    EXPECT_TRUE(SamplesEqual(Ramp10(2), doc.Samples()));
}

// With 3 frames inserted at 4, positions behind that point move by 3 and those before it stay:
// cues 2, 5 and 9 become 2, 8 and 12, and loops 1-3 and 6-8 become 1-3 and 9-11.
TEST(InsertSilenceCommand, CuesAndLoopsBehindTheInsertionMove) {
    TestDoc doc(TestDoc::Setup{1, 16, 0, 1000}, Ramp10(1));
    const ZkCue cues[] = {{1, 2}, {2, 5}, {3, 9}};
    ASSERT_EQ(ZkSetCues(doc, cues, 3), 0);
    // A sampler chunk with two loops: one before the insertion point, one behind it.
    uint8_t smpl[36 + 2 * 24] = {};
    // In the sampler chunk of a WAV file the loop count is at byte 28 of a 36-byte header,
    // followed by 24 bytes for each loop. Without this count the two loops would not be declared.
    const uint32_t loopCount = 2;
    std::memcpy(smpl + 28, &loopCount, 4);
    const uint32_t points[2][2] = {{1, 3}, {6, 8}};
    for (int i = 0; i < 2; ++i) {
        // The start of a loop is 8 bytes into its entry and the end 12 bytes, so the second loop's
        // start is at 36 + 24 + 8 = 68. The values are copied with memcpy because the buffer is a
        // plain byte array.
        std::memcpy(smpl + 36 + 24 * i + 8, &points[i][0], 4);
        std::memcpy(smpl + 36 + 24 * i + 12, &points[i][1], 4);
    }
    ASSERT_EQ(ZkSetSamplerChunk(doc, smpl, sizeof smpl), 0);
    doc->cursorPos = 4;
    HostCallLog log;
    ConfirmWith(InsertSilenceParams{kSilenceAtCursor, 3000});
    ASSERT_EQ(InsertSilenceProc(doc), 0);

    ZkCue after[3] = {};
    ASSERT_EQ(ZkGetCues(doc, after, 3), 3);
    EXPECT_EQ(after[0].position, 2);
    EXPECT_EQ(after[1].position, 8);
    EXPECT_EQ(after[2].position, 12);
    const void* data = nullptr;
    // The size comes back as the return value and must be unchanged. The assertion also ends the
    // test before the loops below read from a pointer that was not filled in.
    ASSERT_EQ(ZkGetSamplerChunk(doc, &data), sizeof smpl);
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t loop[2][2];
    for (int i = 0; i < 2; ++i) {
        std::memcpy(&loop[i][0], bytes + 36 + 24 * i + 8, 4);
        std::memcpy(&loop[i][1], bytes + 36 + 24 * i + 12, 4);
    }
    EXPECT_EQ(loop[0][0], 1u);
    EXPECT_EQ(loop[0][1], 3u);
    EXPECT_EQ(loop[1][0], 9u);
    EXPECT_EQ(loop[1][1], 11u);
    // The low three bits are there with or without the fix-up; bits above them show that the
    // fix-up ran. RecordFlagsSkipUndoOrFixUp checks the other side, where the value is exactly 7.
    EXPECT_EQ(doc->updateFlags & 7u, 7u);
    EXPECT_NE(doc->updateFlags & ~7u, 0u) << "the fix-up's bits are added";
}

// Bit 0x40 of fileFlags suppresses the undo records and bit 0x80 the moving of cues; 0xC0 does
// both. The silence itself is inserted in all three cases.
TEST(InsertSilenceCommand, RecordFlagsSkipUndoOrFixUp) {
    struct Case {
        uint32_t fileFlags;
        bool undo;
        bool fixUp;
    };
    for (const Case& c :
         {Case{0x40, false, true}, Case{0x80, true, false}, Case{0xC0, false, false}}) {
        SCOPED_TRACE(testing::Message() << "fileFlags 0x" << std::hex << c.fileFlags);
        TestDoc doc(TestDoc::Setup{1, 16, 0, 1000}, Ramp10(1));
        const ZkCue cue{1, 8};
        ASSERT_EQ(ZkSetCues(doc, &cue, 1), 0);
        doc->fileFlags = c.fileFlags;
        HostCallLog log;
        ConfirmWith(InsertSilenceParams{kSilenceAtStart, 3000});
        EXPECT_EQ(InsertSilenceProc(doc), 0);
        EXPECT_EQ(log.Matching("AddUndoOperation").empty(), !c.undo);
        ZkCue after{};
        ZkGetCues(doc, &after, 1);
        // The cue at 8 lies behind an insertion at the start, so it moves to 11, or stays at 8
        // when the fix-up is skipped.
        EXPECT_EQ(after.position, c.fixUp ? 11 : 8);
        if (!c.fixUp) {
            EXPECT_EQ(doc->updateFlags, 7u);
        }
        EXPECT_EQ(doc->lengthSamples, 13);
    }
}

// Sees the progress record's flags while the host inserts room.
struct InsertSpy {
    // Static, because Insert is installed as a plain function pointer and has no object to keep
    // its findings in.
    static uint32_t flagsDuring;
    // The host's own function. It has to be set before the command runs, as Insert calls it
    // without a check.
    static decltype(&::InsertSpaceInTmpFile) real;
    static int WINAPI Insert(SoundFile* sf, int first, int count, ZmProgressCallback cb) {
        // Read before the call is passed on, since the mark is lowered again by the time the
        // command returns. Passing it on keeps the insertion real, so the command can still return
        // 0.
        flagsDuring = g_progress->flags;
        return real(sf, first, count, cb);
    }
};
uint32_t InsertSpy::flagsDuring;
decltype(&::InsertSpaceInTmpFile) InsertSpy::real;

// The kProgressInserting mark is up during the insertion only when fileFlags is 0; either 0x40 or
// 0x80 alone keeps it down. The progress display is started once in all three cases.
TEST(InsertSilenceCommand, ProgressRecordIsMarkedWhileRoomIsInserted) {
    ImportSlot insert("ZELKRN32.dll", "InsertSpaceInTmpFile",
                      reinterpret_cast<void*>(InsertSpy::Insert));
    ASSERT_TRUE(insert.installed());
    InsertSpy::real = insert.original<decltype(InsertSpy::real)>();
    for (uint32_t fileFlags : {0u, 0x40u, 0x80u}) {
        SCOPED_TRACE(fileFlags);
        TestDoc doc(TestDoc::Setup{1, 16, 0, 1000}, Ramp10(1));
        doc->fileFlags = fileFlags;
        HostCallLog log;
        ConfirmWith(InsertSilenceParams{kSilenceAtStart, 3000});
        // Overwrites what the previous case left, so an old value cannot pass for one seen in this
        // run.
        InsertSpy::flagsDuring = 0xDEAD;
        EXPECT_EQ(InsertSilenceProc(doc), 0);
        EXPECT_EQ(InsertSpy::flagsDuring & kProgressInserting,
                  fileFlags == 0 ? kProgressInserting : 0u);
        EXPECT_EQ(g_progress->flags & kProgressInserting, 0u) << "lowered afterwards";
        EXPECT_EQ(log.Matching("ProgressInitEx(\"Inserting\""),
                  std::vector<std::string>{"ProgressInitEx(\"Inserting\", 100)"});
    }
}

// Both error codes make the command return -1 and keep length and samples, but only -3 brings up
// the disk space message; -20, the cancelled insertion, stays quiet.
TEST(InsertSilenceCommand, FailedInsertionLeavesTheFileAsItWas) {
    struct Case {
        const char* plan;
        bool message;
    };
    for (const Case& c : {Case{"insert-space=-3", true}, Case{"insert-space=-20", false}}) {
        SCOPED_TRACE(c.plan);
        TestDoc doc(TestDoc::Setup{2, 16, 0, 1000}, Ramp10(2));
        // Cleared first, so the 7 expected below must come from the command, which raises these
        // bits even when the insertion fails.
        doc->updateFlags = 0;
        ScopedFaults faults(c.plan);
        HostCallLog log;
        ConfirmWith(InsertSilenceParams{kSilenceAtStart, 3000});
        EXPECT_EQ(InsertSilenceProc(doc), -1);
        EXPECT_EQ(doc->updateFlags, 7u);
        EXPECT_EQ(doc->lengthSamples, 10);
        EXPECT_TRUE(SamplesEqual(Ramp10(2), doc.Samples()));
        const std::vector<std::string> boxes = log.Matching("ZmMsgBox");
        if (c.message) {
            EXPECT_EQ(boxes, std::vector<std::string>{
                                 "ZmMsgBox(0, 0x30, \"You don't have enough temporary disk space "
                                 "to complete the operation.\")"});
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_FALSE(log.Matching("ZmSetUndoText(null)").empty());
        // No room was made, so nothing may be silenced: a SampleModify here would overwrite
        // existing audio. The buffer is still flushed as the last call.
        EXPECT_TRUE(log.Matching("SampleModify").empty());
        EXPECT_EQ(log.Lines(false).back(), "FlushBuffer");
    }
}

TEST(InsertSilenceCommand, NothingToInsertOrCancelled) {
    TestDoc doc(TestDoc::Setup{1, 16, 0, 44100}, Ramp10(1));
    // A recognisable value that must survive both blocks; adding the usual 7 would turn it into
    // 0x57.
    doc->updateFlags = 0x55;
    {
        HostCallLog log;
        // 11 microseconds at 44100 Hz are 0.485 samples, which round to 0. The command then
        // returns 0, as for success, but before any undo record or progress call. A cancelled
        // dialog, below, returns -1 instead.
        ConfirmWith(InsertSilenceParams{kSilenceAtStart, 11}); // under half a sample
        EXPECT_EQ(InsertSilenceProc(doc), 0);
        EXPECT_TRUE(log.Matching("AddUndoOperation").empty());
        EXPECT_TRUE(log.Matching("ProgressPrepare").empty());
    }
    {
        HostCallLog log;
        calllog::DialogFake() = [](PresetDialogInfo*) { return -1; };
        EXPECT_EQ(InsertSilenceProc(doc), -1);
        EXPECT_TRUE(log.Matching("AddUndoOperation").empty());
    }
    EXPECT_EQ(doc->lengthSamples, 10);
    EXPECT_EQ(doc->updateFlags, 0x55u);
}

TEST(InsertSilenceCommand, DialogRecordAndRoundedScaling) {
    TestDoc doc(TestDoc::Setup{1, 16, 0, 44100}, Ramp10(1));
    doc->fileFlags = 0x1;
    HostCallLog log;
    // Cancelling is enough here, because the record under test is the one handed to the dialog.
    calllog::DialogFake() = [](PresetDialogInfo*) { return -1; };
    InsertSilenceProc(doc);
    const PresetDialogInfo& info = calllog::LastDialogRecord();
    EXPECT_EQ(info.dialogId, 101u);
    EXPECT_STREQ(info.title, "Insert Silence");
    EXPECT_STREQ(info.format, "%d %ld");
    EXPECT_EQ(info.helpContext, 2110u);
    // Two 32-bit values, matching the two fields "%d %ld" in the format.
    EXPECT_EQ(info.paramsSize, 8u);
    EXPECT_EQ(info.flags, 0x08000001u);

    struct Case {
        int32_t a, b, c;
        // 64 bits wide, because 26460000 samples at 11025 Hz are 2400000000 microseconds, more
        // than an int32_t can hold.
        int64_t result;
    };
    // Halves round away from zero whatever the signs: 5 / 2 gives 3 and -5 / 2 gives -3. The first
    // two rows are a round trip: one sample at 44100 Hz is 22.68, so 23 microseconds, and 23
    // microseconds are one sample again. A divisor of 0 yields 0.
    const Case cases[] = {
        {1, 1000000, 44100, 23},
        {23, 44100, 1000000, 1},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {5, 1, -2, -3},
        {7, 1, 2, 4},
        {26460000, 1000000, 11025, 2400000000LL},
        {1, 1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.result) << c.a << " * " << c.b << " / " << c.c;
}

} // namespace
