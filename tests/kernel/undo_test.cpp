// The undo store: entries recorded the way commands record them, undone bit for bit (samples,
// length, channels, bitsPerSample, loops, cues, selection) and redone; failure answers, the
// fault plan, texts and descriptions.
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "test_doc.h"
#include "undo_progress.h"

namespace {

// Records undo entries the way commands do, changes the document, then undoes and redoes while
// comparing full snapshots. An entry opens with kUndoBegin, further records join it, and only then
// may the document change. RecordRange wraps the common sequence, Capture and ExpectSame take and
// compare snapshots, and Scribble makes the changes. Later tests cover what happens when recording
// is refused, cancelled or failing, and how entries are dropped, named and bounded in size.
int Add(SoundFile* sf, int32_t code, int32_t v1 = 0, int32_t v2 = 0,
        ZmProgressCallback callback = nullptr) {
    const UndoOp op{code, v1, v2};
    return AddUndoOperation(sf, &op, v1, callback);
}

// The selection-undo sequence: open, bits, save `samples` samples from frame `first`.
int RecordRange(SoundFile* sf, int32_t first, int32_t samples) {
    Add(sf, kUndoBegin);
    Add(sf, kUndoBits, 0, sf->bitsPerSample);
    // The start is given in frames but stored in samples, while the count already is in samples.
    // RecordRange(sf, 10, 2 * 20) on a stereo document saves 40 samples from sample 20, which is
    // frames 10 to 29. Only this last answer is returned.
    return Add(sf, kUndoSamples, first * sf->channels, samples);
}

// Adds the frame number to the value so that neighbouring frames differ; samples restored at a
// shifted position would then show up. The writes are not flushed here, so a caller that needs
// them in the file must flush.
void Scribble(SoundFile* sf, int32_t firstFrame, int32_t frames, int16_t value) {
    for (int32_t f = firstFrame; f < firstFrame + frames; ++f)
        for (int c = 0; c < sf->channels; ++c)
            WriteSampleFast(sf, f, c, int16_t(value + f));
}

struct Scenario {
    const char* name;
    int channels;
    std::function<void(SoundFile*)> command; // records undo data, then changes the document
};

// Each command records its undo data as the plug-in does and then changes the document; undo
// must give back the document before, redo the document after, and undo again the one before.
TEST(Undo, RestoresEveryKindOfChangeBitForBit) {
    const Scenario scenarios[] = {
        {"in place on a selection", 2,
         [](SoundFile* sf) {
             ASSERT_EQ(RecordRange(sf, 10, 2 * 20), 0);
             ZmSetUndoText(sf, "Volume");
             Scribble(sf, 10, 20, -5000);
             FlushBuffer(sf);
         }},
        {"whole file to 8 bits", 1,
         [](SoundFile* sf) {
             ASSERT_EQ(RecordRange(sf, 0, sf->lengthSamples), 0);
             Scribble(sf, 0, sf->lengthSamples, 256);
             sf->bitsPerSample = 8;
         }},
        {"insertion of silence with cues and loops moved", 2,
         [](SoundFile* sf) {
             const int32_t p = 30, n = 17;
             Add(sf, kUndoBegin);
             Add(sf, kUndoInsertion, p, n);
             Add(sf, kUndoCursor, 1);
             Add(sf, kUndoInserted, p * 2, n * 2);
             ASSERT_EQ(InsertSpaceInTmpFile(sf, p * 2, n * 2, nullptr), 0);
             const ZmListShift shift{0, p, n};
             FixListsAndLoops(sf, &shift, 1);
             const ZkCue moved[] = {{1, 5}, {2, 40 + n}, {9, 0}};
             ZkSetCues(sf, moved, 3);
             sf->cursorPos = p + n;
         }},
        {"echo growing the file at its end", 2,
         [](SoundFile* sf) {
             const int32_t grow = 25, start = 90;
             ASSERT_EQ(RecordRange(sf, start, 2 * (sf->lengthSamples - start)), 0);
             Add(sf, kUndoInsertion, sf->lengthSamples, grow);
             ASSERT_EQ(AddBlanksToTmpFile(sf, grow * 2, nullptr), 0);
             sf->selEnd = sf->lengthSamples - 1;
             sf->cursorPos = sf->lengthSamples;
             Scribble(sf, start, sf->lengthSamples - start, 77);
         }},
        {"pre-delay inserting at the start", 1,
         [](SoundFile* sf) {
             const int32_t inserted = 12;
             Add(sf, kUndoBegin);
             Add(sf, kUndoInsertion, 0, inserted);
             ASSERT_EQ(Add(sf, kUndoSamples, 0, 40), 0);
             ASSERT_EQ(InsertSpaceInTmpFile(sf, 0, inserted, nullptr), 0);
             Scribble(sf, 0, 40 + inserted, 300);
             sf->selStart += inserted;
             sf->selEnd += inserted;
         }},
        {"mono to stereo", 1,
         [](SoundFile* sf) {
             ASSERT_EQ(RecordRange(sf, 0, sf->lengthSamples), 0);
             Add(sf, kUndoDataLength, 0, sf->dataLength);
             ASSERT_EQ(ZmMonoToStereoMix(sf, 10000, -5000, nullptr), 0);
             sf->channelSelect = 2;
         }},
        {"stereo to mono", 2,
         [](SoundFile* sf) {
             ASSERT_EQ(RecordRange(sf, 0, 2 * sf->lengthSamples), 0);
             Add(sf, kUndoDataLength, 0, sf->dataLength);
             ASSERT_EQ(StereoToMonoConvert(sf, 0, nullptr), 0);
             sf->channelSelect = 0;
         }},
        {"remix of the whole file with only the selection saved", 2,
         [](SoundFile* sf) {
             ASSERT_EQ(RecordRange(sf, 40, 2 * 10), 0);
             Add(sf, kUndoDataLength, 0, sf->dataLength);
             ASSERT_EQ(ZmStereoToStereoMix(sf, 0, 10000, 10000, 0, nullptr), 0);
         }},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        TestDoc doc(s.channels, Sine(120, s.channels, 37.0, 20000), 16);
        doc.Select(20, 60, s.channels == 2 ? 2 : 0);
        doc->cursorPos = 30;
        const std::vector<uint8_t> chunk = LoopChunk({{40, 80}});
        ZkSetSamplerChunk(doc, chunk.data(), uint32_t(chunk.size()));
        const ZkCue cues[] = {{1, 5}, {2, 40}};
        ZkSetCues(doc, cues, 2);

        const DocState before = CaptureState(doc);
        s.command(doc);
        if (::testing::Test::HasFatalFailure()) return;
        const DocState after = CaptureState(doc);
        EXPECT_EQ(ZkUndoDepth(doc), 1);

        ASSERT_EQ(ZkUndo(doc), 0) << ZkLastError();
        ExpectSameState(before, CaptureState(doc));
        EXPECT_EQ(ZkUndoDepth(doc), 0);
        EXPECT_EQ(ZkRedoDepth(doc), 1);
        ASSERT_EQ(ZkRedo(doc), 0) << ZkLastError();
        ExpectSameState(after, CaptureState(doc));
        ASSERT_EQ(ZkUndo(doc), 0) << ZkLastError();
        ExpectSameState(before, CaptureState(doc));
    }
}

TEST(Undo, EntriesStackAndANewEntryClearsRedo) {
    TestDoc doc(1, Ramp(64, 1), 16);
    const DocState s0 = CaptureState(doc);
    RecordRange(doc, 0, 8);
    ZmSetUndoText(doc, "First");
    Scribble(doc, 0, 8, 1000);
    const DocState s1 = CaptureState(doc);
    Add(doc, kUndoBegin);
    Add(doc, kUndoInsertion, 64, 10);
    AddBlanksToTmpFile(doc, 10, nullptr);
    ZmSetUndoText(doc, "Second");
    char text[32];
    ZkUndoText(doc, text, sizeof text);
    EXPECT_STREQ(text, "Second");

    ASSERT_EQ(ZkUndo(doc), 0);
    ExpectSameState(s1, CaptureState(doc));
    ZkUndoText(doc, text, sizeof text);
    EXPECT_STREQ(text, "First");
    ASSERT_EQ(ZkUndo(doc), 0);
    ExpectSameState(s0, CaptureState(doc));
    EXPECT_EQ(ZkUndo(doc), -1);
    ZkUndoText(doc, text, sizeof text);
    EXPECT_STREQ(text, "");
    ASSERT_EQ(ZkRedo(doc), 0);
    ExpectSameState(s1, CaptureState(doc));
    EXPECT_EQ(ZkRedoDepth(doc), 1);

    RecordRange(doc, 4, 4); // a new command: the redo of "Second" is gone
    EXPECT_EQ(ZkRedoDepth(doc), 0);
    EXPECT_EQ(ZkRedo(doc), -1);
    EXPECT_EQ(ZkUndoDepth(doc), 2);
}

TEST(Undo, AnInsertionThatFailedRemovesNothing) {
    TestDoc doc(2, Ramp(50, 2), 16);
    const DocState before = CaptureState(doc);
    Add(doc, kUndoBegin);
    Add(doc, kUndoInsertion, 10, 5);
    Add(doc, kUndoInserted, 20, 10);
    ZmSetUndoText(doc, nullptr); // what a command does after a failed insertion
    ASSERT_EQ(ZkUndo(doc), 0);
    ExpectSameState(before, CaptureState(doc));
}

TEST(Undo, ChangesAfterTheCommandsFlushAreSavedFromTheCache) {
    TestDoc doc(1, Ramp(32, 1), 8);
    WriteSampleFast(doc, 3, 0, -9); // a dirty window when the entry begins
    const DocState before = CaptureState(doc);
    WriteSampleFast(doc, 3, 0, -9);
    ASSERT_EQ(RecordRange(doc, 0, 8), 0);
    Scribble(doc, 0, 8, 500);
    ASSERT_EQ(ZkUndo(doc), 0);
    ExpectSameState(before, CaptureState(doc));
}

TEST(Undo, CopyReportsProgressAndStopsWhenCancelled) {
    // Static because the callback is a plain function pointer and cannot carry any captured state.
    static std::vector<std::pair<int, int>> calls;
    static int stopAt;
    struct Callback {
        static int WINAPI Run(int phase, int value) {
            calls.emplace_back(phase, value);
            // Returning 0 asks the copy to stop; stopAt -1 matches no block, so the first run
            // completes.
            return phase == 1 && value == stopAt ? 0 : 1;
        }
    };
    TestDoc doc(2, Ramp(40, 2), 16); // 80 samples in blocks of 8
    calls.clear();
    stopAt = -1;
    Add(doc, kUndoBegin);
    ASSERT_EQ(Add(doc, kUndoSamples, 0, 80, &Callback::Run), 0);
    // One call announces the total as phase 0 with value 10, then phase 1 reports each of the 10
    // blocks.
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls[0], std::make_pair(0, 10));
    EXPECT_EQ(calls[10], std::make_pair(1, 10));

