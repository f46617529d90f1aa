// Delay/Echo processing against the real stand-in kernel: the worked numbers of the delay and
// feedback, the echo train, both ways (in memory and through the work file) giving the same
// samples, growth at the end and room at the start with their undo, cancellation in every
// pass, and the failures of the data file and the work file.
#include <gtest/gtest.h>

#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "delay/delay.h"
#include "folder_doc.h"
#include "insert.h"
#include "test_doc.h"
#include "undo_progress.h"
#include "zelkrn32.h"
#include "zelkrn32_ext.h"
#include "zelusr32_ext.h"

namespace {

constexpr uint32_t kInMemory = 4096;   // the whole line fits a block: ring buffers
constexpr uint32_t kThroughFile = 128; // the line is longer than a block: the work file
constexpr int kRate = 8000;            // delayTime 1000 (10 ms) = 80 frames

DelayParams Block(int pre, int multiple, int delayTime, int decayTime, int delayOut, int dryOut) {
    return DelayParams{pre, multiple, delayTime, decayTime, delayOut, dryOut};
}

// Runs the processing as the command does, between ProgressPrepare and ProgressUnprepare.
int32_t RunDelay(SoundFile* sf, const DelayParams& block) {
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    const int32_t r = RunDelayEcho(sf, &block);
    ProgressUnprepare(g_progress);
    return r;
}

std::string WorkFileOf(const SoundFile* sf) {
    std::string path = sf->dataPath;
    return path.substr(0, path.find_last_of("\\/") + 1) + "ZELMAWRK.TMP";
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class DelayTest : public ::testing::Test {
  protected:
    void SetUp() override { ZuSetProgressDisplay(0); }
    ScopedOption quiet_{"quiet", 1};
};

// What the kernel's message boxes print on standard error during one scope (the C runtime is
// shared by the modules, so redirecting it here catches the kernel's output).
class StderrCapture {
  public:
    StderrCapture() {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path_ = std::string(temp) + "zfx_delay_stderr_" + std::to_string(GetCurrentProcessId());
        std::fflush(stderr);
        saved_ = _dup(_fileno(stderr));
        std::freopen(path_.c_str(), "w", stderr);
    }
    ~StderrCapture() { Text(); }
    // Ends the capture (once) and returns what was printed.
    std::string Text() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            _dup2(saved_, _fileno(stderr));
            _close(saved_);
            saved_ = -1;
            if (FILE* in = std::fopen(path_.c_str(), "r")) {
                char buffer[4096];
                size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
                    text_.append(buffer, n);
                std::fclose(in);
            }
            DeleteFileA(path_.c_str());
        }
        return text_;
    }

  private:
    ScopedOption loud_{"quiet", 0};
    std::string path_, text_;
    int saved_ = -1;
};

// ---- Delay and feedback ----

TEST(DelayShape, WorkedNumbers) {
    struct Case {
        int rate, multiple, delayTime, decayTime;
        int32_t frames, feedback;
    };
    const Case cases[] = {
        {44100, 1, 10000, 100000, 4410, 7078},     // the defaults with multiple set
        {44100, 1, 40000, 200000, 17640, 5011},    // "Echo chamber"
        {44100, 1, 100000, 300000, 44100, 3161},   // "Grand Canyon"
        {44100, 1, 20000, 20000, 8820, 316},       // equal times
        {11025, 1, 10000, 100000, 1102, 7080},     // 1102.5 frames, truncated
        {44100, 1, 100000, 5000, 44100, 0},        // ratio 0.05: one echo
        {44100, 0, 10000, 100000, 4410, 0},        // single delay
        {44100, 1, 1, 100000, 0, 0},               // under one frame
        {44100, 1, 500000, 2000000, 220500, 4216}, // the longest of both
    };
    for (const Case& c : cases) {
        const DelayShape shape =
            ComputeDelayShape(Block(0, c.multiple, c.delayTime, c.decayTime, 0, 0), c.rate);
        EXPECT_EQ(c.frames, shape.delayFrames) << c.rate << " Hz, " << c.delayTime;
        if (shape.delayFrames > 0) {
            EXPECT_EQ(c.feedback, shape.feedback) << c.delayTime;
        }
    }
}

