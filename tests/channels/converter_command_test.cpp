// ChannelConverterProc on real documents, the dialog played by a stand-in that confirms a
// chosen block: which host routine runs with which weights for every built-in preset on mono
// and stereo files, the samples that come out, the undo records of a change of format, the
// record fields the command sets, and its answers when the dialog, the undo or the routine
// gives up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "channels/channels.h"
#include "commands.h"
#include "host_call_log.h"
#include "mix_spy.h"
#include "test_doc.h"

namespace {

// Three frames. Halving 32767 gives 16383.5, so the expected 16384 also checks rounding.
const std::vector<int16_t> kMono = {1000, -2000, 32767};
// Three frames of left and right. The last pair sums to -1, so averaging gives -0.5, which rounds
// to -1. Its difference, 65535, exceeds 16 bits and has to be clamped.
const std::vector<int16_t> kStereo = {1000, 3000, -2000, 500, 32767, -32768};

using calllog::ConfirmWith;

// One row of g_channelPresets with the call and samples expected for each kind of input. The size
// of an output vector also states the resulting channel count, so with three-frame inputs it must
// hold 3 or 6 samples.
struct PresetCase {
    int row;
    const char* monoCall; // "" when no routine runs
    std::vector<int16_t> monoOut;
    const char* stereoCall;
    std::vector<int16_t> stereoOut;
};

// Weights as the host receives them, and the kernel's samples for them.
const PresetCase kPresetCases[] = {
    {0,
     "ZmMonoToStereoMix(10000, 10000, cb)",
     {1000, 1000, -2000, -2000, 32767, 32767},
     "ZmStereoToStereoMix(10000, 10000, 10000, 10000, cb)",
     {4000, 4000, -1500, -1500, -1, -1}},
    {1, "", {1000, -2000, 32767}, "StereoToMonoConvert(0, cb)", {2000, -750, -1}},
    {2, "MonoToStereoConvert(0, cb)", {1000, 1000, -2000, -2000, 32767, 32767}, "", kStereo},
    {3,
     "ZmMonoToMonoMix(5000, cb)",
     {500, -1000, 16384},
     "ZmStereoToMonoMix(5000, 5000, cb)",
     {2000, -750, -1}},
    {4,
     "ZmMonoToMonoMix(10000, cb)",
     {1000, -2000, 32767},
     "ZmStereoToMonoMix(10000, 10000, cb)",
     {4000, -1500, -1}},
    {5,
     "ZmMonoToMonoMix(10000, cb)",
     {1000, -2000, 32767},
     "ZmStereoToMonoMix(10000, -10000, cb)",
     {-2000, -2500, 32767}},
    {6,
     "ZmMonoToStereoMix(5000, 5000, cb)",
     {500, 500, -1000, -1000, 16384, 16384},
     "ZmStereoToStereoMix(5000, 5000, 5000, 5000, cb)",
     {2000, 2000, -750, -750, -1, -1}},
    {7,
     "ZmMonoToStereoMix(10000, 10000, cb)",
     {1000, 1000, -2000, -2000, 32767, 32767},
     "ZmStereoToStereoMix(10000, 10000, 10000, 10000, cb)",
     {4000, 4000, -1500, -1500, -1, -1}},
    {8,
     "ZmMonoToStereoMix(10000, -10000, cb)",
     {1000, -1000, -2000, 2000, 32767, -32767},
     "ZmStereoToStereoMix(10000, -10000, -10000, 10000, cb)",
     {-2000, 2000, -2500, 2500, 32767, -32768}},
    {9,
     "ZmMonoToStereoMix(0, 10000, cb)",
     {0, 1000, 0, -2000, 0, 32767},
     "ZmStereoToStereoMix(0, 10000, 10000, 0, cb)",
     {3000, 1000, 500, -2000, -32768, 32767}},
    {10,
     "ZmMonoToStereoMix(10000, 10000, cb)",
     {1000, 1000, -2000, -2000, 32767, 32767},
     "ZmStereoToStereoMix(10000, 0, 10000, 0, cb)",
     {1000, 1000, -2000, -2000, 32767, 32767}},
    {11,
     "ZmMonoToStereoMix(0, 0, cb)",
     {0, 0, 0, 0, 0, 0},
     "ZmStereoToStereoMix(0, 10000, 0, 10000, cb)",
     {3000, 3000, 500, 500, -32768, -32768}},
    {12,
     "ZmMonoToStereoMix(5000, 5000, cb)",
     {500, 500, -1000, -1000, 16384, 16384},
     "ZmStereoToStereoMix(5000, 5000, 5000, 5000, cb)",
     {2000, 2000, -750, -750, -1, -1}},
    {13,
     "ZmMonoToStereoMix(10000, 10000, cb)",
     {1000, 1000, -2000, -2000, 32767, 32767},
     "ZmStereoToStereoMix(10000, 10000, 10000, 10000, cb)",
     {4000, 4000, -1500, -1500, -1, -1}},
    {14,
     "ZmMonoToStereoMix(10000, -10000, cb)",
     {1000, -1000, -2000, 2000, 32767, -32767},
     "ZmStereoToStereoMix(10000, -10000, -10000, 10000, cb)",
     {-2000, 2000, -2500, 2500, 32767, -32768}},
    {15,
     "ZmMonoToStereoMix(5000, -5000, cb)",
     {500, -500, -1000, 1000, 16384, -16384},
     "ZmStereoToStereoMix(5000, 5000, -5000, -5000, cb)",
     {2000, -2000, -750, 750, -1, 1}},
};

// Weights are in ten-thousandths. In the stereo-to-stereo call the first two weights build the
// left output from left and right, and the last two build the right output. Row 15 (5000, 5000,
// -5000, -5000) turns the frame 1000, 3000 into 2000, -2000. Row 8 subtracts: the last frame gives
// 65535 and -65535, clamped to 32767 and -32768.
TEST(ChannelConverterCommand, EveryPresetOnMonoAndStereo) {
    for (const PresetCase& c : kPresetCases) {
        const ChannelParams& preset = g_channelPresets[c.row].values;
        for (int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message()
                         << "row " << c.row << ", " << channels << " channel(s)");
            TestDoc doc(channels, channels == 1 ? kMono : kStereo);
            // The end of a selection is inclusive, hence the minus one.
            doc.Select(0, doc->lengthSamples - 1, channels == 1 ? 0 : 2);
            // A value that neither change of format leaves behind: making stereo sets 2 and making
            // mono sets 0, so a 1 afterwards means the field was not touched.
            doc->viewChannel = 1;
            // A marker different from the 7 stored when a routine runs, so both outcomes can be
            // told apart.
            doc->updateFlags = 0x55;
            HostCallLog log;
            MixSpy spy;
            ConfirmWith(preset, 3);
            EXPECT_EQ(ChannelConverterProc(doc), 3) << "the dialog's answer is the result";

            const std::string expectedCall = channels == 1 ? c.monoCall : c.stereoCall;
            const std::vector<int16_t>& expected = channels == 1 ? c.monoOut : c.stereoOut;
            if (expectedCall.empty()) {
                EXPECT_TRUE(MixSpy::Calls().empty());
                EXPECT_EQ(doc->updateFlags, 0x55u) << "nothing ran: updateFlags untouched";
            } else {
                EXPECT_EQ(MixSpy::Calls(), std::vector<std::string>{expectedCall});
                EXPECT_EQ(doc->updateFlags, 7u);
            }
            // The length counts frames and is not altered by a channel conversion, so 6 samples
            // over 3 frames means stereo.
            const int outChannels = int(expected.size()) / doc->lengthSamples;
            EXPECT_EQ(doc->channels, outChannels);
            EXPECT_TRUE(SamplesEqual(expected, doc.Samples()));
            const bool madeStereo = channels == 1 && outChannels == 2;
            const bool madeMono = channels == 2 && outChannels == 1;
            EXPECT_EQ(doc->viewChannel, madeStereo ? 2 : (madeMono ? 0 : 1));
            // Making stereo selects both channels. In the other cases the choice keeps the value
            // set above, so a file made mono still has 2 here although its viewChannel went to 0.
            EXPECT_EQ(doc->channelSelect, madeStereo ? 2 : (channels == 1 ? 0 : 2));
            // The display is started exactly once with this title, even for the rows where no
            // routine runs.
            EXPECT_EQ(log.Matching("ProgressInitEx(\"Channel Converter\""),
                      std::vector<std::string>{"ProgressInitEx(\"Channel Converter\", 3)"});
        }
    }
}

