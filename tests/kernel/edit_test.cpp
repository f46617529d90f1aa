// The host's editing operations: delete, crop, insert, paste over a range, mix, one lane,
// copy. Exact samples against a reference made here from the original, loops and cues after
// each, undo giving back the exact document and redo the exact result, a half-done edit rolled
// back, the clip checks, and Paste Mix's clamping as a table.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "test_doc.h"

namespace {

using Loops = std::vector<std::pair<uint32_t, uint32_t>>;

// Frames [first, first + count) of interleaved samples.
std::vector<int16_t> Frames(const std::vector<int16_t>& s, int ch, int32_t first, int32_t count) {
    return {s.begin() + first * ch, s.begin() + (first + count) * ch};
}

std::vector<int16_t> Join(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<ZkCue> CuesOf(SoundFile* sf) {
    std::vector<ZkCue> cues(size_t(ZkGetCues(sf, nullptr, 0)));
    ZkGetCues(sf, cues.data(), int32_t(cues.size()));
    return cues;
}

std::vector<int32_t> CuePositions(SoundFile* sf) {
    std::vector<int32_t> at;
    for (const ZkCue& c : CuesOf(sf))
        at.push_back(c.position);
    return at;
}

// A stereo ramp of 1000 frames with loops and cues around frames 100..300.
TestDoc Marked(uint32_t blockSize = 0) {
    TestDoc doc(2, Ramp(1000, 2, 1, 3), blockSize);
    const std::vector<uint8_t> chunk =
        LoopChunk({{10, 50}, {120, 180}, {90, 150}, {150, 400}, {80, 350}, {500, 600}});
    EXPECT_EQ(ZkSetSamplerChunk(doc, chunk.data(), uint32_t(chunk.size())), 0);
    const ZkCue cues[] = {{1, 5}, {2, 100}, {3, 199}, {4, 200}, {5, 700}};
    EXPECT_EQ(ZkSetCues(doc, cues, 5), 0);
    return doc;
}

// Undo gives back `before` exactly, redo `after`, and undo again `before`.
void ExpectUndoRedo(SoundFile* sf, const DocState& before, const char* text) {
    const DocState after = CaptureState(sf);
    EXPECT_EQ(UndoText(sf), text);
    ASSERT_EQ(ZkUndo(sf), 0) << ZkLastError();
    ExpectSameState(before, CaptureState(sf));
    ASSERT_EQ(ZkRedo(sf), 0) << ZkLastError();
    ExpectSameState(after, CaptureState(sf));
    ASSERT_EQ(ZkUndo(sf), 0) << ZkLastError();
    ExpectSameState(before, CaptureState(sf));
    ASSERT_EQ(ZkRedo(sf), 0) << ZkLastError();
}

TEST(Edit, DeleteClosesUpAndMovesLoopsAndCues) {
    for (const uint32_t block : {0u, 16u}) { // the default window and one of 4 frames
        TestDoc doc = Marked(block);
        const DocState before = CaptureState(doc);
        ZkEditReport report{};
        ASSERT_EQ(ZkEditDelete(doc, 100, 100, "Cut", &report), 0) << ZkLastError();
        EXPECT_TRUE(SamplesEqual(
            Join({Frames(before.samples, 2, 0, 100), Frames(before.samples, 2, 200, 800)}),
            doc.Samples()));
        EXPECT_EQ(doc->lengthSamples, 900);
        EXPECT_EQ(doc->cursorPos, 100);
        EXPECT_EQ(doc->selEnd, 99); // nothing selected
        // Before it, wholly inside (goes), over its start, over its end, over it all, after.
        EXPECT_EQ(LoopsOf(doc), (Loops{{10, 50}, {90, 99}, {100, 300}, {80, 250}, {400, 500}}));
        EXPECT_EQ(CuePositions(doc), (std::vector<int32_t>{5, 100, 600}));
        EXPECT_EQ(CuesOf(doc)[1].id, 4u);
        EXPECT_EQ(report.cuesRemoved, 2);
        EXPECT_EQ(report.loopsRemoved, 1);
        EXPECT_EQ(report.loopsShortened, 3);
        ExpectUndoRedo(doc, before, "Cut");
    }
}

TEST(Edit, CropKeepsTheRangeAlone) {
    TestDoc doc = Marked();
    const DocState before = CaptureState(doc);
    ASSERT_EQ(ZkEditCrop(doc, 150, 300, nullptr, nullptr), 0) << ZkLastError();
    EXPECT_TRUE(SamplesEqual(Frames(before.samples, 2, 150, 300), doc.Samples()));
    EXPECT_EQ(doc->selStart, 0);
    EXPECT_EQ(doc->selEnd, 299);
    EXPECT_EQ(LoopsOf(doc), (Loops{{0, 30}, {0, 0}, {0, 250}, {0, 200}}));
    EXPECT_EQ(CuePositions(doc), (std::vector<int32_t>{49, 50}));
    ExpectUndoRedo(doc, before, "Crop");
}

TEST(Edit, InsertAndPasteOverARange) {
    const std::vector<int16_t> clipSamples = Ramp(70, 2, -5000, 7);
    for (const int32_t replace : {0, 40}) {
        TestDoc doc = Marked();
        TestDoc clip(2, clipSamples);
        const DocState before = CaptureState(doc);
        ASSERT_EQ(ZkEditInsert(doc, 120, replace, clip, 0, "Paste", nullptr), 0) << ZkLastError();
        EXPECT_TRUE(SamplesEqual(Join({Frames(before.samples, 2, 0, 120), clipSamples,
                                       Frames(before.samples, 2, 120 + replace, 880 - replace)}),
                                 doc.Samples()));
        EXPECT_EQ(doc->selStart, 120);
        EXPECT_EQ(doc->selEnd, 189);
        EXPECT_EQ(doc->cursorPos, 190);
        const int32_t shift = 70 - replace;
        // A loop that starts at the insertion point moves with the sound behind it.
        EXPECT_EQ(LoopsOf(doc)[1], (std::pair<uint32_t, uint32_t>(190, replace ? 210 : 250)));
        EXPECT_EQ(CuePositions(doc).back(), 700 + shift);
        ExpectUndoRedo(doc, before, "Paste");
        EXPECT_TRUE(SamplesEqual(clipSamples, clip.Samples())) << "the clip is only read";
    }
}

TEST(Edit, ClipsOfAnotherShapeAreRefusedOrConverted) {
    TestDoc stereo(2, Ramp(100, 2));
    TestDoc mono(1, std::vector<int16_t>{3, -3, 32767, -32768});
    TestDoc::Setup other;
    other.samplesPerSec = 48000;
    TestDoc fast(other, Ramp(10, 1));
    EXPECT_EQ(ZkEditInsert(stereo, 0, 0, fast, kZkEditConvertChannels, nullptr, nullptr), -1);
    EXPECT_NE(std::string(ZkLastError()).find("wrong speed"), std::string::npos);
    EXPECT_EQ(ZkEditInsert(stereo, 0, 0, mono, 0, nullptr, nullptr), -1);
    EXPECT_EQ(ZkUndoDepth(stereo), 0);
    ASSERT_EQ(ZkEditInsert(stereo, 0, 0, mono, kZkEditConvertChannels, nullptr, nullptr), 0);
    EXPECT_TRUE(SamplesEqual({3, 3, -3, -3, 32767, 32767, -32768, -32768},
                             Frames(stereo.Samples(), 2, 0, 4)));
    TestDoc into(1, Ramp(4, 1));
    TestDoc pair(2, std::vector<int16_t>{1, 2, -1, -2, 32767, 32767, -32768, 32767});
    ASSERT_EQ(ZkEditInsert(into, 4, 0, pair, kZkEditConvertChannels, nullptr, nullptr), 0);
    EXPECT_TRUE(SamplesEqual({2, -2, 32767, -1}, Frames(into.Samples(), 1, 4, 4)));
}

// Paste Mix: each lane is the sound's sample plus the clip's at the lane's level, clamped.
TEST(Edit, PasteMixClampsToSixteenBits) {
    struct Case {
        const char* name;
        int16_t l, r, clipL, clipR;
        int32_t levelL, levelR; // hundredths of a dB
        int16_t wantL, wantR;
    };
    const Case cases[] = {
        {"full scale into full scale", 32767, -32768, 32767, -32768, 0, 0, 32767, -32768},
        {"opposite signs cancel", 32767, -32768, -32768, 32767, 0, 0, -1, -1},
        {"left lane alone", 1000, 1000, 500, 500, 0, kZkLevelOff, 1500, 1000},
        {"right lane alone", 1000, 1000, 500, 500, kZkLevelOff, 0, 1000, 1500},
        {"-6.02 dB: 3 x 0.50003 rounds to 2", 0, 0, 3, -3, -602, -602, 2, -2},
        {"+6 dB clamps", 20000, -20000, 10000, -10000, 600, 600, 32767, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDoc doc(2, std::vector<int16_t>{7, 7, c.l, c.r, 9, 9});
        TestDoc clip(2, std::vector<int16_t>{c.clipL, c.clipR});
        const DocState before = CaptureState(doc);
        const int32_t levels[2] = {c.levelL, c.levelR};
        ASSERT_EQ(ZkEditMix(doc, 1, clip, levels, 0, nullptr, nullptr), 0) << ZkLastError();
        EXPECT_TRUE(SamplesEqual({7, 7, c.wantL, c.wantR, 9, 9}, doc.Samples()));
        ExpectUndoRedo(doc, before, "Paste Mix");
    }
    // A clip that runs past the end makes the sound longer.
    TestDoc doc(1, std::vector<int16_t>{1, 2, 3});
    TestDoc clip(1, std::vector<int16_t>{10, 20, 30});
    const DocState before = CaptureState(doc);
    ASSERT_EQ(ZkEditMix(doc, 2, clip, nullptr, 0, nullptr, nullptr), 0) << ZkLastError();
    EXPECT_TRUE(SamplesEqual({1, 2, 13, 20, 30}, doc.Samples()));
    ExpectUndoRedo(doc, before, "Paste Mix");
}

TEST(Edit, OneLaneIsCopiedAndReplacedAlone) {
    TestDoc doc(2, Ramp(50, 2, 100, 1));
    const DocState before = CaptureState(doc);
    SoundFile* right = ZkCopyFrames(doc, 10, 5, 1, nullptr);
    ASSERT_NE(right, nullptr) << ZkLastError();
    EXPECT_EQ(right->channels, 1);
    std::vector<int16_t> lane(5);
    ZkReadFrames(right, 0, 5, lane.data());
    const std::vector<int16_t> rightLane = doc.Channel(1);
    EXPECT_TRUE(SamplesEqual({rightLane.begin() + 10, rightLane.begin() + 15}, lane));
    // Into the left lane near the end: the length stays, the rest of the clip is left out.
    ZkEditReport report{};
    ASSERT_EQ(ZkEditReplaceLane(doc, 47, 0, right, nullptr, &report), 0) << ZkLastError();
    EXPECT_EQ(doc->lengthSamples, 50);
    EXPECT_EQ(report.framesLeftOut, 2);
    std::vector<int16_t> want = before.samples;
    for (int f = 0; f < 3; ++f)
        want[size_t(47 + f) * 2] = lane[size_t(f)];
    EXPECT_TRUE(SamplesEqual(want, doc.Samples()));
    ExpectUndoRedo(doc, before, "Paste");
    EXPECT_EQ(ZkEditReplaceLane(right, 0, 0, right, nullptr, nullptr), -1) << "mono sound";
    ZkCloseDocument(right);
}

// An edit that fails half-way takes its steps back: the document is as before, no entry.
TEST(Edit, AFailedEditLeavesTheDocumentAsItWas) {
    TestDoc clip(2, Ramp(30, 2, 9));
    for (const char* plan : {"edit-write=1", "edit-write=2"}) {
        SCOPED_TRACE(plan);
        TestDoc doc = Marked();
        ASSERT_EQ(ZkEditDelete(doc, 0, 10, nullptr, nullptr), 0);
        const DocState before = CaptureState(doc);
        ScopedFaults faults(plan);
        // Paste over a range: a removal, an insertion and the clip's write.
        EXPECT_EQ(ZkEditInsert(doc, 50, 20, clip, 0, nullptr, nullptr), -1);
        EXPECT_NE(std::string(ZkLastError()).find("as it was"), std::string::npos);
        ExpectSameState(before, CaptureState(doc));
        EXPECT_EQ(ZkUndoDepth(doc), 1);
        EXPECT_EQ(UndoText(doc), "Delete");
    }
}

// The undo data of a delete is what it removed: not the sound. Plug-in entries and editing
// entries share one store and undo in order.
TEST(Edit, UndoKeepsOnlyWhatTheEditTook) {
    const int32_t frames = 1 << 20;
    TestDoc doc(2, frames, [](int32_t f, int c) { return int16_t(f * 7 + c); });
    const DocState original = CaptureState(doc);
    ASSERT_EQ(ZkEditDelete(doc, 1000, 4410, nullptr, nullptr), 0);
    EXPECT_LE(ZkUndoFileBytes(doc), 4410 * 4);
    ASSERT_EQ(ZkUndo(doc), 0);
    ExpectSameState(original, CaptureState(doc));
    // Redo and undo each save no more than the sound's changed part either.
    ASSERT_EQ(ZkRedo(doc), 0);
    EXPECT_LE(ZkUndoFileBytes(doc), 4410 * 4);
    {
        ScopedOption noUndo("no-undo", 1);
        ASSERT_EQ(ZkEditCrop(doc, 0, 10, nullptr, nullptr), 0);
    }
    EXPECT_EQ(ZkUndoDepth(doc), 0) << "an edit without undo drops the history";
    {
        ScopedFaults giveUp("undo-check=2");
        EXPECT_EQ(ZkEditDelete(doc, 0, 5, nullptr, nullptr), -2);
        EXPECT_EQ(doc->lengthSamples, 10);
    }
}

int WINAPI ServeVector(void* context, int64_t first, int32_t count, int16_t* out) {
    const auto* s = static_cast<const std::vector<int16_t>*>(context);
    std::copy(s->begin() + first, s->begin() + first + count, out);
    return 1;
}

// A document whose samples are still where it was loaded from (the command line's), in chunks
// of several sizes: a crop undone and redone, and a sound that grew and shrinks again (its
// chunks past the old end are in the data file, not in the source: they were read as silence).
TEST(Edit, DocumentsThatReadFromTheirSource) {
    for (const int32_t chunk : {1, 7, 999, 2999}) {
        for (const int ch : {1, 2}) {
            SCOPED_TRACE("chunk " + std::to_string(chunk) + ", channels " + std::to_string(ch));
            std::vector<int16_t> source = Ramp(6803, ch, 5, 3);
            const ZkDocumentSetup setup{22050, ch, 16, 64, nullptr};
            SoundFile* sf = ZkCreateDocument(&setup, nullptr, 0);
            {
                ScopedOption chunks("source-chunk", chunk);
                ASSERT_EQ(ZkReserveFrames(sf, 6803), 0);
                ASSERT_EQ(ZkAttachSource(sf, ServeVector, &source), 0);
            }
            const DocState before = CaptureState(sf);
            ASSERT_EQ(ZkEditCrop(sf, 2433, 3601, nullptr, nullptr), 0);
            EXPECT_TRUE(SamplesEqual(Frames(source, ch, 2433, 3601), CaptureState(sf).samples));
            ExpectUndoRedo(sf, before, "Crop");
            TestDoc::Setup clipSetup;
            clipSetup.channels = ch;
            clipSetup.samplesPerSec = 22050;
            TestDoc clip(clipSetup, Ramp(500, ch, -7, 5));
            ASSERT_EQ(ZkEditInsert(sf, 3000, 0, clip, 0, nullptr, nullptr), 0);
            ASSERT_EQ(ZkEditDelete(sf, 0, 100, nullptr, nullptr), 0);
            EXPECT_TRUE(SamplesEqual(Join({Frames(source, ch, 2533, 2900), clip.Samples(),
                                           Frames(source, ch, 5433, 601)}),
                                     CaptureState(sf).samples));
            ZkCloseDocument(sf);
        }
    }
}

} // namespace