    calls.clear();
    stopAt = 3;
    Add(doc, kUndoBegin);
    // A cancel has its own answer, -20, which lets HandleUndoError tell it from a failed save.
    EXPECT_EQ(Add(doc, kUndoSamples, 0, 80, &Callback::Run), -20);
    EXPECT_EQ(HandleUndoError(doc, -20), 2); // the user's cancel gives up, unasked
    EXPECT_EQ(ZkUndoDepth(doc), 1);          // the broken entry is gone, the older one stays
}

TEST(Undo, RefusesRangesOutsideTheData) {
    TestDoc doc(2, Ramp(10, 2));
    Add(doc, kUndoBegin);
    EXPECT_LT(Add(doc, kUndoSamples, -2, 4), 0);
    // The document has 20 samples, so a start at 22 lies outside and is refused, while the next
    // line starts inside at 16 and keeps the 4 samples that exist.
    EXPECT_LT(Add(doc, kUndoSamples, 22, 2), 0);
    EXPECT_EQ(Add(doc, kUndoSamples, 16, 100), 0); // clipped to the end
    // An unknown record code is refused even while an entry is open.
    EXPECT_LT(Add(doc, 99), 0);
    SoundFile stranger{};
    EXPECT_LT(Add(&stranger, kUndoBegin), 0);
    TestDoc fresh(1, Ramp(10, 1));
    EXPECT_LT(Add(fresh, kUndoSamples, 0, 4), 0); // no entry was opened
}