TEST_F(DelayTest, DelayUnderOneFrameDoesNothing) {
    const std::vector<int16_t> before = Ramp(100, 1, 11);
    Doc doc(1, before, kInMemory, 44100);
    doc.Select(0, 99);
    EXPECT_EQ(-2, RunDelay(doc, Block(0, 0, 1, 100000, 0, -800)));
    EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
    EXPECT_EQ(99, doc->selEnd);
    EXPECT_EQ(0, ZkUndoDepth(doc));
}

// ---- The echo train ----

TEST_F(DelayTest, EchoTrainFallsByTheFeedbackStepByStep) {
    // 44100 Hz, 0.1 s delay, 1 s decay: 4410 frames, feedback 7078. An impulse with only the
    // delayed signal out gives the line's values at each multiple of the delay.
    const int32_t d = 4410;
    const int32_t expectedAt[] = {0, 20000, 14156, 10019, 7091};
    for (const uint32_t blockSize : {16384u, 4096u}) {
        std::vector<int16_t> input(5 * d, 0);
        input[0] = 20000;
        Doc doc(1, input, blockSize, 44100);
        doc.Select(0, 4 * d - 1);
        ASSERT_EQ(0, RunDelay(doc, Block(0, 1, 10000, 100000, 0, -800))) << blockSize;
        const std::vector<int16_t> out = doc.Samples();
        ASSERT_EQ(size_t(5 * d), out.size()) << "the range ends at the last frame: no growth";
        for (int32_t f = 0; f < 5 * d; ++f) {
            const int32_t want = f % d == 0 ? expectedAt[f / d] : 0;
            ASSERT_EQ(want, out[f]) << "frame " << f << ", block " << blockSize;
        }
    }
}

TEST_F(DelayTest, SumsAreClampedForOutputAndLine) {
    // Both levels at 0 dB, a line that keeps 0.9 per step, and a loud sound of three delays
    // followed by silence: the output clamps where the echo meets the sound, and the line
    // clamps too, so after the sound has stopped the echoes fall from the limit itself.
    const DelayParams block = Block(0, 1, 1000, 36000, 0, 0); // decay = 36 delays
    const int32_t feedback = ComputeDelayShape(block, kRate).feedback;
    ASSERT_EQ(9084, feedback);
    for (const int16_t level : {int16_t(30000), int16_t(-30000)}) {
        const int32_t limit = level > 0 ? 32767 : -32768;
        for (const uint32_t blockSize : {kInMemory, kThroughFile}) {
            std::vector<int16_t> input(400, 0);
            std::fill(input.begin(), input.begin() + 240, level);
            Doc doc(1, input, blockSize);
            doc.Select(0, 319);
            ASSERT_EQ(0, RunDelay(doc, block));
            const std::vector<int16_t> out = doc.Samples();
            EXPECT_EQ(level, out[0]) << "the dry part only in the first delay";
            EXPECT_EQ(limit, out[80]) << "sound plus echo";
            EXPECT_EQ(limit, out[240]) << "the line was clamped at frame 160";
            EXPECT_EQ(int32_t(int64_t(limit) * feedback / 10000), out[320]) << blockSize;
        }
    }
}

// ---- Both ways give the same samples ----

struct Variant {
    const char* name;
    DelayParams block;
};
// 80 frames of delay at 8000 Hz; decay 0.05 s = 5 delays.
const Variant kVariants[] = {
    {"single echo", {0, 0, 1000, 5000, -30, -20}},
    {"echo train", {0, 1, 1000, 5000, 0, 0}},
    {"pre-delay", {1, 0, 1000, 5000, -20, -30}},
    {"pre-echo", {1, 1, 1000, 5000, 0, -10}},
};

