// The waveform's peak pyramid against the samples themselves: every bucket of every level, built
// from the document, from the frames of a load, and rebuilt in part after a change.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "document/document_io.h"
#include "run/job.h"
#include "test_doc.h"
#include "window/peaks.h"

namespace {

using zm::PeakPyramid;
using zm::PeakRange;

// A noisy sound with full-scale spikes here and there, different in each channel.
int16_t Noise(int32_t frame, int channel) {
    // The sound depends on nothing but frame and channel, and the unsigned products simply wrap,
    // so a run can be repeated with the same values.
    uint32_t x = static_cast<uint32_t>(frame) * 2654435761u + static_cast<uint32_t>(channel) * 97u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    // About one value in 5003 becomes a spike, 32767 in channel 0 and -32768 in channel 1. All
    // others stay within -20000..19999, so a bucket that misses its spike, or takes the other
    // channel's, shows a wrong range.
    if (x % 5003 == 0) return channel ? -32768 : 32767;
    return static_cast<int16_t>(static_cast<int32_t>(x % 40000) - 20000);
}

// Computes the expected range straight from the interleaved samples. The frames run from first up
// to but not including end, and both are clipped to the sound, so callers may pass the full width
// of a partial last bucket. With no frames left the result is a default PeakRange.
PeakRange Brute(const std::vector<int16_t>& samples, int channels, int channel, int64_t first,
                int64_t end) {
    PeakRange r;
    const int64_t frames = static_cast<int64_t>(samples.size()) / channels;
    for (int64_t f = std::max<int64_t>(first, 0); f < std::min(end, frames); ++f)
        r.Add(samples[static_cast<size_t>(f * channels + channel)]);
    return r;
}

::testing::AssertionResult MatchesSamples(const PeakPyramid& p, const std::vector<int16_t>& s,
                                          int channels) {
    const int64_t frames = static_cast<int64_t>(s.size()) / channels;
    if (p.frames() != frames || p.channels() != channels)
        return ::testing::AssertionFailure()
               << "pyramid of " << p.frames() << " frames, " << p.channels() << " channels";
    for (int level = 0; level < PeakPyramid::kLevels; ++level) {
        const int64_t size = PeakPyramid::kBucketFrames[level];
        // The count rounds up, since a partial last bucket counts too: 257 frames in buckets of
        // 256 give (257 + 255) / 256 = 2, and 0 frames give 0.
        if (p.buckets(level) != (frames + size - 1) / size)
            return ::testing::AssertionFailure()
                   << p.buckets(level) << " buckets at level " << level;
        for (int64_t b = 0; b < p.buckets(level); ++b)
            for (int c = 0; c < channels; ++c) {
                const PeakRange want = Brute(s, channels, c, b * size, (b + 1) * size);
                const PeakRange got = p.Bucket(level, b, c);
                if (got.min != want.min || got.max != want.max)
                    return ::testing::AssertionFailure()
                           << "level " << level << " bucket " << b << " channel " << c << ": "
                           << got.min << ".." << got.max << " instead of " << want.min << ".."
                           << want.max;
            }
    }
    return ::testing::AssertionSuccess();
}

struct Shape {
    int channels;
    int32_t frames;
};

class PyramidShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(PyramidShapes, EveryBucketHoldsTheRangeOfItsFrames) {
    const Shape& shape = GetParam();
    TestDoc doc(shape.channels, shape.frames, Noise);
    const std::vector<int16_t> samples = doc.Samples();
    PeakPyramid built;
    std::string error;
    ASSERT_TRUE(built.Build(doc, &error)) << error;
    EXPECT_TRUE(MatchesSamples(built, samples, shape.channels));

