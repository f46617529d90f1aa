// The kernel's audio streams on a real document: transfer size, seeks, reads and writes of
// interleaved frames, the end of the data, and the fault plan's short and failed transfers.
#include <gtest/gtest.h>

#include <vector>

#include "test_doc.h"
#include "zelkrn32.h"

namespace {

// Owns one open stream and its two transfer buffers for the length of a test. The default member
// values are set before the constructor body runs, so they cannot overwrite what the open stores.
class Stream {
  public:
    explicit Stream(SoundFile* sf) {
        result = ZmAudioStream_OpenBuffers(&s, sf, 16, 0, 0, 2, buffers, 2, 0);
    }
    ~Stream() {
        // A null handle means that the open gave no stream or that the test has already closed it.
        if (s) ZmAudioStream_Close(s);
    }
    // Seeks before reading, so each call is independent of where the last transfer ended. The
    // count starts at -1, which keeps a count that was never set apart from an empty read's 0.
    int Read(int32_t first, int frames, int buffer = 0) {
        int got = -1;
        EXPECT_EQ(ZmAudioStream_Seek(s, first, nullptr), 0);
        EXPECT_EQ(ZmAudioStream_Read(s, buffers[buffer], frames, &got), 0);
        return got;
    }
    int16_t* A() const { return static_cast<int16_t*>(buffers[0]); }
    int16_t* B() const { return static_cast<int16_t*>(buffers[1]); }