struct Outcome {
    int32_t result, length, selStart, selEnd, cursor;
    std::vector<int16_t> samples;
};

Outcome RunOn(int channels, int channelSelect, int32_t first, int32_t last, uint32_t blockSize,
              const DelayParams& block, const std::vector<int16_t>& input) {
    Doc doc(channels, input, blockSize);
    doc.Select(first, last, channelSelect);
    doc->cursorPos = 3;
    Outcome o;
    o.result = RunDelay(doc, block);
    o.length = doc->lengthSamples;
    o.selStart = doc->selStart;
    o.selEnd = doc->selEnd;
    o.cursor = doc->cursorPos;
    o.samples = doc.Samples();
    EXPECT_FALSE(Exists(WorkFileOf(doc))) << "the work file is left behind";
    return o;
}

TEST_F(DelayTest, InMemoryAndThroughTheFileGiveTheSameSamples) {
    struct Layout {
        int channels, channelSelect;
    };
    // A mono file is one channel whatever channelSelect says (the editor passes 2 for it).
    const Layout layouts[] = {{1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
    // Inside the file; and one that starts within a delay of the start and ends within a
    // delay of the end (room at the start, growth at the end).
    const std::pair<int32_t, int32_t> selections[] = {{300, 599}, {10, 950}, {500, 500}};
    for (const Variant& v : kVariants) {
        for (const Layout& l : layouts) {
            for (const auto& [first, last] : selections) {
                SCOPED_TRACE(::testing::Message()
                             << v.name << ", " << l.channels << " ch, select " << l.channelSelect
                             << ", " << first << ".." << last);
                const std::vector<int16_t> input = Sine(1000, l.channels, 37.0, 30000);
                const Outcome a =
                    RunOn(l.channels, l.channelSelect, first, last, kInMemory, v.block, input);
                const Outcome b =
                    RunOn(l.channels, l.channelSelect, first, last, kThroughFile, v.block, input);
                ASSERT_EQ(0, a.result);
                ASSERT_EQ(0, b.result);
                EXPECT_EQ(a.length, b.length);
                EXPECT_EQ(a.selStart, b.selStart);
                EXPECT_EQ(a.selEnd, b.selEnd);
                EXPECT_EQ(a.cursor, b.cursor);
                EXPECT_TRUE(SamplesEqual(a.samples, b.samples));
            }
        }
    }
}

TEST_F(DelayTest, MonoFileIsOneChannelWhateverTheChannelChoice) {
    // Channel 1 of a mono file is the same sample as channel 0: processing it as a second
    // channel would apply the delay twice.
    const std::vector<int16_t> input = Sine(1000, 1, 37.0, 30000);
    for (const Variant& v : kVariants) {
        for (const uint32_t blockSize : {kInMemory, kThroughFile}) {
            SCOPED_TRACE(::testing::Message() << v.name << ", block " << blockSize);
            const Outcome left = RunOn(1, 0, 300, 599, blockSize, v.block, input);
            for (const int choice : {1, 2}) {
                const Outcome other = RunOn(1, choice, 300, 599, blockSize, v.block, input);
                EXPECT_TRUE(SamplesEqual(left.samples, other.samples))
                    << "channelSelect " << choice;
            }
        }
    }
}

TEST_F(DelayTest, UnselectedChannelIsNeverChanged) {
    for (const Variant& v : kVariants) {
        for (const uint32_t blockSize : {kInMemory, kThroughFile}) {
            for (const int channel : {0, 1}) {
                SCOPED_TRACE(::testing::Message() << v.name << ", block " << blockSize);
                Doc doc(2, Sine(1000, 2, 37.0, 20000), blockSize);
                const std::vector<int16_t> before = doc.Channel(1 - channel);
                doc.Select(300, 599, channel);
                ASSERT_EQ(0, RunDelay(doc, v.block));
                EXPECT_TRUE(SamplesEqual(before, doc.Channel(1 - channel)));
            }
        }
    }
}

TEST_F(DelayTest, PreEchoWithoutFeedbackIsTheSinglePreDelay) {
    for (const uint32_t blockSize : {kInMemory, kThroughFile}) {
        for (const std::pair<int32_t, int32_t>& sel : {std::pair{300, 599}, std::pair{20, 200}}) {
            // decay 0.0005 s against a 0.01 s delay: ratio 0.05, feedback 0.
            const std::vector<int16_t> input = Sine(1000, 2, 37.0, 30000);
            const Outcome echo = RunOn(2, 2, sel.first, sel.second, blockSize,
                                       Block(1, 1, 1000, 50, -40, -70), input);
            const Outcome single = RunOn(2, 2, sel.first, sel.second, blockSize,
                                         Block(1, 0, 1000, 50, -40, -70), input);
            ASSERT_EQ(0, echo.result);
            ASSERT_EQ(0, single.result);
            EXPECT_TRUE(SamplesEqual(single.samples, echo.samples)) << blockSize;
        }
    }
}

// ---- The shift presets ----

TEST_F(DelayTest, ShiftPresetsMoveTheSoundByOneSecondOnTheChosenChannel) {
    const int32_t second = kRate;
    const std::vector<int16_t> input = Ramp(3 * second, 2, 100, 3);
    auto channelOf = [](const std::vector<int16_t>& s, int c) {
        std::vector<int16_t> out;
        for (size_t i = size_t(c); i < s.size(); i += 2)
            out.push_back(s[i]);
        return out;
    };
    const std::vector<int16_t> left = channelOf(input, 0), right = channelOf(input, 1);
    for (const uint32_t blockSize : {kInMemory, kThroughFile}) {
        { // forwards, left channel: one second of silence, then the selection's sound
            Doc doc(2, input, blockSize);
            doc.Select(4000, 11999, 0);
            ASSERT_EQ(0, RunDelay(doc, g_delayPresets[5].values));
            std::vector<int16_t> expected = left;
            std::fill(expected.begin() + 4000, expected.begin() + 12000, 0);
            std::copy(left.begin() + 4000, left.begin() + 12000, expected.begin() + 12000);
            EXPECT_TRUE(SamplesEqual(expected, doc.Channel(0))) << blockSize;
            EXPECT_TRUE(SamplesEqual(right, doc.Channel(1)));
            EXPECT_EQ(4000, doc->selStart);
            EXPECT_EQ(19999, doc->selEnd);
            EXPECT_EQ(20000, doc->cursorPos);
        }
        { // backwards, right channel: the sound a second earlier, its last second silent
            Doc doc(2, input, blockSize);
            doc.Select(12000, 19999, 1);
            ASSERT_EQ(0, RunDelay(doc, g_delayPresets[6].values));
            std::vector<int16_t> expected = right;
            std::copy(right.begin() + 12000, right.begin() + 20000, expected.begin() + 4000);
            std::fill(expected.begin() + 12000, expected.begin() + 20000, 0);
            EXPECT_TRUE(SamplesEqual(expected, doc.Channel(1))) << blockSize;
            EXPECT_TRUE(SamplesEqual(left, doc.Channel(0)));
            EXPECT_EQ(12000, doc->selStart) << "the selection stays on the sound";
            EXPECT_EQ(19999, doc->selEnd);
        }
    }
}

// ---- Growth at the end and room at the start ----

TEST_F(DelayTest, GrowthAtTheEndAndItsUndo) {
    struct Case {
        int32_t first, last;
        int32_t grownLength;
    };
    const Case cases[] = {
        {500, 999, 1080}, // ends at the last frame: the whole delay is appended
        {500, 919, 1000}, // extended end is the last frame: nothing appended
        {500, 920, 1001}, // extended end equals the length: one frame
    };
    for (const uint32_t blockSize : {kInMemory, kThroughFile}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << c.first << ".." << c.last << ", block " << blockSize);
            const std::vector<int16_t> before = Sine(1000, 2, 50.0, 12000);
            Doc doc(2, before, blockSize);
            const ZkCue cues[] = {{1, 200}, {2, 1000}}; // the second marks the old end
            ASSERT_EQ(0, ZkSetCues(doc, cues, 2));
            doc.Select(c.first, c.last, 2);
            g_delayFixupFlags = 0x1234;
            ASSERT_EQ(0, RunDelay(doc, Block(0, 1, 1000, 5000, -30, -10)));
            EXPECT_EQ(c.grownLength, doc->lengthSamples);
            EXPECT_EQ(c.first, doc->selStart);
            EXPECT_EQ(c.last + 80, doc->selEnd);
            EXPECT_EQ(c.last + 81, doc->cursorPos);
            const bool grew = c.grownLength > 1000;
            EXPECT_EQ(grew ? kFixCuesMoved : 0u, g_delayFixupFlags);
            EXPECT_EQ(7u, doc->updateFlags & 7u);
            ZkCue after[2];
            ASSERT_EQ(2, ZkGetCues(doc, after, 2));
            EXPECT_EQ(200, after[0].position);
            EXPECT_EQ(grew ? c.grownLength : 1000, after[1].position);
            char text[64];
            ZkUndoText(doc, text, sizeof text);
            EXPECT_STREQ("Delay/Echo", text);

            ASSERT_EQ(0, ZkUndo(doc));
            EXPECT_EQ(1000, doc->lengthSamples);
            EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
            ASSERT_EQ(2, ZkGetCues(doc, after, 2));
            EXPECT_EQ(1000, after[1].position);
        }
    }
}