TEST(Undo, FaultPlanDrivesTheAnswers) {
    TestDoc doc(1, Ramp(20, 1));
    struct Case {
        const char* plan;
        int check, add, error;
    };
    // An error of -1 is no answer but marks the rows in which HandleUndoError is not called, as
    // nothing failed there.
    const Case cases[] = {
        {"undo-check=2", 2, 0, -1},
        {"undo-check=1", 1, 0, -1},
        {"undo-add=-7,undo-error=1", 0, -7, 1},
        {"undo-add=-3,undo-error=2", 0, -3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        ScopedFaults plan(c.plan);
        EXPECT_EQ(CheckUndoOK(doc, 20), c.check);
        // undo-add applies to each record, so even opening an entry gives the planned failure.
        EXPECT_EQ(Add(doc, kUndoBegin), c.add);
        EXPECT_EQ(Add(doc, kUndoSamples, 0, 20), c.add);
        if (c.error >= 0) {
            EXPECT_EQ(HandleUndoError(doc, c.add), c.error);
        }
    }
    EXPECT_EQ(CheckUndoOK(doc, 20), 0); // no plan: enough disk, record undo
}

// A host that never undoes says so with the option "no-undo": the question is answered "no
// undo" without a look at the disk, and the fault plan still wins, so tests reach every answer.
TEST(Undo, HostWithoutUndoAnswersNoUndo) {
    struct Case {
        int32_t noUndo;
        const char* plan;
        int check;
    };
    // Only the value 1 switches undo off; 2 acts like 0. A planned undo-check=0 still overrides
    // the option, so a planned zero differs from no plan.
    const Case cases[] = {
        {0, "", 0}, {1, "", 1}, {1, "undo-check=2", 2}, {1, "undo-check=0", 0}, {2, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.noUndo) + " " + c.plan);
        TestDoc doc(1, Ramp(20, 1));
        ScopedFaults plan(c.plan);
        ZkSetOption("no-undo", c.noUndo);
        EXPECT_EQ(CheckUndoOK(doc, 20), c.check);
        // The option outlives the document, so it is reset by hand; the check above is an EXPECT
        // so that this line is reached even when it fails.
        ZkSetOption("no-undo", 0);
    }
}

