// Documents of the stand-in kernel as the editor uses them: the demo sound, loading and saving
// through a small cache window, the measurement behind the summary line, and the comparison
// behind the undo check.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/demo.h"
#include "document/document_io.h"
#include "zelkrn32_ext.h"

namespace zm {
namespace {

// A small stereo document with the given frames.
SoundFile* Make(const std::vector<int16_t>& frames, int channels = 2, int bits = 16) {
    ZkDocumentSetup setup{};
    setup.samplesPerSec = 8000;
    setup.channels = channels;
    setup.bitsPerSample = bits;
    setup.blockSize = 64; // a window of 16 stereo frames: every piece crosses several
    // The vector holds interleaved samples, so the frame count is its size divided by the
    // channels: 200 samples in stereo are 100 frames.
    SoundFile* sf =
        ZkCreateDocument(&setup, frames.data(), static_cast<int32_t>(frames.size() / channels));
    // ASSERT would not compile in a function that returns a value, so a failure is recorded and
    // the null pointer is still returned.
    EXPECT_NE(sf, nullptr) << KernelError();
    return sf;
}

std::vector<int16_t> Ramp(int frames, int channels) {
    std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
    // Values start at -10000 and rise by 37 per sample, wrapping before 10000, so full scale never
    // occurs by itself. The arithmetic is unsigned and wraps below zero; the cast to 16 bits
    // brings back the negative value.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(i * 37 % 20000 - 10000);
    return v;
}

TEST(DemoSound, PiecesMatchTheWholeAndStayBelowFullScale) {
    std::vector<int16_t> whole(static_cast<size_t>(kDemoFrames) * 2);
    DemoFrames(0, kDemoFrames, whole.data());
    std::vector<int16_t> piece(2 * 1000);
    // The start, a point inside and the last 1000 frames. Equal bytes show that a frame depends
    // only on its number and not on where the call began or on earlier calls.
    for (int32_t first : {0, 12345, kDemoFrames - 1000}) {
        DemoFrames(first, 1000, piece.data());
        // The offset counts samples, two per frame, while memcmp counts bytes: 2000 samples are
        // 4000 bytes.
        EXPECT_EQ(0, std::memcmp(piece.data(), whole.data() + 2 * first, piece.size() * 2))
            << first;
    }
    int peak = 0;
    bool channelsDiffer = false;
    for (int32_t f = 0; f < kDemoFrames; ++f) {
        // abs works on int here, so -32768 gives 32768 and would fail the limit below instead of
        // overflowing.
        peak = std::max({peak, std::abs(whole[2 * f]), std::abs(whole[2 * f + 1])});
        channelsDiffer |= whole[2 * f] != whole[2 * f + 1];
    }
    EXPECT_GT(peak, 3000);  // audible
    EXPECT_LT(peak, 32767); // and not clipped
    EXPECT_TRUE(channelsDiffer);
    EXPECT_LT(kDemoLoopStart, kDemoLoopEnd);
    EXPECT_LT(kDemoLoopEnd, kDemoFrames);
    EXPECT_LT(kDemoCueFrame, kDemoFrames);
}

TEST(EditorDocument, DemoLoadsWithItsLoopAndCue) {
    LoadedSound sound;
    std::string error;
    ASSERT_TRUE(LoadDocument(&sound, 256, &error)) << error;
    EXPECT_EQ(sound.sf->lengthSamples, kDemoFrames);
    EXPECT_EQ(sound.sf->channels, 2);
    EXPECT_EQ(sound.sf->samplesPerSec, 44100);
    ASSERT_NE(sound.sf->sampleLoops, nullptr);
    // sampleLoops points at the raw bytes of a WAV "smpl" chunk, where the 32-bit number of loops
    // is at offset 28.
    EXPECT_EQ(
        *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(sound.sf->sampleLoops) + 28),
        1u);
    ZkCue cue{};
    ASSERT_EQ(ZkGetCues(sound.sf, &cue, 1), 1);
    EXPECT_EQ(cue.position, kDemoCueFrame);
    // Frames from the middle of the loaded document must equal what the generator gives for the
    // same numbers.
    std::vector<int16_t> expected(2 * 100), got(2 * 100);
    DemoFrames(70000, 100, expected.data());
    ASSERT_EQ(ZkReadFrames(sound.sf, 70000, 100, got.data()), 100);
    EXPECT_EQ(got, expected);
}

TEST(EditorDocument, ChangesAreMeasuredOnlyWhereSamplesDiffer) {
    const std::vector<int16_t> original = Ramp(100, 2);
    // Each case writes one value over a range of frames and lists the expected statistics.
    // "clipped inside" changes 2 frames in both channels, hence 4 clipped samples. The peak covers
    // the whole document: 10000 comes from the ramp's first sample, wherever the change is.
    const struct {
        const char* name;
        // The range includes both ends, so 0 to -1 is empty and writes nothing.
        int first, last, channel; // frames written with `value`; channel 2 both
        int16_t value;
        int changed;
        bool left, right;
        int64_t clipped;
        int32_t peak;
    } cases[] = {
        {"nothing", 0, -1, 2, 0, 0, false, false, 0, 10000},
        {"left only", 10, 19, 0, 1234, 10, true, false, 0, 10000},
        {"clipped inside", 40, 41, 2, 32767, 2, true, true, 4, 32767},
        {"negative full scale", 99, 99, 1, -32768, 1, false, true, 1, 32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentHolder before(Make(original)), after(Make(original));
        for (int f = c.first; f <= c.last; ++f)
            for (int ch = 0; ch < 2; ++ch)
                if (c.channel == 2 || c.channel == ch) {
                    int16_t frame[2];
                    // The kernel calls work on whole frames, so the frame is read first to keep
                    // the other channel's sample as it was.
                    ZkReadFrames(after.sf, f, 1, frame);
                    frame[ch] = c.value;
                    ZkWriteFrames(after.sf, f, 1, frame);
                }
        ChangeStats s;
        std::string error;
        ASSERT_TRUE(MeasureChange(before.sf, after.sf, &s, &error)) << error;
        EXPECT_FALSE(s.shapeChanged);
        EXPECT_EQ(s.changedFrames, c.changed);
        // -1 marks that no frame changed, because 0 is a valid frame number.
        EXPECT_EQ(s.firstFrame, c.changed ? c.first : -1);
        EXPECT_EQ(s.lastFrame, c.changed ? c.last : -1);
        EXPECT_EQ(s.channelChanged[0], c.left);
        EXPECT_EQ(s.channelChanged[1], c.right);
        EXPECT_EQ(s.clipped, c.clipped);
        EXPECT_EQ(s.peak, c.peak);
    }
}

TEST(EditorDocument, FullScaleOutsideTheChangeIsNotCountedAsClipped) {
    std::vector<int16_t> frames = Ramp(50, 2);
    frames[0] = 32767;           // before the change
    frames[2 * 49 + 1] = -32768; // after it
    DocumentHolder before(Make(frames)), after(Make(frames));
    // Frame 20 gets the only clipped sample that should count. The full-scale samples in frames 0
    // and 49 lie outside the changed range, though the one in frame 49 still sets the peak of
    // 32768.
    int16_t changed[2] = {32767, 5};
    ZkWriteFrames(after.sf, 20, 1, changed);
    ChangeStats s;
    std::string error;
    ASSERT_TRUE(MeasureChange(before.sf, after.sf, &s, &error)) << error;
    EXPECT_EQ(s.changedFrames, 1);
    EXPECT_EQ(s.clipped, 1);
    EXPECT_EQ(s.peak, 32768);
    EXPECT_EQ(FormatDbfs(s.peak), "0.0 dBFS");
    // 16384 is half of 32768, and 20 * log10(0.5) is about -6.02. Zero has no logarithm and gets
    // its own text.
    EXPECT_EQ(FormatDbfs(16384), "-6.0 dBFS");
    EXPECT_EQ(FormatDbfs(0), "-inf dBFS");
}

TEST(EditorDocument, ALengthChangeCountsTheWholeFile) {
    DocumentHolder before(Make(Ramp(30, 2)));
    std::vector<int16_t> longer = Ramp(30, 2);
    // Four samples are two stereo frames, making 32. All 32 count as changed although the first 30
    // are identical.
    longer.insert(longer.end(), {32767, 0, 0, 0});
    DocumentHolder after(Make(longer));
    ChangeStats s;
    std::string error;
    ASSERT_TRUE(MeasureChange(before.sf, after.sf, &s, &error)) << error;
    EXPECT_TRUE(s.shapeChanged);
    EXPECT_EQ(s.changedFrames, 32);
    EXPECT_EQ(s.clipped, 1);
}

TEST(EditorDocument, ComparisonFindsEveryKindOfDifference) {
    const std::vector<int16_t> frames = Ramp(40, 2);
    DocumentHolder a(Make(frames));
    {
        DocumentHolder b(Make(frames));
        EXPECT_EQ(CompareDocuments(a.sf, b.sf), "");
    }
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(SoundFile*);
        const char* reason;
    } cases[] = {
        {"sample",
         [](SoundFile* sf) {
             int16_t f[2] = {1, 2};
             // Frame 39 is the last of 40, so the comparison has to reach the very end to find it.
             ZkWriteFrames(sf, 39, 1, f);
         },
         "at frame 39"},
        {"length",
         [](SoundFile* sf) {
             int16_t f[2] = {0, 0};
             ZkAppendFrames(sf, f, 1);
         },
         "length 41"},
        {"loops",
         [](SoundFile* sf) {
             // A "smpl" chunk with one loop is a 36-byte header and a 24-byte record, 60 in all.
             // Byte 28 sets the loop count to 1, and offset 12 in the record is the loop's end,
             // here 5. Numbers are little-endian, so writing the low byte is enough.
             uint8_t smpl[60] = {};
             smpl[28] = 1;
             smpl[36 + 12] = 5;
             ZkSetSamplerChunk(sf, smpl, sizeof smpl);
         },
         "sampler loops"},
        {"cues",
         [](SoundFile* sf) {
             ZkCue c{9, 3};
             ZkSetCues(sf, &c, 1);
         },
         "cue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentHolder b(Make(frames));
        c.change(b.sf);
        // The changed document comes first, and the "length 41" row expects its length, 40 + 1, in
        // the message.
        const std::string diff = CompareDocuments(b.sf, a.sf);
        EXPECT_NE(diff.find(c.reason), std::string::npos) << diff;
    }
}

} // namespace
} // namespace zm