TEST_F(DelayTest, NoListFixUpWhenTheFileSaysSo) {
    Doc doc(1, Ramp(1000, 1), kInMemory);
    const ZkCue cue{1, 1000};
    ASSERT_EQ(0, ZkSetCues(doc, &cue, 1));
    doc->fileFlags = kFileFlagNoFixLists;
    doc.Select(900, 999);
    ASSERT_EQ(0, RunDelay(doc, Block(0, 0, 1000, 5000, 0, 0)));
    EXPECT_EQ(1080, doc->lengthSamples);
    EXPECT_EQ(0u, g_delayFixupFlags);
    ZkCue after;
    ZkGetCues(doc, &after, 1);
    EXPECT_EQ(1000, after.position);
}

TEST_F(DelayTest, RoomAtTheStartAndItsUndo) {
    struct Case {
        int multiple;
        int32_t first, last;
        int32_t inserted;
        int32_t selStart, selEnd, cursor; // afterwards
    };
    const Case cases[] = {
        {0, 30, 200, 50, 80, 250, 7},  // pre-delay: the selection stays on the sound
        {1, 30, 200, 50, 0, 250, 251}, // pre-echo: it covers the range, the cursor follows
        {0, 80, 200, 0, 80, 200, 7},   // exactly one delay in: nothing inserted
        {1, 80, 200, 0, 0, 200, 7},    {0, 0, 0, 80, 80, 80, 7}, // one frame at the start
    };
    for (const uint32_t blockSize : {kInMemory, kThroughFile}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << (c.multiple ? "pre-echo " : "pre-delay ") << c.first << ".." << c.last
                         << ", block " << blockSize);
            const std::vector<int16_t> before = Sine(1000, 2, 50.0, 12000);
            Doc doc(2, before, blockSize);
            const ZkCue cue{1, 10};
            ASSERT_EQ(0, ZkSetCues(doc, &cue, 1));
            doc.Select(c.first, c.last, 2);
            doc->cursorPos = 7;
            // Decay 0.0005 s: no feedback, so the pre-echo's samples are the pre-delay's.
            ASSERT_EQ(0, RunDelay(doc, Block(1, c.multiple, 1000, 50, 0, -800)));
            EXPECT_EQ(1000 + c.inserted, doc->lengthSamples);
            EXPECT_EQ(c.selStart, doc->selStart);
            EXPECT_EQ(c.selEnd, doc->selEnd);
            EXPECT_EQ(c.cursor, doc->cursorPos);
            EXPECT_EQ(c.inserted > 0 ? kFixCuesMoved : 0u, g_delayFixupFlags);
            ZkCue after;
            ZkGetCues(doc, &after, 1);
            EXPECT_EQ(10 + c.inserted, after.position);
            // The advanced copy: frame t gets the sound of frame t + 80 (dry out -Inf); the
            // selection's own frames keep only the dry part, silence.
            const std::vector<int16_t> out = doc.Samples();
            const int32_t shift = c.inserted; // old frame f is now f + shift
            for (int32_t t = c.first + shift - 80; t <= c.last + shift - 80; ++t) {
                const int32_t old = t + 80 - shift;
                ASSERT_EQ(before[size_t(old) * 2], out[size_t(t) * 2]) << "frame " << t;
            }
            for (int32_t t = c.last + shift - 79; t <= c.last + shift; ++t) {
                ASSERT_EQ(0, out[size_t(t) * 2 + 1]) << "dry part of frame " << t;
            }
            char text[64];
            ZkUndoText(doc, text, sizeof text);
            EXPECT_STREQ("Pre-Delay/Echo", text);

            ASSERT_EQ(0, ZkUndo(doc));
            EXPECT_EQ(1000, doc->lengthSamples);
            EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
            ZkGetCues(doc, &after, 1);
            EXPECT_EQ(10, after.position);
        }
    }
}

