// Documents of the stand-in kernel: creation, the working data file as the plug-in sees it,
// appending, cloning, frame access, sampler chunk and cues, options and the fault plan.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_doc.h"

namespace {

// Asks only for attributes, so a folder of that name counts as existing too.
bool FileExists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Reads the data file the way the plug-in does: its own handle, from dataOffset.
std::vector<int16_t> ReadDataFileDirectly(const SoundFile* sf) {
    // Sharing both reading and writing lets this open succeed beside another handle that has the
    // file open for writing.
    HANDLE h = CreateFileA(sf->dataPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    // lengthSamples counts frames, not single values: 100 stereo frames give 200 values, or 400
    // bytes to read.
    std::vector<int16_t> out(size_t(sf->lengthSamples) * sf->channels);
    SetFilePointer(h, sf->dataOffset, nullptr, FILE_BEGIN);
    DWORD got = 0;
    ReadFile(h, out.data(), DWORD(out.size() * 2), &got, nullptr);
    EXPECT_EQ(got, out.size() * 2);
    // The file must end with the last sample, so a header that is too long or stray bytes at the
    // end fail here even when the samples match.
    EXPECT_EQ(GetFileSize(h, nullptr), DWORD(sf->dataOffset + out.size() * 2));
    CloseHandle(h);
    return out;
}

TEST(Document, CreatesDataFileWithHeaderAndSamples) {
    const std::vector<int16_t> samples = Ramp(100, 2, -50, 7);
    TestDoc doc(2, samples);
    EXPECT_EQ(doc->channels, 2);
    EXPECT_EQ(doc->lengthSamples, 100);
    // 100 frames of 2 channels at 2 bytes each.
    EXPECT_EQ(doc->dataLength, 400);
    EXPECT_NE(doc->dataOffset, 0);
    EXPECT_EQ(doc->selStart, 0);
    // selEnd is the last frame selected, not one past it, so a full selection of 100 frames ends
    // at 99.
    EXPECT_EQ(doc->selEnd, 99);
    EXPECT_EQ(doc->channelSelect, 2);
    EXPECT_TRUE(SamplesEqual(samples, doc.Samples()));
    EXPECT_TRUE(SamplesEqual(samples, ReadDataFileDirectly(doc)));
}

// With an inclusive end, no frames selected means an end one below the start: 0 and -1. Asking for
// frame 0 must then answer 0 and not fail.
TEST(Document, AnEmptyDocumentSelectsNothing) {
    TestDoc doc(2, std::vector<int16_t>{});
    EXPECT_EQ(doc->lengthSamples, 0);
    EXPECT_EQ(doc->selStart, 0);
    EXPECT_EQ(doc->selEnd, -1);
    EXPECT_EQ(GetSampleValue16(doc, 0, 0, 1), 0);
    EXPECT_TRUE(doc.Samples().empty());
}

TEST(Document, RefusesBadSetups) {
    struct Case {
        const char* what;
        ZkDocumentSetup setup;
    };
    // Each row spoils one field of a setup that is otherwise accepted; a block size of 0 is no
    // fault, as the tests below create documents with it. A block of 6 bytes would hold one and a
    // half stereo frames.
    const Case cases[] = {
        {"three channels", {44100, 3, 16, 0, nullptr}},
        {"no channels", {44100, 0, 16, 0, nullptr}},
        {"12 bits", {44100, 1, 12, 0, nullptr}},
        {"no rate", {0, 1, 16, 0, nullptr}},
        {"odd block", {44100, 2, 16, 6, nullptr}},
        {"block under a frame", {44100, 1, 16, 2, nullptr}},
        {"missing folder", {44100, 1, 16, 0, "C:\\no\\such\\folder\\here"}},
        {"samples at byte 6", {44100, 1, 16, 0, nullptr, nullptr, 6}},
        {"samples past a megabyte", {44100, 1, 16, 0, nullptr, nullptr, (1 << 20) + 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundFile* sf = ZkCreateDocument(&c.setup, nullptr, 10);
        EXPECT_EQ(sf, nullptr);
        EXPECT_STRNE(ZkLastError(), "");
        // A setup accepted by mistake still leaves a document behind, so it is closed before the
        // next row.
        if (sf) ZkCloseDocument(sf);
    }
}

TEST(Document, RefusesAFolderWhosePathDoesNotFitTheRecord) {
    const std::string longDir = "C:\\" + std::string(1400, 'x');
    const ZkDocumentSetup setup{44100, 1, 16, 0, longDir.c_str()};
    EXPECT_EQ(ZkCreateDocument(&setup, nullptr, 10), nullptr);
    // The folder does not exist either, so a null result alone would not show which check refused
    // it; the message does.
    EXPECT_NE(std::string(ZkLastError()).find("too long"), std::string::npos) << ZkLastError();
}

TEST(Document, DataFileInWorkDirIsDeletedOnClose) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string dir = std::string(temp) + "zk_workdir_test";
    CreateDirectoryA(dir.c_str(), nullptr);
    const ZkDocumentSetup setup{22050, 1, 8, 0, dir.c_str()};
    SoundFile* sf = ZkCreateDocument(&setup, nullptr, 50);
    ASSERT_NE(sf, nullptr) << ZkLastError();
    const std::string path = sf->dataPath;
    // rfind with position 0 can match only at the start, so this tests that the path begins with
    // the folder.
    EXPECT_EQ(path.rfind(dir, 0), 0u) << path;
    EXPECT_TRUE(FileExists(path.c_str()));
    EXPECT_EQ(sf->bitsPerSample, 8);
    // Filled with ones beforehand, so the zeros found later must come from the read: a document
    // created from null samples holds silence. Frames travel as 16-bit values although the
    // document is marked as 8 bits.
    std::vector<int16_t> out(50, 1);
    EXPECT_EQ(ZkReadFrames(sf, 0, 50, out.data()), 50);
    EXPECT_TRUE(SamplesEqual(std::vector<int16_t>(50, 0), out));
    ZkCloseDocument(sf);
    EXPECT_FALSE(FileExists(path.c_str()));
    // Windows removes only an empty folder, so this comes after the close that deletes the data
    // file.
    RemoveDirectoryA(dir.c_str());
}

// The data file a save makes the output of: a folder of its own in the folder asked for, the
// samples at the byte asked for, and once handed over it stays when the document closes, and
// the document no longer reaches its samples.
TEST(Document, ADataFileInAFolderOfItsOwnWithTheSamplesWhereAskedIsHandedOver) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string dir = std::string(temp) + "zk_handover_test\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    // The folder is given in the sixth field here, not the fifth as in the test above, and this
    // one gets a new subfolder for the data file. The 44 is the byte where the samples begin.
    const ZkDocumentSetup setup{44100, 2, 16, 0, nullptr, dir.c_str(), 44};
    SoundFile* sf = ZkCreateDocument(&setup, nullptr, 0);
    ASSERT_NE(sf, nullptr) << ZkLastError();
    const std::vector<int16_t> samples = Ramp(300, 2, -100, 3);
    ASSERT_EQ(ZkAppendFrames(sf, samples.data(), 300), 0) << ZkLastError();
    const std::string path = sf->dataPath;
    // The trailing backslash is kept so that the folder compares like for like with dir, which
    // ends in one as well.
    const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
    EXPECT_EQ(path.rfind(dir + "zelmar", 0), 0u) << path;
    EXPECT_NE(folder, dir);
    EXPECT_EQ(sf->dataOffset, 44);
    EXPECT_TRUE(SamplesEqual(samples, ReadDataFileDirectly(sf)));

    // After the handover the record is still open and must be closed, but reading frames and a
    // second handover both answer -1.
    ASSERT_EQ(ZkReleaseDataFile(sf), 0) << ZkLastError();
    std::vector<int16_t> out(2, 0);
    EXPECT_EQ(ZkReadFrames(sf, 0, 1, out.data()), -1);
    EXPECT_EQ(ZkReleaseDataFile(sf), -1);
    ZkCloseDocument(sf);
    ASSERT_TRUE(FileExists(path.c_str())) << "the file went with the document";
    // The document is gone by now, so a bare record is filled with just the fields the reader
    // uses. The reader then also checks the size: 44 + 300 * 2 * 2 = 1244 bytes.
    SoundFile copy{};
    std::memcpy(copy.dataPath, path.c_str(), path.size() + 1);
    copy.dataOffset = 44;
    copy.channels = 2;
    copy.lengthSamples = 300;
    EXPECT_TRUE(SamplesEqual(samples, ReadDataFileDirectly(&copy)));
    DeleteFileA(path.c_str());
    EXPECT_TRUE(RemoveDirectoryA(folder.c_str())) << "the folder of its own was not left empty";
    RemoveDirectoryA(dir.c_str());
}

TEST(Document, AppendGrowsTheDataAndKeepsTheSelection) {
    TestDoc doc(1, Ramp(10, 1));
    doc.Select(2, 5, 0);
    doc->cursorPos = 3;
    const std::vector<int16_t> more = Ramp(5, 1, 100);
    ASSERT_EQ(ZkAppendFrames(doc, more.data(), 5), 0) << ZkLastError();
    std::vector<int16_t> expected = Ramp(10, 1);
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
    EXPECT_EQ(doc->lengthSamples, 15);
    EXPECT_EQ(doc->dataLength, 30);
    EXPECT_EQ(doc->selStart, 2);
    EXPECT_EQ(doc->selEnd, 5);
    EXPECT_EQ(doc->cursorPos, 3);
    // Null samples append zeros: the document grows from 15 to 18 frames, and frame 17 is the last
    // of them.
    ASSERT_EQ(ZkAppendFrames(doc, nullptr, 3), 0); // silence
    EXPECT_EQ(doc.At(17), 0);
    EXPECT_EQ(ZkAppendFrames(doc, more.data(), -1), -1);
}

TEST(Document, ReadAndWriteFramesStopAtTheEnd) {
    TestDoc doc(2, Ramp(8, 2));
    // Room for all 10 stereo frames asked for, so a read that failed to stop at the end would show
    // in the marks instead of running over the buffer.
    std::vector<int16_t> buffer(20, 0x55);
    EXPECT_EQ(ZkReadFrames(doc, 6, 10, buffer.data()), 2);
    EXPECT_EQ(buffer[0], 6);
    EXPECT_EQ(buffer[3], 1007);
    EXPECT_EQ(buffer[4], 0x55); // nothing beyond the two frames
    const int16_t frame[2] = {-1, -2};
    // Four frames are asked for but the source holds one. The count has to be cut to the single
    // frame left, 7 of 0..7, before the source is read.
    EXPECT_EQ(ZkWriteFrames(doc, 7, 4, frame), 1);
    EXPECT_EQ(doc.At(7, 0), -1);
    EXPECT_EQ(doc.At(7, 1), -2);
    EXPECT_EQ(doc->lengthSamples, 8); // writing never grows the document
    struct Bad {
        int32_t first, count;
    };
    for (const Bad b : {Bad{-1, 1}, Bad{9, 1}, Bad{0, -1}}) {
        SCOPED_TRACE(b.first);
        EXPECT_EQ(ZkReadFrames(doc, b.first, b.count, buffer.data()), -1);
        EXPECT_EQ(ZkWriteFrames(doc, b.first, b.count, frame), -1);
    }
    // A start exactly at the end is valid and moves nothing, while frame 9, one further, is
    // refused above.
    EXPECT_EQ(ZkReadFrames(doc, 8, 1, buffer.data()), 0);
}

// Builds a chunk with the loop count at byte 28 and records of 24 bytes from byte 36, each with
// its start at byte 8 and its end at byte 12. Loop 0 runs 10 to 15, loop 1 runs 20 to 25; extra
// adds zero bytes after the last record.
std::vector<uint8_t> SamplerChunk(uint32_t loops, uint32_t extra = 0) {
    std::vector<uint8_t> chunk(36 + 24 * loops + extra, 0);
    std::memcpy(chunk.data() + 28, &loops, 4);
    for (uint32_t i = 0; i < loops; ++i) {
        const uint32_t start = 10 * (i + 1), end = start + 5;
        std::memcpy(chunk.data() + 36 + 24 * i + 8, &start, 4);
        std::memcpy(chunk.data() + 36 + 24 * i + 12, &end, 4);
    }
    return chunk;
}

TEST(Document, SamplerChunkIsTheKernelsCopy) {
    TestDoc doc(1, Ramp(100, 1));
    EXPECT_EQ(doc->sampleLoops, nullptr);
    std::vector<uint8_t> chunk = SamplerChunk(2);
    ASSERT_EQ(ZkSetSamplerChunk(doc, chunk.data(), uint32_t(chunk.size())), 0);
    chunk[36 + 8] = 99; // the caller's buffer is not the document's
    const void* data = nullptr;
    EXPECT_EQ(ZkGetSamplerChunk(doc, &data), 36u + 48u);
    // The call hands out the record's own pointer, not a further copy. Setting a new chunk, or
    // none, changes what the record points to, so it must be fetched again afterwards.
    EXPECT_EQ(data, doc->sampleLoops);
    uint32_t loops = 0, start = 0;
    std::memcpy(&loops, static_cast<const uint8_t*>(doc->sampleLoops) + 28, 4);
    std::memcpy(&start, static_cast<const uint8_t*>(doc->sampleLoops) + 36 + 8, 4);
    EXPECT_EQ(loops, 2u);
    EXPECT_EQ(start, 10u);
    ASSERT_EQ(ZkSetSamplerChunk(doc, nullptr, 0), 0);
    EXPECT_EQ(doc->sampleLoops, nullptr);
    EXPECT_EQ(ZkGetSamplerChunk(doc, &data), 0u);
}

TEST(Document, RefusesSamplerChunksWhoseLoopCountOverrunsThem) {
    TestDoc doc(1, Ramp(10, 1));
    std::vector<uint8_t> chunk = SamplerChunk(1);
    // Three loops would need 36 + 3 * 24 = 108 bytes, but the chunk has only 60.
    const uint32_t claimed = 3;
    std::memcpy(chunk.data() + 28, &claimed, 4);
    EXPECT_EQ(ZkSetSamplerChunk(doc, chunk.data(), uint32_t(chunk.size())), -1);
    EXPECT_EQ(ZkSetSamplerChunk(doc, chunk.data(), 20), -1); // shorter than the fields
    EXPECT_EQ(doc->sampleLoops, nullptr);
    const std::vector<uint8_t> padded = SamplerChunk(1, 7); // trailing bytes are fine
    EXPECT_EQ(ZkSetSamplerChunk(doc, padded.data(), uint32_t(padded.size())), 0);
}

TEST(Document, CuesRoundTrip) {
    TestDoc doc(1, Ramp(100, 1));
    const ZkCue cues[] = {{1, 5}, {7, 50}, {3, 99}};
    ASSERT_EQ(ZkSetCues(doc, cues, 3), 0);
    ZkCue out[2] = {};
    // The result is the number of cues the document has, not the number copied: 3 here, though
    // only 2 fit. Asking with a null buffer and 0 therefore just counts them.
    EXPECT_EQ(ZkGetCues(doc, out, 2), 3);
    EXPECT_EQ(out[1].id, 7u);
    EXPECT_EQ(out[1].position, 50);
    EXPECT_EQ(ZkGetCues(doc, nullptr, 0), 3);
    EXPECT_EQ(ZkSetCues(doc, nullptr, 0), 0);
    EXPECT_EQ(ZkGetCues(doc, nullptr, 0), 0);
}

TEST(Document, CloneIsIndependent) {
    TestDoc doc(2, Ramp(50, 2), 16);
    doc.Select(3, 9, 1);
    const std::vector<uint8_t> chunk = SamplerChunk(1);
    ZkSetSamplerChunk(doc, chunk.data(), uint32_t(chunk.size()));
    const ZkCue cue{4, 20};
    ZkSetCues(doc, &cue, 1);
    // A dirty window in the source must reach the clone.
    SetSampleValue16(doc, 40, 1, -777);

    SoundFile* copy = ZkCloneDocument(doc);
    ASSERT_NE(copy, nullptr) << ZkLastError();
    EXPECT_STRNE(copy->dataPath, doc->dataPath);
    EXPECT_EQ(copy->selStart, 3);
    EXPECT_EQ(copy->selEnd, 9);
    EXPECT_EQ(copy->channelSelect, 1);
    EXPECT_EQ(copy->blockSize, 16u);
    EXPECT_NE(copy->sampleLoops, doc->sampleLoops);
    EXPECT_EQ(std::memcmp(copy->sampleLoops, chunk.data(), chunk.size()), 0);
    EXPECT_EQ(ZkGetCues(copy, nullptr, 0), 1);
    std::vector<int16_t> copied(100);
    ASSERT_EQ(ZkReadFrames(copy, 0, 50, copied.data()), 50);
    EXPECT_TRUE(SamplesEqual(doc.Samples(), copied));
    EXPECT_EQ(copied[81], -777);

    const int16_t frame[2] = {1, 1};
    ZkWriteFrames(copy, 0, 1, frame);
    EXPECT_EQ(doc.At(0, 0), 0);
    // Taken as a string of its own because the record cannot be read once the document is closed.
    const std::string copyPath = copy->dataPath;
    ZkCloseDocument(copy);
    EXPECT_FALSE(FileExists(copyPath.c_str()));
    EXPECT_TRUE(FileExists(doc->dataPath));
}

TEST(Document, ForeignRecordsAreRefused) {
    // A zeroed record that the kernel did not create. Calls must recognise this and answer with
    // their failure value, and closing it must do nothing.
    SoundFile stranger{};
    int16_t frame[2];
    EXPECT_EQ(ZkReadFrames(&stranger, 0, 1, frame), -1);
    EXPECT_EQ(ZkAppendFrames(&stranger, frame, 1), -1);
    EXPECT_EQ(ZkCloneDocument(&stranger), nullptr);
    EXPECT_EQ(FlushBuffer(&stranger), -1);
    ZkCloseDocument(&stranger); // ignored, no crash
    ZkCloseDocument(nullptr);
}

TEST(Options, DefaultZeroAndScoped) {
    EXPECT_EQ(ZkGetOption("no-such-option"), 0);
    {
        // The option holds only while this object lives; the end of the block puts it back to 0.
        ScopedOption answer("answer", IDNO);
        EXPECT_EQ(ZkGetOption("answer"), IDNO);
    }
    EXPECT_EQ(ZkGetOption("answer"), 0);
}

TEST(FaultPlan, ParsesNamesAndValues) {
    // Entries are split at commas, and a blank after the comma is not part of the name. A name
    // without a value counts as 1, and values may be negative or hexadecimal: 0x10 gives 16.
    ScopedFaults plan("undo-check=2, cancel-at=5,insert-space=-3,bare,hex=0x10");
    struct Case {
        const char* name;
        int found;
        int32_t value;
    };
    const Case cases[] = {{"undo-check", 1, 2}, {"cancel-at", 1, 5}, {"insert-space", 1, -3},
                          {"bare", 1, 1},       {"hex", 1, 16},      {"undo-add", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at 0 for each row, so the last one also shows that a name not in the plan leaves
        // no value behind.
        int32_t value = 0;
        EXPECT_EQ(ZkFault(c.name, &value), c.found);
        EXPECT_EQ(value, c.value);
    }
}

TEST(FaultPlan, ReloadFollowsTheEnvironment) {
    {
        ScopedFaults plan("undo-error=1");
        // The value pointer may be null when only the presence of the fault matters.
        EXPECT_EQ(ZkFault("undo-error", nullptr), 1);
    }
    EXPECT_EQ(ZkFault("undo-error", nullptr), 0);
}

} // namespace