TEST(Undo, GoingOnWithoutUndoDropsTheHistory) {
    struct Case {
        const char* what;
        std::function<void(SoundFile*)> goOn;
        int32_t depth;
    };
    // Going on unrecorded changes the document behind the older entries, which could then no
    // longer be undone correctly, so the depth falls to 0. Giving up changes nothing, and "Older"
    // stays.
    const Case cases[] = {
        {"no undo wanted",
         [](SoundFile* sf) {
             ScopedFaults plan("undo-check=1");
             EXPECT_EQ(CheckUndoOK(sf, 8), 1);
         },
         0},
        {"save failed, go on",
         [](SoundFile* sf) {
             ScopedFaults plan("undo-error=0");
             Add(sf, kUndoBegin);
             EXPECT_EQ(HandleUndoError(sf, -3), 0);
         },
         0},
        {"save failed, give up",
         [](SoundFile* sf) {
             ScopedFaults plan("undo-error=2");
             Add(sf, kUndoBegin);
             EXPECT_EQ(HandleUndoError(sf, -3), 2);
         },
         1},
        {"refused to give up",
         [](SoundFile* sf) {
             ScopedFaults plan("undo-check=2");
             EXPECT_EQ(CheckUndoOK(sf, 8), 2);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDoc doc(1, Ramp(20, 1));
        // Gives every case one older entry to lose or keep.
        RecordRange(doc, 0, 8);
        ZmSetUndoText(doc, "Older");
        c.goOn(doc);
        EXPECT_EQ(ZkUndoDepth(doc), c.depth);
        // A stray record after the entry was dropped never lands in the older entry.
        EXPECT_LT(Add(doc, kUndoInsertion, 20, 5), 0);
    }
}

TEST(Undo, HandleUndoErrorAsksAndGivesUpByDefault) {
    TestDoc doc(1, Ramp(20, 1));
    ScopedOption quiet("quiet", 1);
    struct Case {
        int32_t answer;
        int expected;
    };
    // Here the fault plan is silent, so the message box decides: its default, answer 0, gives 2
    // just as IDNO does, and both agreeing answers give 1.
    for (const Case c : {Case{0, 2}, Case{IDNO, 2}, Case{IDYES, 1}, Case{IDOK, 1}}) {
        SCOPED_TRACE(c.answer);
        ScopedOption answer("answer", c.answer);
        Add(doc, kUndoBegin);
        EXPECT_EQ(HandleUndoError(doc, -3), c.expected);
    }
}

TEST(Undo, TextsAndDescriptions) {
    TestDoc doc(1, Ramp(100, 1));
    // At 1000 frames per second a frame number is a time in milliseconds: 61500 becomes
    // 00:01:01.500.
    doc->samplesPerSec = 1000;
    char description[128];
    ZmUndoMakeDescription(doc, description, "Insert Silence", 61500, 250);
    EXPECT_STREQ(description, "Insert Silence: 250 samples at 00:01:01.500");
    const std::string longName(300, 'n');
    // Wipes out the terminator of the previous text, so the length of 127 shows that this call
    // wrote its own in the last byte.
    std::memset(description, 'x', sizeof description);
    ZmUndoMakeDescription(doc, description, longName.c_str(), 0, 1);
    EXPECT_EQ(std::strlen(description), 127u); // bounded to the 128-byte buffer

    Add(doc, kUndoBegin);
    ZmSetUndoTextExt(doc, "Insert Silence", "Insert Silence: 250 samples at 00:01:01.500");
    // Room for 7 characters and the terminator, which leaves "Insert " with its space.
    char text[8];
    ZkUndoText(doc, text, sizeof text);
    EXPECT_STREQ(text, "Insert "); // cut to the caller's buffer
    char full[128];
    ZkUndoDescription(doc, full, sizeof full);
    EXPECT_STREQ(full, "Insert Silence: 250 samples at 00:01:01.500");
    // A null text clears the long description as well as the short name.
    ZmSetUndoText(doc, nullptr);
    ZkUndoText(doc, full, sizeof full);
    EXPECT_STREQ(full, "");
    ZkUndoDescription(doc, full, sizeof full);
    EXPECT_STREQ(full, "");
}

TEST(Undo, DiscardDropsWithoutApplyingAndCloseDeletesTheUndoFile) {
    const ZkDocumentSetup setup{44100, 1, 16, 0, nullptr};
    // Made without TestDoc because the test itself has to close the document and look at the files
    // afterwards. The temporary ramp lives until the call returns.
    SoundFile* sf = ZkCreateDocument(&setup, Ramp(30, 1).data(), 30);
    ASSERT_NE(sf, nullptr);
    RecordRange(sf, 0, 30);
    Scribble(sf, 0, 30, 9);
    FlushBuffer(sf);
    std::vector<int16_t> changed(30);
    ZkReadFrames(sf, 0, 30, changed.data());
    // Drops the entry but keeps the scribbled samples, which the comparison below confirms; a
    // second discard finds nothing and answers -1.
    EXPECT_EQ(ZkDiscardUndo(sf), 0);
    EXPECT_EQ(ZkUndoDepth(sf), 0);
    EXPECT_EQ(ZkDiscardUndo(sf), -1);
    std::vector<int16_t> now(30);
    ZkReadFrames(sf, 0, 30, now.data());
    EXPECT_TRUE(SamplesEqual(changed, now));

    std::string undoPath = sf->dataPath;
    // The undo file shares the data file's path with only the extension replaced. The name is
    // built before the close, while the record can still be read.
    undoPath = undoPath.substr(0, undoPath.rfind('.')) + ".undo";
    EXPECT_NE(GetFileAttributesA(undoPath.c_str()), INVALID_FILE_ATTRIBUTES);
    ZkCloseDocument(sf);
    EXPECT_EQ(GetFileAttributesA(undoPath.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The store is bounded in bytes: the oldest entries go first, the newest always stays, the undo
// file does not keep growing with dropped entries, and what is kept still undoes bit for bit.
TEST(Undo, TheStoreIsBoundedInBytesOldestFirst) {
    ScopedOption limit("undo-limit-mb", 1);
    TestDoc doc(1, 600000, [](int32_t f, int) { return int16_t(f % 1000); });
    const int32_t piece = 300000; // 600 KB of saved samples per entry: two fit in 1 MB, not three
    std::vector<DocState> before;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 10; ++i) {
        before.push_back(CaptureState(doc));
        ASSERT_EQ(RecordRange(doc, (i % 2) * piece, piece), 0);
        ZmSetUndoText(doc, ("step " + std::to_string(i)).c_str());
        Scribble(doc, (i % 2) * piece, piece, int16_t(i * 100));
        FlushBuffer(doc);
        // The bound is kept when the next entry begins: at most three entries, two of them old.
        EXPECT_LE(ZkUndoDepth(doc), i == 0 ? 1 : 2) << i;
        // Once full, the depth stays the same: the id alone tells that a new entry came.
        ids.push_back(ZkUndoEntryId(doc));
        EXPECT_NE(ids.back(), 0u) << i;
        if (i > 0) {
            EXPECT_NE(ids[i], ids[i - 1]) << i;
        }
    }
    EXPECT_EQ(ZkUndoDepth(doc), 2);
    // Saved data of dropped entries does not pile up in the undo file.
    EXPECT_LE(ZkUndoFileBytes(doc), 4 * piece * 2);
    char text[64];
    ZkUndoText(doc, text, sizeof text);
    EXPECT_STREQ(text, "step 9");
    ASSERT_EQ(ZkUndo(doc), 0);
    ExpectSameState(before[9], CaptureState(doc));
    EXPECT_EQ(ZkUndoEntryId(doc), ids[8]);
    ASSERT_EQ(ZkUndo(doc), 0);
    ExpectSameState(before[8], CaptureState(doc));
    EXPECT_EQ(ZkUndoEntryId(doc), 0u);
    EXPECT_EQ(ZkUndo(doc), -1);
    ZkRedoText(doc, text, sizeof text);
    EXPECT_STREQ(text, "step 8");
    EXPECT_EQ(ZkRedo(doc), 0);
    ExpectSameState(before[9], CaptureState(doc));
    EXPECT_EQ(ZkUndoEntryId(doc), ids[8]); // an entry keeps its id through undo and redo
}

TEST(Undo, DiscardRedoDropsTheNewestRedoEntry) {
    TestDoc doc(1, Ramp(40, 1));
    const DocState original = CaptureState(doc);
    RecordRange(doc, 0, 40);
    ZmSetUndoText(doc, "Mute");
    Scribble(doc, 0, 40, 5);
    ASSERT_EQ(ZkUndo(doc), 0);
    EXPECT_EQ(ZkRedoDepth(doc), 1);
    EXPECT_EQ(ZkDiscardRedo(doc), 0);
    EXPECT_EQ(ZkRedoDepth(doc), 0);
    EXPECT_EQ(ZkDiscardRedo(doc), -1);
    EXPECT_EQ(ZkRedo(doc), -1);
    ExpectSameState(original, CaptureState(doc));
}

} // namespace