// ---- Cancellation ----

// Runs a variant with the planned cancel at update `at` and checks what the file looks like:
// every sample is either the input's (in the numbering after any room) or the finished
// run's, the work file is gone, and undo brings the input back.
TEST_F(DelayTest, CancelInEveryPassLeavesAConsistentFile) {
    struct Case {
        const char* name;
        DelayParams block;
        int32_t first, last;
    };
    const Case cases[] = {
        {"echo", {0, 1, 1000, 5000, -20, -30}, 100, 7999},
        {"pre-delay", {1, 0, 1000, 5000, -20, -30}, 20, 7900},
        {"pre-echo", {1, 1, 1000, 5000, -20, -30}, 20, 7900},
    };
    const int32_t length = 8000;
    const std::vector<int16_t> input = Sine(length, 2, 37.0, 20000);
    for (const uint32_t blockSize : {kInMemory, kThroughFile}) {
        for (const Case& c : cases) {
            const Outcome full = RunOn(2, 2, c.first, c.last, blockSize, c.block, input);
            ASSERT_EQ(0, full.result);
            const int32_t room = full.length - length;
            const bool atStart = c.block.preDelay == 1;
            int cancelled = 0;
            // Every one of the first updates, then ever wider steps to the end of the run.
            for (int at = 1; at < 100000; at = at < 6 ? at + 1 : at * 3 / 2) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << ", block " << blockSize << ", cancel at update " << at);
                Doc doc(2, input, blockSize);
                doc.Select(c.first, c.last, 2);
                int32_t r;
                {
                    ScopedFaults faults("cancel-at=" + std::to_string(at));
                    r = RunDelay(doc, c.block);
                }
                EXPECT_FALSE(Exists(WorkFileOf(doc)));
                if (r == 0) break; // past the last update
                ++cancelled;
                ASSERT_TRUE(r == -20 || r == -1 || r == -2) << r;
                const std::vector<int16_t> out = doc.Samples();
                const int32_t shift = doc->lengthSamples > length && atStart ? room : 0;
                for (int32_t f = 0; f < doc->lengthSamples; ++f) {
                    for (int ch = 0; ch < 2; ++ch) {
                        const int32_t old = f - shift;
                        const int16_t original =
                            old >= 0 && old < length ? input[size_t(old) * 2 + ch] : 0;
                        const size_t i = size_t(f) * 2 + ch;
                        const int16_t finished =
                            i < full.samples.size() ? full.samples[i] : int16_t(0x7ABC);
                        ASSERT_TRUE(out[i] == original || out[i] == finished)
                            << "frame " << f << " channel " << ch << ": " << out[i];
                    }
                }
                if (ZkUndoDepth(doc) > 0) {
                    ASSERT_EQ(0, ZkUndo(doc));
                    EXPECT_EQ(length, doc->lengthSamples);
                    EXPECT_TRUE(SamplesEqual(input, doc.Samples()));
                }
            }
            EXPECT_GT(cancelled, 1) << c.name << ": the run reports progress";
        }
    }
}

