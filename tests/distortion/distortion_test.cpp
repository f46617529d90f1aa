// Distortion: validation, presets, the level conversion, and the command around the host's
// waveshaper (what the host is handed, undo, failures).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "commands.h"
#include "dialog_user.h"
#include "distort.h"
#include "distortion/distortion.h"
#include "import_slot.h"
#include "test_doc.h"
#include "undo_progress.h"
#include "zelkrn32.h"
#include "zelkrn32_ext.h"
#include "zelusr32_ext.h"

namespace {

// What SampleModify was handed, before it ran.
struct Seen {
    int calls = 0;
    // b starts at -1 because the tests expect the command to pass 0, which an untouched record
    // would otherwise satisfy.
    int op = 0, frame = 0, frames = 0, channelSelect = 0, b = -1;
    DistortionParams block{};
};
Seen g_seen;
decltype(&SampleModify) g_realModify = nullptr;
// Records the arguments and then forwards them to the real function, so one run shows both what
// the command handed over and what the host made of it. The block is copied before the call
// because the caller owns it and may change it back afterwards.
int WINAPI SpyModify(SoundFile* sf, int op, int frame, int frames, int cs, INT_PTR a, int b,
                     ZmProgressCallback cb) {
    ++g_seen.calls;
    g_seen.op = op;
    g_seen.frame = frame;
    g_seen.frames = frames;
    g_seen.channelSelect = cs;
    g_seen.b = b;
    // The argument is read as a parameter block only for the distort operation; for another one it
    // need not point to such a block.
    if (op == kModifyDistort) g_seen.block = *reinterpret_cast<const DistortionParams*>(a);
    return g_realModify(sf, op, frame, frames, cs, a, b, cb);
}

// Answers the dialog from code and puts SpyModify in the place of the SampleModify import, so
// DistortionProc runs from start to end without a user.
class DistortionCommand : public testing::Test {
  protected:
    void SetUp() override {
        ZuSetProgressDisplay(0);
        // The record is a global and outlives each fixture object, so counts from an earlier test
        // must be cleared here.
        g_seen = Seen{};
        g_realModify = modify_.original<decltype(&SampleModify)>();
        ASSERT_TRUE(dialog_.installed());
        ASSERT_TRUE(modify_.installed());
    }
    void Choose(const DistortionParams& p) { dialog_.Choose(p); }

    DialogUser dialog_;
    ImportSlot modify_{"ZELKRN32.dll", "SampleModify", reinterpret_cast<void*>(&SpyModify)};
};

} // namespace

TEST(DistortionValidate, ClampsEveryField) {
    struct Case {
        DistortionParams in, out;
    };
    // The first two rows lie outside the limits, the third inside them and the last on them. The
    // levels run from -800 to 0, the distorted output up to 400. hardClip is clamped to 0..1
    // rather than tested for nonzero, so 2 becomes 1 but -1 becomes 0.
    const Case cases[] = {
        {{-1000, -1000, -1000, -1000, 2}, {-800, -800, -800, -800, 1}},
        {{10, 10, 10, 500, -1}, {0, 0, 0, 400, 0}},
        {{-400, -400, -60, 250, 1}, {-400, -400, -60, 250, 1}},
        {{-800, 0, 0, 400, 0}, {-800, 0, 0, 400, 0}},
    };
    for (const Case& c : cases) {
        DistortionParams p = c.in;
        EXPECT_EQ(ValidateDistortionParams(nullptr, &p), 1);
        EXPECT_EQ(p.threshold, c.out.threshold);
        EXPECT_EQ(p.curvature, c.out.curvature);
        EXPECT_EQ(p.dryOut, c.out.dryOut);
        EXPECT_EQ(p.distortedOut, c.out.distortedOut);
        EXPECT_EQ(p.hardClip, c.out.hardClip);
    }
}

