// Echoes over every 16-bit sample value against a plain model built from the 64-bit mix and
// line formulas, in memory and through the work file, with feedback and levels on both sides
// of the point where the products stop fitting 32 bits.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "delay/delay.h"
#include "delay/delay_work.h"
#include "folder_doc.h"
#include "test_doc.h"
#include "undo_progress.h"
#include "zelusr32_ext.h"

namespace {

// Runs EchoSelection on generated documents and compares the samples read back with Model, which
// renders the same echo one frame at a time. The test crosses the layouts, the gain sets and two
// block sizes. Input comes from Sweep once per layout, and the expected result is computed once
// per gain set and serves both block sizes. Model takes its gains, mix and line values from the
// delay namespace, so those formulas are taken as given here and not checked themselves.
constexpr int32_t kDelay = 1000;      // frames
constexpr uint32_t kInMemory = 16384; // the line fits a block
constexpr uint32_t kThroughFile = 2048;
constexpr int32_t kSweep = 65536;

// Channel 0: every value from -32768 up; channel 1: every value in a scrambled order.
int16_t Sweep(int32_t frame, int channel) {
    // The factor is odd, so multiplying modulo 65536 is a permutation: 65536 consecutive frames
    // still give each 16-bit value once, and adding 12345 only shifts the order.
    const uint32_t v = channel == 0 ? static_cast<uint32_t>(frame)
                                    : static_cast<uint32_t>(frame) * 40503u + 12345u;
    return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFFu) - 32768);
}

struct Gains {
    const char* name;
    int32_t feedback, delayOut, dryOut;
};

const Gains kGains[] = {
    {"unity levels, strong line", 9084, 0, 0}, {"quiet levels", 3162, -30, -20},
    {"silent echo", 7000, -800, -5},           {"feedback at the 32-bit limit", 65535, 0, -10},
    {"feedback past it", 65536, -5, 0},        {"negative feedback far past", -200000, 0, 0},
    {"wet above unity", 5000, 60, 0},
};

struct Layout {
    const char* name;
    int channels, channelSelect;
    int32_t first, last, frames; // selection and file length
};

const Layout kLayouts[] = {
    {"stereo, both, running past the end", 2, 2, 100, kSweep + 99, kSweep + 600},
    {"stereo, right only, inside", 2, 1, 7, kSweep - 1, kSweep + 2 * kDelay},
    {"mono", 1, 0, 0, kSweep - 1, kSweep},
};

std::vector<int16_t> Model(const Layout& l, const std::vector<int16_t>& input, const Gains& g) {
    const int32_t wet = delay::LevelGain(g.delayOut);
    const int32_t dry = delay::LevelGain(g.dryOut);
    const int32_t end = l.last + kDelay; // last frame changed
    std::vector<int16_t> out = input;
    // The echo tail may run past the file, which then grows with silence. In the first layout the
    // last selected frame is 65635, so end is 66635 against 66136 frames and the result has 66636.
    // In the second, end is 66535 of 67536 and the length stays.
    if (end >= l.frames) out.resize(static_cast<size_t>(end + 1) * l.channels, 0);
    for (int c = 0; c < l.channels; ++c) {
        if (l.channels == 2 && l.channelSelect != 2 && c != l.channelSelect) continue;
        std::vector<int16_t> ring(kDelay, 0);
        int32_t i = 0;
        for (int32_t f = l.first; f <= end; ++f) {
            int16_t& x = out[static_cast<size_t>(f) * l.channels + c];
            const int32_t d = ring[i];
            const int32_t in = x;
            x = delay::MixOut(d, in, wet, dry);
            // The slot is overwritten after d was read from it, so a value written now comes back
            // exactly kDelay frames later. It uses the copy in, because x already holds the mixed
            // output.
            ring[i] = delay::LineValue(d, in, g.feedback);
            if (++i == kDelay) i = 0;
        }
    }
    return out;
}

class EchoFastPaths : public ::testing::Test {
  protected:
    void SetUp() override { ZuSetProgressDisplay(0); }
    ScopedOption quiet_{"quiet", 1};
};

TEST_F(EchoFastPaths, EveryValueMatchesThePlainFormulas) {
    for (const Layout& l : kLayouts) {
        std::vector<int16_t> input;
        for (int32_t f = 0; f < l.frames; ++f)
            for (int c = 0; c < l.channels; ++c)
                input.push_back(Sweep(f, c));
        for (const Gains& g : kGains) {
            const std::vector<int16_t> expected = Model(l, input, g);
            for (const uint32_t blockSize : {kInMemory, kThroughFile}) {
                SCOPED_TRACE(::testing::Message()
                             << l.name << ", " << g.name << ", block " << blockSize);
                Doc doc(l.channels, input, blockSize, 8000);
                doc.Select(l.first, l.last, l.channelSelect);
                ProgressPrepare(nullptr, g_progress, 0, 0, 0);
                const int32_t r = EchoSelection(doc, kDelay, kDelay, "Delay/Echo", g.feedback,
                                                g.delayOut, g.dryOut);
                // Comes before the assertion on r, which leaves the test on failure and would
                // otherwise skip this call.
                ProgressUnprepare(g_progress);
                ASSERT_EQ(0, r);
                EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
            }
        }
    }
}

} // namespace