// ---- Failures of the work file and the data file ----

// Points the record's data path elsewhere for one scope (the kernel keeps its own handle).
class ScopedDataPath {
  public:
    ScopedDataPath(SoundFile* sf, const std::string& path) : sf_(sf) {
        std::memcpy(saved_, sf->dataPath, sizeof saved_);
        std::memset(sf->dataPath, 0, sizeof sf->dataPath);
        std::memcpy(sf->dataPath, path.c_str(), std::min(path.size(), sizeof sf->dataPath - 1));
    }
    ~ScopedDataPath() { std::memcpy(sf_->dataPath, saved_, sizeof saved_); }

  private:
    SoundFile* sf_;
    char saved_[sizeof(SoundFile::dataPath)];
};

TEST_F(DelayTest, WorkFileThatCannotBeCreatedStopsTheRun) {
    for (const DelayParams& block :
         {Block(0, 1, 1000, 5000, 0, 0), Block(1, 1, 1000, 5000, 0, 0)}) {
        const std::vector<int16_t> before = Sine(1000, 2, 37.0, 20000);
        Doc doc(2, before, kThroughFile);
        ASSERT_NE(nullptr, doc.get());
        // A folder of the work file's name: the file cannot be created.
        ASSERT_TRUE(CreateDirectoryA((doc.dir() + "\\ZELMAWRK.TMP").c_str(), nullptr));
        doc.get()->selStart = 300;
        doc.get()->selEnd = 599;
        doc.get()->channelSelect = 2;
        StderrCapture messages;
        EXPECT_EQ(-1, RunDelay(doc.get(), block));
        EXPECT_EQ("zelmar: An error occurred trying to create the temporary file " +
                      WorkFileOf(doc.get()) + " which is required to process the selected data.\n",
                  messages.Text());
        EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
    }
}