    ZmAudioStream* s = nullptr;
    void* buffers[2] = {};
    int result = -99;
};

TEST(AudioStream, TransfersHoldOneCacheBlockOfFrames) {
    struct Case {
        int channels;
        uint32_t blockSize;
        int frames;
    };
    // A sample takes 2 bytes, so 64 bytes hold 64 / (2 x 2) = 16 stereo frames, and 4 bytes hold
    // just one.
    for (const Case c : {Case{1, 64, 32}, Case{2, 64, 16}, Case{2, 4, 1}, Case{1, 4, 2}}) {
        TestDoc doc(c.channels, Ramp(40, c.channels), c.blockSize);
        Stream st(doc);
        ASSERT_EQ(st.result, 0) << ZkLastError();
        EXPECT_NE(st.A(), nullptr);
        EXPECT_NE(st.B(), nullptr);
        EXPECT_NE(st.A(), st.B());
        EXPECT_EQ(ZmAudioStream_GetMetric(st.s, 2), c.frames)
            << c.channels << " channels, " << c.blockSize << " bytes";
    }
}

TEST(AudioStream, ReadsAndWritesInterleavedFramesAtThePosition) {
    TestDoc doc(2, Ramp(20, 2), 32); // 8 frames per transfer
    Stream st(doc);
    ASSERT_EQ(st.result, 0);
    ASSERT_EQ(st.Read(5, 3), 3);
    EXPECT_EQ(std::vector<int16_t>(st.A(), st.A() + 6),
              (std::vector<int16_t>{5, 1005, 6, 1006, 7, 1007}));

    // The position follows the transfer: the next read continues at frame 8.
    int got = 0;
    ASSERT_EQ(ZmAudioStream_Read(st.s, st.B(), 2, &got), 0);
    EXPECT_EQ(got, 2);
    // The first read covered frames 5 to 7; in the second, element 0 is the left sample of frame
    // 8.
    EXPECT_EQ(st.B()[0], 8);

    const int16_t frames[] = {-1, -2, -3, -4};
    int written = 0;
    ASSERT_EQ(ZmAudioStream_Seek(st.s, 19, nullptr), 0);
    std::copy(frames, frames + 4, st.A());
    // Only one frame is left before the end: the stream never grows the file.
    ASSERT_EQ(ZmAudioStream_Write(st.s, st.A(), 2, &written), 0);
    EXPECT_EQ(written, 1);
    ASSERT_EQ(ZmAudioStream_Seek(st.s, 0, nullptr), 0);
    ASSERT_EQ(ZmAudioStream_Write(st.s, st.A(), 1, &written), 0);
    EXPECT_EQ(written, 1);
    ZmAudioStream_Close(st.s);
    // Nulling the handle keeps the destructor from closing the stream a second time.
    st.s = nullptr;

    std::vector<int16_t> expected = Ramp(20, 2);
    // Frame 19 sits at indices 38 and 39 (19 x 2 channels). Both writes start from the front of
    // the buffer, so -3 and -4 never reach the document.
    expected[0] = -1, expected[1] = -2, expected[38] = -1, expected[39] = -2;
    EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
    EXPECT_EQ(doc->lengthSamples, 20);
}

TEST(AudioStream, ReadsAtTheEndComeBackShort) {
    TestDoc doc(1, Ramp(10, 1), 16);
    Stream st(doc);
    EXPECT_EQ(st.Read(7, 8), 3);
    // Position 10, just past the last frame, is still a valid seek target and reads as empty; 11
    // is refused in the next test.
    EXPECT_EQ(st.Read(10, 8), 0);
}

TEST(AudioStream, RefusesWhatItCannotHonour) {
    TestDoc doc(1, Ramp(10, 1), 16); // 8 frames per transfer
    Stream st(doc);
    int got = 0;
    EXPECT_NE(ZmAudioStream_Seek(st.s, 11, nullptr), 0);
    EXPECT_NE(ZmAudioStream_Seek(st.s, -1, nullptr), 0);
    EXPECT_NE(ZmAudioStream_Read(st.s, st.A(), 9, &got), 0) << "more than a buffer holds";
    EXPECT_NE(ZmAudioStream_Write(st.s, st.A(), -1, &got), 0);
    EXPECT_EQ(ZmAudioStream_GetMetric(st.s, 7), -1);

    ZmAudioStream* other = nullptr;
    void* buffers[2] = {};
    EXPECT_NE(ZmAudioStream_OpenBuffers(&other, doc, 8, 0, 0, 2, buffers, 2, 0), 0);
    // A refused open leaves the handle null, so there is nothing to close.
    EXPECT_EQ(other, nullptr);
    EXPECT_NE(ZmAudioStream_OpenBuffers(&other, doc, 16, 0, 0, 3, buffers, 2, 0), 0);
}

// The cache window holds a change that has not reached the file yet: a stream sees it.
TEST(AudioStream, SeesChangesStillInTheCacheWindow) {
    TestDoc doc(1, Ramp(10, 1), 8);
    // A block of 8 bytes is 4 mono frames, so frame 2 lies within the first transfer read below.
    SetSampleValue16(doc, 2, 0, 777);
    Stream st(doc);
    ASSERT_EQ(st.Read(0, 4), 4);
    EXPECT_EQ(st.A()[2], 777);
    EXPECT_EQ(GetSampleValue16(doc, 2, 0, 1), 777);
}

// Transfers are counted from 1 after the open, reads and writes together.
TEST(AudioStream, FaultPlanShortensOrFailsTheNthTransfer) {
    TestDoc doc(1, Ramp(10, 1), 16);
    {
        ScopedFaults faults("stream-short=2");
        Stream st(doc);
        EXPECT_EQ(st.Read(0, 4), 4);
        // Only the second transfer loses a frame; the third is whole again.
        EXPECT_EQ(st.Read(0, 4), 3);
        EXPECT_EQ(st.Read(0, 4), 4);
    }
    {
        ScopedFaults faults("stream-short=1");
        // Opening a new stream restarts the count, so the write below is transfer 1.
        Stream st(doc);
        int written = 0;
        ASSERT_EQ(ZmAudioStream_Seek(st.s, 0, nullptr), 0);
        st.A()[0] = 50, st.A()[1] = 51;
        ASSERT_EQ(ZmAudioStream_Write(st.s, st.A(), 2, &written), 0);
        EXPECT_EQ(written, 1);
    }
    EXPECT_EQ(doc.At(0), 50);
    // The second frame was cut off, so it keeps its ramp value.
    EXPECT_EQ(doc.At(1), 1);
    {
        ScopedFaults faults("stream-fail=1");
        Stream st(doc);
        // Starts nonzero so that the 0 expected below proves the failed read resets the count.
        int got = 5;
        ASSERT_EQ(ZmAudioStream_Seek(st.s, 0, nullptr), 0);
        EXPECT_EQ(ZmAudioStream_Read(st.s, st.A(), 4, &got), -3);
        EXPECT_EQ(got, 0);
    }
}

TEST(ChannelSelectToMask, OneBitPerChannel) {
    EXPECT_EQ(ZmChannelSelectToMask(0), 1);
    EXPECT_EQ(ZmChannelSelectToMask(1), 2);
    // Selection 2 means both channels: 1 | 2 = 3.
    EXPECT_EQ(ZmChannelSelectToMask(2), 3);
}

} // namespace