TEST(DistortionPresets, RowsAndDefaults) {
    EXPECT_EQ(g_distortionPresets[0].name, nullptr);
    EXPECT_STREQ(g_distortionPresets[2].name, "Dirty");
    // The nameless row 0 supplies the defaults and must hold the same bytes as "Dirty".
    EXPECT_EQ(std::memcmp(&g_distortionPresets[0].values, &g_distortionPresets[2].values,
                          sizeof(DistortionParams)),
              0);
    const char* names[] = {"50 % limiter", "Dirty", "Fuzz", "Grunge", "Hard clip", "Soft clip"};
    for (int i = 1; i < kDistortionPresetCount; ++i) {
        EXPECT_STREQ(g_distortionPresets[i].name, names[i - 1]);
        // A preset that validation would alter could not be loaded and read back unchanged, so
        // each named row has to be within the limits already.
        DistortionParams p = g_distortionPresets[i].values;
        ValidateDistortionParams(nullptr, &p);
        EXPECT_EQ(std::memcmp(&p, &g_distortionPresets[i].values, sizeof p), 0) << i;
    }
}

TEST(DistortionLevels, ConvertedToThousandths) {
    // A level in tenths of a decibel becomes 1000 * 10^(level / 200), rounded. So -400 is -40 dB,
    // a factor of 0.01, giving 10; -60 gives 501; 250 gives 17782.8, rounded to 17783. The floor
    // of -800 comes out as 0, and hardClip is no level and passes through.
    DistortionParams p{-400, -800, -60, 250, 1};
    ConvertDistortionLevels(&p);
    EXPECT_EQ(p.threshold, 10);
    EXPECT_EQ(p.curvature, 0);
    EXPECT_EQ(p.dryOut, 501);
    EXPECT_EQ(p.distortedOut, 17783);
    EXPECT_EQ(p.hardClip, 1);
    DistortionParams q{0, 0, 0, 400, 0};
    ConvertDistortionLevels(&q);
    EXPECT_EQ(q.threshold, 1000); // the waveshaper's unity
    EXPECT_EQ(q.distortedOut, 100000);
    EXPECT_DOUBLE_EQ(zk::kDistortionUnity, ZmGetPercentFromdB(0, 1, 1, 0));
}

// The host sees the converted levels; the samples come out as the waveshaper makes them; undo
// brings the original back.
TEST_F(DistortionCommand, HostGetsTheConvertedBlockAndUndoRestores) {
    const auto in = Sine(400, 2, 50, 20000);
    // Row 2 is left out because it would repeat the values of row 0.
    for (int row : {0, 1, 3, 6}) {
        SCOPED_TRACE(row);
        const DistortionParams chosen = g_distortionPresets[row].values;
        Choose(chosen);
        TestDoc doc(2, in, 128);
        // Both ends of the selection are included, so 100 to 299 is 200 frames. Channel select 0
        // limits the change to the first sample of each frame.
        doc.Select(100, 299, 0);
        doc->updateFlags = 0;
        g_seen = Seen{};
        EXPECT_EQ(DistortionProc(doc), 0);
        EXPECT_EQ(doc->updateFlags, 7u);
        ASSERT_EQ(g_seen.calls, 1);
        EXPECT_EQ(g_seen.op, 9);
        EXPECT_EQ(g_seen.frame, 100);
        EXPECT_EQ(g_seen.frames, 200);
        EXPECT_EQ(g_seen.channelSelect, 0);
        EXPECT_EQ(g_seen.b, 0);
        DistortionParams converted = chosen;
        ConvertDistortionLevels(&converted);
        EXPECT_EQ(std::memcmp(&g_seen.block, &converted, sizeof converted), 0);

        const auto out = doc.Samples();
        // The expected samples come from calling the kernel's DistortSample directly with the
        // converted block. Frames outside the selection and the whole second channel must equal
        // the input.
        for (int32_t f = 0; f < 400; ++f) {
            const bool inside = f >= 100 && f <= 299;
            ASSERT_EQ(out[2 * f], inside ? zk::DistortSample(&converted, in[2 * f]) : in[2 * f])
                << f;
            ASSERT_EQ(out[2 * f + 1], in[2 * f + 1]) << f;
        }
        EXPECT_EQ(UndoText(doc), "Distortion");
        ASSERT_EQ(ZkUndo(doc), 0);
        EXPECT_TRUE(SamplesEqual(in, doc.Samples()));
    }
}

// Since the last frame is included, equal ends still mean one frame, not an empty selection.
TEST_F(DistortionCommand, OneFrameSelection) {
    TestDoc doc(1, Ramp(10, 1, 100, 1000));
    doc.Select(4, 4, 0);
    EXPECT_EQ(DistortionProc(doc), 0);
    EXPECT_EQ(g_seen.frame, 4);
    EXPECT_EQ(g_seen.frames, 1);
}

