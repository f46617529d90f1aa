// The summary's measurement against a plain model on documents longer than one piece: changes
// scattered at random with full-scale samples in and around them, measured on its own and on the
// way through a save.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "document/document_io.h"
#include "document/wav_file.h"
#include "zelkrn32_ext.h"

namespace zm {
namespace {

SoundFile* Make(const std::vector<int16_t>& samples, int channels) {
    const ZkDocumentSetup setup{8000, channels, 16, 0, nullptr};
    SoundFile* sf =
        ZkCreateDocument(&setup, samples.data(), static_cast<int32_t>(samples.size() / channels));
    EXPECT_NE(sf, nullptr) << KernelError();
    return sf;
}

// Works out the expected statistics in separate passes over whole arrays, with no pieces or cache
// windows. Both arrays must have the same length. It relies on firstFrame and lastFrame starting
// below zero.
ChangeStats Model(const std::vector<int16_t>& before, const std::vector<int16_t>& after,
                  int channels) {
    ChangeStats s;
    const int32_t frames = static_cast<int32_t>(after.size()) / channels;
    for (const int16_t v : after)
        s.peak = std::max(s.peak, v < 0 ? -int32_t(v) : int32_t(v));
    for (int32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            if (before[f * channels + c] != after[f * channels + c]) {
                if (s.firstFrame < 0) s.firstFrame = f;
                // lastFrame is updated only after this test. When both channels of a frame differ,
                // the second finds lastFrame equal to f, so the frame counts once.
                if (s.lastFrame != f) ++s.changedFrames;
                s.lastFrame = f;
                s.channelChanged[c] = true;
            }
    // Clipping is counted over everything from the first to the last changed frame, including
    // unchanged samples between them. With no change firstFrame is negative and the loop never
    // starts.
    for (int32_t f = s.firstFrame; f >= 0 && f <= s.lastFrame; ++f)
        for (int c = 0; c < channels; ++c) {
            const int16_t v = after[f * channels + c];
            s.clipped += v == 32767 || v == -32768;
        }
    return s;
}

void ExpectSame(const ChangeStats& expected, const ChangeStats& actual) {
    EXPECT_EQ(actual.firstFrame, expected.firstFrame);
    EXPECT_EQ(actual.lastFrame, expected.lastFrame);
    EXPECT_EQ(actual.changedFrames, expected.changedFrames);
    EXPECT_EQ(actual.channelChanged[0], expected.channelChanged[0]);
    EXPECT_EQ(actual.channelChanged[1], expected.channelChanged[1]);
    EXPECT_EQ(actual.clipped, expected.clipped);
    EXPECT_EQ(actual.peak, expected.peak);
    EXPECT_FALSE(actual.shapeChanged);
    // The result has to be exact, not an estimate, even for documents longer than one piece.
    EXPECT_FALSE(actual.estimated);
}

TEST(ChangeMeasure, MatchesThePlainModelAlsoDuringTheSave) {
    // The fixed seed makes a failing run repeatable with the same build.
    std::mt19937 rng(99);
    struct Case {
        const char* name;
        int channels;
        int changes;  // random changed samples
        // The range is half open: from is included and to is not, so 100 to 101 allows only frame
        // 100.
        int32_t from; // where they may fall (frames)
        int32_t to;
    };
    // Longer than one piece, so the measurement has to carry its state across a piece boundary.
    // Several cases below are placed by that boundary.
    const int32_t frames = kPieceFrames + 12345;
    const Case cases[] = {
        {"stereo, scattered", 2, 400, 0, frames},
        {"stereo, within the second piece", 2, 30, kPieceFrames + 5, frames - 7},
        {"stereo, only the right channel, first piece", 2, 1, 100, 101},
        {"mono, scattered", 1, 300, 0, frames},
        {"mono, nothing", 1, 0, 0, frames},
        {"stereo, only the last frame's right channel", 2, 1, frames - 1, frames},
        {"mono, only the first frame", 1, 1, 0, 1},
        {"mono, only the last frame of the first piece", 1, 1, kPieceFrames - 1, kPieceFrames},
    };
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA returns a path that ends in a backslash, so the name can follow directly.
    const std::string out = std::string(temp) + "zm_measure_test.wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> before(static_cast<size_t>(frames) * c.channels);
        // Stays clear of full scale, so the only such samples are the ones planted below or
        // written as changes.
        std::uniform_int_distribution<int> value(-20000, 20000);
        for (int16_t& v : before)
            v = static_cast<int16_t>(value(rng));
        // Full-scale samples everywhere, changed or not.
        for (size_t i = 7; i < before.size(); i += 4099)
            before[i] = i % 2 ? int16_t(32767) : int16_t(-32768);
        std::vector<int16_t> after = before;
        // This distribution includes its upper bound, hence to - 1.
        std::uniform_int_distribution<int32_t> at(c.from, c.to - 1);
        for (int i = 0; i < c.changes; ++i) {
            const size_t frame = static_cast<size_t>(at(rng));
            // A single change in stereo is forced into the right channel, as those cases' names
            // promise. Otherwise the channel is random.
            const int channel = c.channels == 2 && c.changes == 1 ? 1 : int(rng() % c.channels);
            int16_t& v = after[frame * c.channels + channel];
            // Of every five changes one writes -32768, one 32767 and three add 1. A write can
            // repeat the value already there or hit a frame twice, so the expected counts come
            // from Model and not from c.changes.
            v = i % 5 == 0 ? int16_t(-32768) : (i % 5 == 1 ? int16_t(32767) : int16_t(v + 1));
        }
        const ChangeStats expected = Model(before, after, c.channels);
        DocumentHolder b(Make(before, c.channels)), a(Make(after, c.channels));
        ChangeStats measured;
        std::string error;
        ASSERT_TRUE(MeasureChange(b.sf, a.sf, &measured, &error)) << error;
        ExpectSame(expected, measured);
        // The same two documents are measured again, this time by a meter handed to SaveDocument.
        // Its statistics are read only after the save has finished, and must equal the model too.
        ChangeMeter meter(b.sf, a.sf);
        ASSERT_TRUE(SaveDocument(a.sf, nullptr, out, &error, &meter)) << error;
        ExpectSame(expected, meter.stats());
    }
    DeleteFileA(out.c_str());
}

TEST(ChangeMeasure, TheInputIsReadAgainAsItWasLoaded) {
    // Ranges of the data chunk, 8-bit widened in place, equal what loading streamed.
    for (const int bits : {8, 16}) {
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message() << bits << "-bit, " << channels << " channel(s)");
            WavSaveData data;
            data.format = {8000, channels, bits};
            // An odd count: 8-bit mono then has 1001 data bytes, and RIFF pads chunks to an even
            // length.
            data.frames = 1001;
            // Each sample depends only on its absolute position, so the writer gets the same data
            // whatever pieces it asks for.
            data.readFrames = [channels](int32_t first, int32_t count, int16_t* out) {
                for (int32_t i = 0; i < count * channels; ++i)
                    out[i] = static_cast<int16_t>((first * channels + i) * 997);
                return true;
            };
            MemorySink sink;
            std::string error;
            ASSERT_TRUE(WriteWav(sink, data, &error)) << error;
            MemorySource source(sink.bytes);
            WavLayout layout;
            ASSERT_TRUE(ScanWav(source, &layout, &error)) << error;
            std::vector<int16_t> loaded;
            // The callback appends n * channels samples each time, so the result is the same
            // however many pieces arrive. These loaded samples are the reference, since saving as
            // 8-bit loses the low bits of the generated ones.
            ASSERT_TRUE(ReadWavFrames(
                source, layout,
                [&](const int16_t* f, int32_t n) {
                    loaded.insert(loaded.end(), f, f + n * channels);
                    return true;
                },
                &error));
            // The whole file, a short range from an odd frame, a range ending exactly at the end
            // (500 + 501 = 1001), and the last frame alone.
            for (const auto& [first, count] : {std::pair{0, 1001}, {1, 7}, {500, 501}, {1000, 1}}) {
                std::vector<int16_t> range(static_cast<size_t>(count) * channels);
                ASSERT_TRUE(ReadWavFrameRange(source, layout, first, count, range.data()));
                EXPECT_TRUE(
                    std::equal(range.begin(), range.end(), loaded.begin() + first * channels))
                    << first << "+" << count;
            }
            std::vector<int16_t> spare(4);
            // 1000 + 2 goes one frame past the end and must be refused, not shortened. The buffer
            // has room for two stereo frames, so only the range is at fault.
            EXPECT_FALSE(ReadWavFrameRange(source, layout, 1000, 2, spare.data()));
            EXPECT_FALSE(ReadWavFrameRange(source, layout, -1, 1, spare.data()));
        }
    }
}

} // namespace
} // namespace zm