TEST_F(DelayTest, DataPathTooLongForTheWorkFileBufferFailsCleanly) {
    const std::vector<int16_t> before = Sine(1000, 1, 37.0, 20000);
    Doc doc(1, before, kThroughFile);
    doc.Select(300, 599);
    const std::string longPath = "C:\\" + std::string(250, 'x') + "\\data.raw";
    ScopedFaults noUndo("undo-check=1"); // the undo store keeps its file beside the data
    {
        ScopedDataPath path(doc, longPath);
        for (const DelayParams& block :
             {Block(0, 0, 1000, 5000, 0, 0), Block(1, 1, 1000, 5000, 0, 0)}) {
            StderrCapture messages;
            EXPECT_EQ(-1, RunDelay(doc, block));
            EXPECT_EQ("zelmar: An error occurred trying to create the temporary file C:\\" +
                          std::string(250, 'x') +
                          "\\ZELMAWRK.TMP which is required to process "
                          "the selected data.\n",
                      messages.Text());
        }
    }
    EXPECT_EQ('\0', g_delayWorkPath[0]);
    EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
}

TEST_F(DelayTest, FailedReadsOfTheDataFileStopTheRunAndRemoveTheWorkFile) {
    struct Case {
        const char* name;
        DelayParams block;
        bool shortFile; // a data file that ends early instead of a missing one
    };
    const Case cases[] = {
        {"echo, missing", {0, 1, 1000, 5000, 0, 0}, false},
        {"echo, short", {0, 1, 1000, 5000, 0, 0}, true},
        {"pre-delay, short", {1, 0, 1000, 5000, 0, 0}, true},
        {"pre-echo, missing", {1, 1, 1000, 5000, 0, 0}, false},
        {"pre-echo, short", {1, 1, 1000, 5000, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(2, Sine(1000, 2, 37.0, 20000), kThroughFile);
        ASSERT_NE(nullptr, doc.get());
        SoundFile* sf = doc.get();
        sf->selStart = 300;
        sf->selEnd = 599;
        sf->channelSelect = 2;
        const std::string other = doc.dir() + "\\short.raw";
        if (c.shortFile) {
            // The header and the first 400 frames only.
            FlushBuffer(sf);
            std::vector<char> head(size_t(sf->dataOffset) + 400 * 4);
            FILE* in = std::fopen(sf->dataPath, "rb");
            ASSERT_NE(nullptr, in);
            ASSERT_EQ(head.size(), std::fread(head.data(), 1, head.size(), in));
            std::fclose(in);
            FILE* out = std::fopen(other.c_str(), "wb");
            std::fwrite(head.data(), 1, head.size(), out);
            std::fclose(out);
        }
        ScopedFaults noUndo("undo-check=1"); // the undo store keeps its file beside the data
        ScopedDataPath path(sf, other);
        StderrCapture messages;
        EXPECT_EQ(-1, RunDelay(sf, c.block));
        EXPECT_NE(std::string::npos,
                  messages.Text().find("An error occurred trying to read the file " + other + "."))
            << messages.Text();
        EXPECT_FALSE(Exists(doc.dir() + "\\ZELMAWRK.TMP"));
    }
}

} // namespace

namespace {

TEST_F(DelayTest, FailedGrowthOrRoomIsReportedAndMovesNoLists) {
    struct Case {
        const char* plan;
        DelayParams block;
        int32_t first, last;
        bool message;
    };
    const Case cases[] = {
        {"add-blanks=-3", {0, 1, 1000, 5000, 0, 0}, 900, 999, true},
        {"insert-space=-3", {1, 0, 1000, 5000, 0, 0}, 10, 500, true},
        {"insert-space=-3", {1, 1, 1000, 5000, 0, 0}, 10, 500, true},
        {"insert-space=-20", {1, 1, 1000, 5000, 0, 0}, 10, 500, false}, // the user's cancel
    };
    for (const uint32_t blockSize : {kInMemory, kThroughFile}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.plan << ", block " << blockSize);
            const std::vector<int16_t> before = Sine(1000, 1, 37.0, 20000);
            Doc doc(1, before, blockSize);
            const ZkCue cue{1, 1000};
            ASSERT_EQ(0, ZkSetCues(doc, &cue, 1));
            doc.Select(c.first, c.last);
            doc->cursorPos = 5;
            StderrCapture messages;
            int32_t r;
            {
                ScopedFaults faults(c.plan);
                r = RunDelay(doc, c.block);
            }
            EXPECT_EQ(-1, r);
            const std::string text = messages.Text();
            const std::string lowDisk = "zelmar: You don't have enough temporary disk space to "
                                        "complete the operation.\n";
            EXPECT_EQ(c.message ? lowDisk : std::string(), text);
            EXPECT_EQ(1000, doc->lengthSamples);
            EXPECT_TRUE(SamplesEqual(before, doc.Samples()));
            EXPECT_EQ(c.first, doc->selStart) << "the selection stays inside the file";
            EXPECT_EQ(c.last, doc->selEnd);
            EXPECT_EQ(5, doc->cursorPos);
            EXPECT_EQ(0u, g_delayFixupFlags);
            ZkCue after;
            ZkGetCues(doc, &after, 1);
            EXPECT_EQ(1000, after.position) << "a cue moved for room that was never made";
            EXPECT_EQ(0u, g_progress->flags & kProgressInserting);
            if (ZkUndoDepth(doc) > 0) {
                ASSERT_EQ(0, ZkUndo(doc));
                EXPECT_TRUE(SamplesEqual(before, doc.Samples())) << "undo of the failed run";
                EXPECT_EQ(1000, doc->lengthSamples);
            }
        }
    }
}

} // namespace