// Out-of-range values from a stored preset reach the host clamped.
TEST_F(DistortionCommand, ValidatesBeforeConverting) {
    // The order matters: 500 is first clamped to 400 and then converted to 100000, while
    // converting it unclamped would give about 316228.
    Choose(DistortionParams{10, -1000, 5, 500, 2});
    TestDoc doc(1, Ramp(100, 1, -5000, 100));
    doc.Select(0, 99, 2);
    EXPECT_EQ(DistortionProc(doc), 0);
    EXPECT_EQ(g_seen.block.threshold, 1000);
    EXPECT_EQ(g_seen.block.curvature, 0);
    EXPECT_EQ(g_seen.block.dryOut, 1000);
    EXPECT_EQ(g_seen.block.distortedOut, 100000);
    EXPECT_EQ(g_seen.block.hardClip, 1);
}

TEST_F(DistortionCommand, CancelAndNoUndoChangeNothing) {
    const auto in = Ramp(100, 1, -5000, 100);
    struct Case {
        const char* faults;
        int dialogAnswer;
        int expected;
    };
    // Both rows leave before the host is called: the first passes on the dialog's -1, the second
    // accepts the dialog but fails the undo check with -21.
    const Case cases[] = {{"", -1, -1}, {"undo-check=2", 0, -21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        ScopedFaults faults(c.faults);
        ScopedOption quiet("quiet", 1);
        dialog_.answer = [&](PresetDialogInfo*) { return c.dialogAnswer; };
        TestDoc doc(1, in);
        doc.Select(0, 99, 0);
        doc->updateFlags = 0;
        g_seen = Seen{};
        EXPECT_EQ(DistortionProc(doc), c.expected);
        EXPECT_EQ(g_seen.calls, 0);
        EXPECT_EQ(doc->updateFlags, 0u);
        EXPECT_TRUE(SamplesEqual(in, doc.Samples()));
    }
}

// A failure inside the host operation is not reported: the command still answers 0 and 7.
TEST_F(DistortionCommand, HostFailureIsNotReported) {
    ScopedFaults faults("modify-fail=-3");
    TestDoc doc(1, Ramp(100, 1, -5000, 100));
    doc.Select(0, 99, 0);
    EXPECT_EQ(DistortionProc(doc), 0);
    EXPECT_EQ(doc->updateFlags, 7u);
}

TEST_F(DistortionCommand, DialogRecord) {
    PresetDialogInfo seen{};
    dialog_.answer = [&](PresetDialogInfo* info) {
        // The record is copied because it is examined after the command has returned.
        seen = *info;
        return 0;
    };
    TestDoc doc(1, Ramp(10, 1));
    doc.Select(0, 9, 0);
    for (uint32_t fileFlags : {0u, 1u}) {
        doc->fileFlags = fileFlags;
        DistortionProc(doc);
        EXPECT_EQ(seen.dialogId, 104u);
        EXPECT_STREQ(seen.title, "Distortion");
        EXPECT_STREQ(seen.format, "%ld%ld%ld%ld%d");
        EXPECT_EQ(seen.helpContext, 2006u);
        EXPECT_EQ(seen.paramsSize, 20u);
        // Bit 0 of the file flags adds 0x08000000 to the dialog flags; 0x8 is there either way.
        EXPECT_EQ(seen.flags, fileFlags ? 0x08000008u : 0x8u);
        EXPECT_EQ(seen.dialogProc, DistortionDlgProc);
    }
}

TEST(DistortionSelection, RestoresTheBlock) {
    ZuSetProgressDisplay(0);
    TestDoc doc(1, Sine(200, 1, 20, 15000));
    doc.Select(0, 199, 0);
    DistortionParams p = g_distortionPresets[5].values;
    const DistortionParams before = p;
    // DistortSelection is called here without the command around it, so the test itself has to
    // prepare the progress state and release it afterwards.
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    EXPECT_EQ(DistortSelection(doc, &p), 0);
    ProgressUnprepare(g_progress);
    // The levels are converted for the host call, so the caller's block must be back in tenths of
    // a decibel on return.
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    EXPECT_NE(doc.At(5), Sine(200, 1, 20, 15000)[5]);
}