    // Handed over in pieces of odd sizes, as a load hands them.
    PeakPyramid appended;
    appended.Begin(shape.channels);
    // The first two pieces end exactly on frame 256, the next ones start and stop inside buckets,
    // and the last is longer than a bucket of 65536. A long sound goes through the list again:
    // after 74359 frames comes the piece of 1 once more.
    const int32_t pieces[] = {1, 255, 7, 4096, 70000};
    int32_t at = 0;
    for (int i = 0; at < shape.frames; i = (i + 1) % 5) {
        const int32_t n = std::min(pieces[i], shape.frames - at);
        // Append counts frames while the pointer moves over single samples, hence the factor of
        // the channel count on the offset alone.
        appended.Append(samples.data() + static_cast<size_t>(at) * shape.channels, n);
        at += n;
    }
    // Finish must follow the last Append: most shapes stop in the middle of a bucket. For the
    // empty shape the loop never runs, so Begin and Finish alone must give a pyramid without
    // buckets.
    appended.Finish();
    EXPECT_TRUE(MatchesSamples(appended, samples, shape.channels));
}

// The lengths sit on and around the bucket edges: none, one frame, one short of 256, exactly 256,
// one over, and exactly 65536. The last is 135172 frames, which leaves a remainder of 4 at 256 and
// 4096 and of 4100 at 65536, so each level ends in a partial bucket.
INSTANTIATE_TEST_SUITE_P(Lengths, PyramidShapes,
                         ::testing::Values(Shape{1, 0}, Shape{1, 1}, Shape{2, 255}, Shape{1, 256},
                                           Shape{2, 257}, Shape{1, 65536},
                                           Shape{2, 2 * 65536 + 4097 + 3}));

// Both ends are inclusive, so {0, 0} is one frame and the count is last - first + 1.
struct Change {
    int32_t first, last; // frames rewritten
};

class PyramidRebuild : public ::testing::TestWithParam<Change> {};

TEST_P(PyramidRebuild, RebuildOfTheChangedRangeEqualsAWholeBuild) {
    const Change& c = GetParam();
    // The length is 197608 frames, so the last bucket of 65536 holds just 1000, and a change at
    // frame 197607 has to be rebuilt from a partial bucket.
    constexpr int32_t kFrames = 3 * 65536 + 1000;
    TestDoc doc(2, kFrames, Noise);
    PeakPyramid peaks;
    std::string error;
    ASSERT_TRUE(peaks.Build(doc, &error)) << error;
    // Louder than anything there: the old buckets are wrong everywhere the range touches.
    const int32_t count = c.last - c.first + 1;
    std::vector<int16_t> loud(static_cast<size_t>(count) * 2);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = i % 2 ? -32768 : 32767;
    ASSERT_EQ(ZkWriteFrames(doc, c.first, count, loud.data()), count);
    const std::vector<int16_t> samples = doc.Samples();
    // The old pyramid must be wrong by now. Without this check an Update that does nothing could
    // pass the test below.
    EXPECT_FALSE(MatchesSamples(peaks, samples, 2));
    ASSERT_TRUE(peaks.Update(doc, 3, c.first, c.last, &error)) << error;
    EXPECT_TRUE(MatchesSamples(peaks, samples, 2));
}

// Frames 255 and 256 lie on two sides of an edge at the finest level; 65535 and 65536 do so at all
// three. The range 1000 to 140000 starts and stops inside buckets and covers a whole bucket of
// 65536 between them.
INSTANTIATE_TEST_SUITE_P(Ranges, PyramidRebuild,
                         ::testing::Values(Change{0, 0}, Change{255, 256}, Change{65535, 65536},
                                           Change{3 * 65536 + 999, 3 * 65536 + 999},
                                           Change{1000, 140000}));

TEST(PeakPyramid, UpdateFollowsTheFlagsAndTheShape) {
    TestDoc doc(1, 5000, Noise);
    PeakPyramid peaks;
    std::string error;
    ASSERT_TRUE(peaks.Build(doc, &error)) << error;
    const std::vector<int16_t> more(3000, 12345);
    ASSERT_EQ(ZkAppendFrames(doc, more.data(), 3000), 0);
    // Nothing changed by the command's word: nothing is read.
    ASSERT_TRUE(peaks.Update(doc, 0, 0, 7999, &error));
    // The document holds 8000 frames by now, so a count of 5000 proves that flags of 0 leave the
    // pyramid alone even when the range given is wide.
    EXPECT_EQ(peaks.frames(), 5000);
    // A range only, but the length moved: everything is rebuilt.
    ASSERT_TRUE(peaks.Update(doc, 3, 0, 0, &error)) << error;
    EXPECT_TRUE(MatchesSamples(peaks, doc.Samples(), 1));
    const std::vector<int16_t> quiet(8000, 7);
    ASSERT_EQ(ZkWriteFrames(doc, 0, 8000, quiet.data()), 8000);
    // The length is unchanged and the range names just frame 0, though all 8000 frames were
    // rewritten. The match below therefore needs flags of 7 to rebuild everything whatever the
    // range says.
    ASSERT_TRUE(peaks.Update(doc, 7, 0, 0, &error)) << error;
    EXPECT_TRUE(MatchesSamples(peaks, doc.Samples(), 1));
}

TEST(PeakPyramid, LevelForAZoomIsTheCoarsestThatFits) {
    // A level fits when its bucket is no wider than a column. At 4095 frames per column the
    // buckets of 256 still serve, and 4096 moves on to the next level. Below 256 no level fits and
    // the answer is -1.
    const struct {
        double framesPerColumn;
        int level;
    } cases[] = {{0.5, -1}, {255.9, -1}, {256, 0},   {4095, 0},
                 {4096, 1}, {65535, 1},  {65536, 2}, {1e9, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(PeakPyramid::LevelFor(c.framesPerColumn), c.level) << c.framesPerColumn;
}

TEST(PeakPyramid, SpanIsTheUnionOfTheBucketsTouched) {
    TestDoc doc(2, 20000, Noise);
    const std::vector<int16_t> samples = doc.Samples();
    PeakPyramid peaks;
    std::string error;
    ASSERT_TRUE(peaks.Build(doc, &error)) << error;
    const struct {
        int64_t first, end;
    } spans[] = {{0, 1}, {255, 257}, {300, 4000}, {19990, 30000}, {-50, 10}, {20000, 20100}};
    for (const auto& s : spans)
        for (int c = 0; c < 2; ++c) {
            const PeakRange got = peaks.Span(0, s.first, s.end, c);
            // Span answers in whole buckets, so the expected range is widened to their edges:
            // 300..4000 becomes 256..4096. A negative start is clipped to 0 first, and an end past
            // the sound to 20000.
            const int64_t from = std::max<int64_t>(s.first, 0) / 256 * 256;
            const int64_t to = (std::min<int64_t>(s.end, 20000) + 255) / 256 * 256;
            // A span that starts at the end of the sound touches no bucket. It needs its own case
            // because rounding 20000 down gives 19968, which would bring in the last bucket.
            const PeakRange want = s.first >= 20000 ? PeakRange{} : Brute(samples, 2, c, from, to);
            EXPECT_EQ(got.min, want.min) << s.first << ".." << s.end << " channel " << c;
            EXPECT_EQ(got.max, want.max) << s.first << ".." << s.end << " channel " << c;
        }
}

std::vector<int16_t> AllSamples(SoundFile* sf) {
    std::vector<int16_t> s(static_cast<size_t>(sf->lengthSamples) * sf->channels);
    // EXPECT and not ASSERT, because a fatal GoogleTest assertion can't be used in a function that
    // returns a value.
    EXPECT_EQ(ZkReadFrames(sf, 0, sf->lengthSamples, s.data()), sf->lengthSamples);
    return s;
}

struct CommandCase {
    const char* name;
    const char* command;
    int32_t preset;            // -1: the defaults
    int32_t selFirst, selLast; // -1: the whole file
    int channel;
    bool beyondSelection; // the command changes frames outside its selection
};

class PeaksAfterCommands : public ::testing::TestWithParam<CommandCase> {};

// On the demo sound (stereo, a loop from 1.0 s to 2.5 s): a command, its undo and its redo, each
// followed by UpdateAfter, leave the pyramid as a fresh build would be.
TEST_P(PeaksAfterCommands, FollowTheCommandItsUndoAndRedo) {
    const CommandCase& c = GetParam();
    std::string error;
    const zm::Plugin* plugin = zm::ThePlugin(&error);
    ASSERT_NE(plugin, nullptr) << error;
    zm::LoadedSound sound;
    ASSERT_TRUE(zm::LoadDocument(&sound, 4096, &error)) << error;
    SoundFile* sf = sound.sf;
    PeakPyramid peaks;
    ASSERT_TRUE(peaks.Build(sf, &error)) << error;

    // A preset or selection below zero leaves its has-flag unset, so the step carries none and the
    // command runs on its defaults.
    zm::Step step;
    step.command = c.command;
    if (c.preset >= 0) {
        step.hasPreset = true;
        step.presetIndex = c.preset;
    }
    if (c.selFirst >= 0) {
        step.hasSelect = true;
        step.selFirst = c.selFirst;
        step.selLast = c.selLast;
    }
    step.hasChannel = true;
    step.channel = c.channel;
    zm::RunSettings settings;
    settings.quiet = true;
    const zm::CommandInfo* command = zm::StepCommand(*plugin, step, &error);
    ASSERT_NE(command, nullptr) << error;
    zm::StepReport report;
    ASSERT_EQ(zm::RunStep(&sound, *command, step, settings, &report, &error), zm::kExitOk) << error;
    // Taken once, before any undo, so that the redo is held to the very samples the command
    // produced.
    const std::vector<int16_t> after = AllSamples(sf);
    if (c.beyondSelection) {
        // Rebuilding the selection alone would leave stale peaks.
        PeakPyramid naive;
        ASSERT_TRUE(naive.Build(sf, &error));
        // The naive pyramid must describe the sound before the command, so the command is undone
        // for its build and then redone. The document ends up as the command left it, while peaks
        // still holds the earlier state.
        ASSERT_EQ(ZkUndo(sf), 0);
        ASSERT_TRUE(naive.Build(sf, &error));
        ASSERT_EQ(ZkRedo(sf), 0);
        ASSERT_TRUE(naive.Update(sf, report.updateFlags, c.selFirst, c.selLast, &error));
        // A match here would mean that the case changes nothing outside its selection, and the
        // check of UpdateAfter below would prove less than it claims.
        EXPECT_FALSE(MatchesSamples(naive, after, sf->channels));
    }
    // No range is passed: UpdateAfter has to find out by itself which frames changed. The undo and
    // the redo below pass flags of 0, which for Update means nothing to do, yet the pyramid must
    // still follow them.
    ASSERT_TRUE(peaks.UpdateAfter(sf, PeakPyramid::Change::Command,
                                  static_cast<uint32_t>(report.updateFlags), &error))
        << error;
    EXPECT_TRUE(MatchesSamples(peaks, after, sf->channels)) << "after the command";
    ASSERT_EQ(ZkUndo(sf), 0) << zm::KernelError();
    ASSERT_TRUE(peaks.UpdateAfter(sf, PeakPyramid::Change::Undo, 0, &error)) << error;
    EXPECT_TRUE(MatchesSamples(peaks, AllSamples(sf), sf->channels)) << "after the undo";
    ASSERT_EQ(ZkRedo(sf), 0) << zm::KernelError();
    ASSERT_TRUE(peaks.UpdateAfter(sf, PeakPyramid::Change::Redo, 0, &error)) << error;
    EXPECT_TRUE(MatchesSamples(peaks, after, sf->channels)) << "after the redo";
}

// The short name becomes part of the test's name, where GoogleTest takes letters, digits and
// underscores only, so "Invert/Flip" can't serve as one itself.
INSTANTIATE_TEST_SUITE_P(
    Commands, PeaksAfterCommands,
    ::testing::Values(CommandCase{"Volume", "Volume", 1, 10000, 70000, 2, false},
                      CommandCase{"InvertRight", "Invert/Flip", -1, 500, 99999, 1, false},
                      CommandCase{"Reverse", "Reverse", -1, 0, 131, 2, false},
                      CommandCase{"CrossfadeLoop", "Crossfade Loop", -1, 0, 99, 2, true},
                      CommandCase{"InsertSilence", "Insert Silence", 1, -1, -1, 2, false},
                      CommandCase{"Mono", "Channel Converter", 1, -1, -1, 2, false}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(PeakPyramid, BuiltWhileAFileLoads) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    const struct { int channels, bits; } formats[] = {{2, 16}, {1, 8}};
    for (const auto& f : formats) {
        TestDoc made(TestDoc::Setup{f.channels, f.bits, 0, 22050}, {});
        std::vector<int16_t> frames;
        for (int32_t i = 0; i < 70001; ++i)
            for (int c = 0; c < f.channels; ++c)
                frames.push_back(Noise(i, c));
        ASSERT_EQ(ZkAppendFrames(made, frames.data(), 70001), 0);
        const std::string path =
            std::string(dir) + "zfx_peaks_" + std::to_string(GetCurrentProcessId()) + ".wav";
        std::string error;
        ASSERT_TRUE(zm::SaveDocument(made, nullptr, path, &error)) << error;
        zm::LoadedSound sound;
        ASSERT_TRUE(zm::ScanInput(path, &sound, &error)) << error;
        PeakPyramid peaks;
        // The scan has to come before this, since it supplies the channel and frame counts; the
        // load then delivers the frames in order through the callback.
        peaks.Begin(sound.layout.format.channels, sound.layout.frames);
        ASSERT_TRUE(zm::LoadDocument(&sound, 0, &error, [&](const int16_t* p, int32_t n) {
            peaks.Append(p, n);
        })) << error;
        peaks.Finish();
        // What the document holds (8-bit samples widened), not what was saved.
        EXPECT_TRUE(MatchesSamples(peaks, AllSamples(sound.sf), f.channels)) << f.bits;
        // The file is let go before the delete, which Windows can refuse while a handle is open.
        sound.file.reset();
        DeleteFileA(path.c_str());
    }
}

TEST(PeakPyramid, BuiltWhileTheDocumentLoads) {
    zm::LoadedSound sound; // no file: the demo sound
    PeakPyramid peaks;
    // The callback may run as soon as the load starts, so Begin comes first, with the demo sound's
    // two channels written out.
    peaks.Begin(2);
    std::string error;
    ASSERT_TRUE(zm::LoadDocument(&sound, 0, &error, [&](const int16_t* frames, int32_t count) {
        peaks.Append(frames, count);
    })) << error;
    peaks.Finish();
    std::vector<int16_t> samples(static_cast<size_t>(sound.sf->lengthSamples) * 2);
    ASSERT_EQ(ZkReadFrames(sound.sf, 0, sound.sf->lengthSamples, samples.data()),
              sound.sf->lengthSamples);
    EXPECT_TRUE(MatchesSamples(peaks, samples, 2));
}

} // namespace