// Counts and starts in the range record are in samples. The selected frames 2 to 5 are 4 samples
// from 2 in mono, or 8 from 4 in stereo. A change of channel count affects all frames, so it saves
// 10 or 20 samples from 0. The code-5 record holds the old data length in bytes: 10 frames of 16
// bits take 20 in mono and 40 in stereo.
TEST(ChannelConverterCommand, UndoRangeIsTheWholeFileWhenTheCountChanges) {
    struct Case {
        const char* name;
        int channels;
        int row;
        std::vector<std::string> undo;
    };
    // A 10-frame file with frames 2 to 5 selected.
    const Case cases[] = {
        {"stereo to mono",
         2,
         3,
         {"CheckUndoOK(20)", "AddUndoOperation(1, 0, none)", "AddUndoOperation(6 bits 16, 0, none)",
          "AddUndoOperation(2 0 20, 0, ProgressCallback)", "AddUndoOperation(5 0 40, 0, none)",
          "ZmSetUndoText(\"Channel Converter\")"}},
        {"mono to stereo",
         1,
         7,
         {"CheckUndoOK(10)", "AddUndoOperation(1, 0, none)", "AddUndoOperation(6 bits 16, 0, none)",
          "AddUndoOperation(2 0 10, 0, ProgressCallback)", "AddUndoOperation(5 0 20, 0, none)",
          "ZmSetUndoText(\"Channel Converter\")"}},
        {"stereo remix",
         2,
         9,
         {"CheckUndoOK(8)", "AddUndoOperation(1, 0, none)", "AddUndoOperation(6 bits 16, 0, none)",
          "AddUndoOperation(2 4 8, 4, ProgressCallback)", "AddUndoOperation(5 0 40, 0, none)",
          "ZmSetUndoText(\"Channel Converter\")"}},
        {"mono, plain conversion to mono: undo for the selection, no routine",
         1,
         1,
         {"CheckUndoOK(4)", "AddUndoOperation(1, 0, none)", "AddUndoOperation(6 bits 16, 0, none)",
          "AddUndoOperation(2 2 4, 2, ProgressCallback)", "AddUndoOperation(5 0 20, 0, none)",
          "ZmSetUndoText(\"Channel Converter\")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The generator gives each sample its own value from frame and channel: frame 3, right, is
        // 301.
        TestDoc doc(c.channels, 10, [](int32_t f, int ch) { return int16_t(100 * f + ch); });
        doc.Select(2, 5);
        HostCallLog log;
        ConfirmWith(g_channelPresets[c.row].values);
        EXPECT_EQ(ChannelConverterProc(doc), 0);
        // Keeps just the lines about undo, in their logged order, so progress calls between them
        // don't matter. Calling rfind with position 0 tests for a prefix.
        std::vector<std::string> undo;
        for (const std::string& line : log.Calls())
            if (line.rfind("CheckUndoOK", 0) == 0 || line.rfind("AddUndoOperation", 0) == 0 ||
                line.rfind("ZmSetUndoText", 0) == 0 || line.rfind("HandleUndoError", 0) == 0)
                undo.push_back(line);
        EXPECT_EQ(undo, c.undo);
    }
}

// Averaging two channels loses information, so the original can't be computed back from the mono
// samples. An exact match after two undo steps therefore needs the saved data, and also the old
// channel count and lengths.
TEST(ChannelConverterCommand, StereoToMonoAndBackUndoesToTheOriginal) {
    const std::vector<int16_t> original = Sine(500, 2, 37.0, 20000);
    TestDoc doc(2, original);
    doc.Select(0, 499);
    {
        HostCallLog log;
        ConfirmWith(g_channelPresets[1].values); // plain stereo to mono
        ASSERT_EQ(ChannelConverterProc(doc), 0);
    }
    ASSERT_EQ(doc->channels, 1);
    // Kept as the state that the first undo has to return to.
    const std::vector<int16_t> mono = doc.Samples();
    {
        HostCallLog log;
        ConfirmWith(g_channelPresets[8].values); // mono to stereo, right inverted
        ASSERT_EQ(ChannelConverterProc(doc), 0);
    }
    ASSERT_EQ(doc->channels, 2);

    // Steps come back newest first: this one removes the conversion to stereo, the next one the
    // conversion to mono.
    ASSERT_EQ(ZkUndo(doc), 0) << ZkLastError();
    EXPECT_EQ(doc->channels, 1);
    EXPECT_TRUE(SamplesEqual(mono, doc.Samples()));
    ASSERT_EQ(ZkUndo(doc), 0) << ZkLastError();
    EXPECT_EQ(doc->channels, 2);
    EXPECT_EQ(doc->lengthSamples, 500);
    // 500 frames of two 16-bit samples take 2000 bytes.
    EXPECT_EQ(doc->dataLength, 2000);
    EXPECT_TRUE(SamplesEqual(original, doc.Samples()));
}

TEST(ChannelConverterCommand, GivingUpAndFailing) {
    // Cancelled dialog: -1, nothing asked of the undo store or the kernel.
    {
        TestDoc doc(1, kMono);
        doc->updateFlags = 0x55;
        HostCallLog log;
        MixSpy spy;
        // Replaces the dialog by one that is cancelled at once. The command must then leave before
        // the undo check, and so before any routine.
        calllog::DialogFake() = [](PresetDialogInfo*) { return -1; };
        EXPECT_EQ(ChannelConverterProc(doc), -1);
        EXPECT_TRUE(log.Matching("CheckUndoOK").empty());
        EXPECT_TRUE(MixSpy::Calls().empty());
        EXPECT_EQ(doc->updateFlags, 0x55u);
    }
    // The undo store says give up: -21 after unpreparing the progress display, data untouched.
    {
        ScopedFaults faults("undo-check=2");
        TestDoc doc(2, kStereo);
        doc.Select(0, 2);
        HostCallLog log;
        MixSpy spy;
        ConfirmWith(g_channelPresets[1].values);
        // This code differs from the -1 of a cancelled dialog, so a caller can tell the two ways
        // of giving up apart.
        EXPECT_EQ(ChannelConverterProc(doc), -21);
        EXPECT_TRUE(MixSpy::Calls().empty());
        // Being the last line logged, the unprepare shows that nothing more is asked of the host
        // after the command has given up.
        EXPECT_EQ(log.Lines(false).back(), "ProgressUnprepare");
        EXPECT_EQ(doc->channels, 2);
        EXPECT_TRUE(SamplesEqual(kStereo, doc.Samples()));
    }
    // The routine fails or is cancelled: its code, not the dialog's answer, so the host does
    // not take the run for a conversion; updateFlags 7, the channel fields as they were.
    for (const char* plan : {"channel-mix=-3", "undo-check=1,cancel-at=1"}) {
        SCOPED_TRACE(plan);
        ScopedFaults faults(plan);
        TestDoc doc(1, kMono);
        doc.Select(0, 2, 0);
        doc->viewChannel = 0;
        HostCallLog log;
        // The dialog answers 4, a value unlike both failure codes, so returning it by mistake
        // would be noticed.
        ConfirmWith(g_channelPresets[7].values, 4);
        // A plan with a cancel must give the -20 of a stopped routine; the other passes on its
        // planned -3.
        EXPECT_EQ(ChannelConverterProc(doc),
                  std::string(plan).find("cancel") != std::string::npos ? -20 : -3);
        EXPECT_EQ(doc->updateFlags, 7u);
        EXPECT_EQ(doc->viewChannel, 0);
        EXPECT_EQ(doc->channelSelect, 0);
        EXPECT_EQ(doc->channels, 1);
        EXPECT_TRUE(SamplesEqual(kMono, doc.Samples()));
    }
}

TEST(ChannelConverterCommand, StoredBlocksAreClampedBeforeTheyRun) {
    TestDoc doc(1, kMono);
    doc.Select(0, 2);
    HostCallLog log;
    MixSpy spy;
    // Each field that matters here is out of range or inverted. After clamping, the left weight is
    // 200 percent, or 20000, and invertLeft makes it -20000. The right weight is -200 percent, or
    // -20000, and stays so because invertRight became 0.
    ConfirmWith(ChannelParams{2, 5, -1, -7, 250, 0, -300, 0});
    EXPECT_EQ(ChannelConverterProc(doc), 0);
    // outputStereo 2 -> 1, invertLeft 5 -> 1, invertRight -1 -> 0, LL 250 -> 200, RL -300 -> -200.
    EXPECT_EQ(MixSpy::Calls(), std::vector<std::string>{"ZmMonoToStereoMix(-20000, -20000, cb)"});
}

TEST(ChannelConverterCommand, DialogRecord) {
    for (uint32_t fileFlags : {0u, 1u}) {
        TestDoc doc(2, kStereo);
        doc->fileFlags = fileFlags;
        HostCallLog log;
        ChannelParams defaults{};
        // The record holds a pointer to the parameters, so the block is copied while the dialog
        // call is running. That captures the starting values the user would see.
        calllog::DialogFake() = [&defaults](PresetDialogInfo* info) {
            std::memcpy(&defaults, info->params, sizeof defaults);
            return -5;
        };
        // The dialog's -5 is not passed on: the command answers -1, as it does for a plain cancel.
        EXPECT_EQ(ChannelConverterProc(doc), -1);
        const PresetDialogInfo& info = calllog::LastDialogRecord();
        EXPECT_EQ(info.dialogId, 109u);
        EXPECT_STREQ(info.title, "Channel Converter");
        EXPECT_STREQ(info.format, "%d%d%d%d%d%d%d%d");
        EXPECT_EQ(info.helpContext, 2127u);
        // Eight 4-byte fields, one for each %d in the format string; a field added to the block
        // has to change both.
        EXPECT_EQ(info.paramsSize, 32u);
        // A nonzero fileFlags adds the high bit to the dialog's flags, and the 8 is there either
        // way.
        EXPECT_EQ(info.flags, fileFlags ? 0x08000008u : 0x8u);
        EXPECT_EQ(info.dialogProc, ChannelConverterDlgProc);
        EXPECT_EQ(std::memcmp(&defaults, &g_channelPresets[0].values, sizeof defaults), 0)
            << "every run starts from row 0";
    }
}

TEST(ChannelConverterCommand, ValidationClampsEveryField) {
    // The first four fields are limited to 0 and 1, the last four to -200 through 200. Values one
    // step outside, such as -201 and 201, move to the nearest limit, while 200 and -200 themselves
    // must stay.
    ChannelParams p{-1, 2, 9, -5, -201, 201, 200, -200};
    EXPECT_EQ(ValidateChannelParams(nullptr, &p), 1);
    const ChannelParams expected{0, 1, 1, 0, -200, 200, 200, -200};
    // A bytewise comparison works because the block is eight integers with no padding between
    // them.
    EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0);
    // Validation must leave each built-in row as it is, otherwise a preset would run with weights
    // other than those in its table.
    for (const ChannelPresetRow& row : g_channelPresets) {
        ChannelParams copy = row.values;
        ValidateChannelParams(nullptr, &copy);
        EXPECT_EQ(std::memcmp(&copy, &row.values, sizeof copy), 0) << "presets are in range";
    }
}

} // namespace
