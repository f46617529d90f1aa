// Volume: the block, presets and validation; template 100 as built into the resources; the real
// dialog driven with its messages; and the command against the real kernel, with the preset
// dialog answered by the test.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "dialog_template.h"
#include "host_call_log.h"
#include "plugin.h"
#include "test_doc.h"
#include "volume/volume.h"
#include "volume/volume_ids.h"
#include "zelusr32_ext.h"

namespace {

using Lines = std::vector<std::string>;

TEST(VolumeParams, ValidationClampsIntoTheFaderRange) {
    const struct {
        int32_t in, out;
    } cases[] = {{-7000, -6000}, {-6000, -6000}, {-6001, -6000},   {0, 0},         {1999, 1999},
                 {2000, 2000},   {2500, 2000},   {INT_MIN, -6000}, {INT_MAX, 2000}};
    for (const auto& c : cases) {
        VolumeParams block{c.in};
        EXPECT_EQ(ValidateVolumeParams(nullptr, &block), 1);
        EXPECT_EQ(block.gain, c.out) << "gain " << c.in;
    }
}

TEST(VolumeParams, PresetTableAsPublished) {
    const struct {
        const char* name;
        int32_t gain;
    } rows[] = {
        {nullptr, 0}, {"6 dB Cut (50 %)", -600}, {"Mute", -6000}, {"6 dB Boost (200 %)", 600}};
    ASSERT_EQ(std::size(g_volumePresets), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        if (rows[i].name == nullptr) {
            EXPECT_EQ(g_volumePresets[i].name, nullptr);
        } else {
            EXPECT_STREQ(g_volumePresets[i].name, rows[i].name);
        }
        EXPECT_EQ(g_volumePresets[i].values.gain, rows[i].gain);
        VolumeParams block = g_volumePresets[i].values;
        ValidateVolumeParams(nullptr, &block);
        EXPECT_EQ(block.gain, rows[i].gain) << "a built-in preset is already valid";
    }
}

// ---- Template 100 ----

TEST(VolumeTemplate, ControlsAsTabled) {
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC res = FindResourceExA(self, MAKEINTRESOURCEA(5) /* RT_DIALOG */, MAKEINTRESOURCEA(100),
                                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(res, nullptr) << "dialog 100 in language 1033";
    const DialogTemplateData t = ParseDialogTemplate(LockResource(LoadResource(self, res)));
    EXPECT_EQ(t.style, 0x80C800C4u);
    EXPECT_EQ(t.w, 176);
    EXPECT_EQ(t.h, 133);
    EXPECT_EQ(t.caption, "Volume");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.font, "MS Sans Serif");
    EXPECT_TRUE(TemplateMatches(
        t, {
               {201, "STATIC", "&Gain\n(-Inf. to 20 dB)", 62, 111, 51, 16, 0x50020001},
               {202, "ZMFADER", "", 83, 23, 10, 87, 0x50011083},
               {200, "STATIC", "", 62, 6, 51, 16, 0x50020001},
           }));
}

// ---- The dialog, created for real from the test program's resources ----

class VolumeDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        g_hInstance = GetModuleHandleA(nullptr);
        std::memset(&info_, 0, sizeof info_);
        info_.params = &live_;
        info_.paramsSize = sizeof live_;
        window_ = CreateDialogParamA(g_hInstance, MAKEINTRESOURCEA(IDD_VOLUME), nullptr,
                                     VolumeDlgProc, 0);
        ASSERT_NE(window_, nullptr)
            << "dialog 100 could not be created (GetLastError " << GetLastError() << ")";
        SetWindowLongA(window_, DWL_USER, reinterpret_cast<LONG>(&info_));
    }
    void TearDown() override {
        if (window_) DestroyWindow(window_);
    }

    LONG Send(UINT message, WPARAM wParam, VolumeParams* block) {
        SetWindowLongA(window_, DWL_MSGRESULT, 12345);
        const INT_PTR handled =
            VolumeDlgProc(window_, message, wParam, reinterpret_cast<LPARAM>(block));
        EXPECT_TRUE(handled) << "message 0x" << std::hex << message;
        return GetWindowLongA(window_, DWL_MSGRESULT);
    }
    HWND Fader() const { return GetDlgItem(window_, IDC_VOLUME_FADER); }
    LRESULT FaderPos() const { return SendMessageA(Fader(), FCM_GETPOS, 0, 0); }
    std::string Label() const {
        char text[64] = {};
        GetDlgItemTextA(window_, IDC_VOLUME_VALUE, text, sizeof text);
        return text;
    }

    HWND window_ = nullptr;
    PresetDialogInfo info_;
    VolumeParams live_{0};
};

TEST_F(VolumeDialog, FaderSpansMinusInfToPlusTwentyDecibels) {
    EXPECT_EQ(SendMessageA(Fader(), FCM_GETMIN, 0, 0), -6000);
    EXPECT_EQ(SendMessageA(Fader(), FCM_GETMAX, 0, 0), 2000);
}

// The clamped gain must reach three places: the caller's block, the fader and the label. A block
// holding 2500 comes back as 2000, with the fader at 2000 and the text for +20 dB.
TEST_F(VolumeDialog, SetParamsClampsAndShowsTheGain) {
    struct Case {
        int32_t gain, shown;
        const char* label;
    };
    const Case cases[] = {
        {2500, 2000, "+20.00 dB\n1000.00 %"},
        {-7000, -6000, "-Inf. dB\n0 %"},
        {-600, -600, "-6.00 dB\n50.12 %"},
        {0, 0, "0.00 dB\n100.00 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        VolumeParams block{c.gain};
        EXPECT_EQ(Send(PDM_SETPARAMS, 0, &block), 1);
        EXPECT_EQ(block.gain, c.shown);
        EXPECT_EQ(FaderPos(), c.shown);
        EXPECT_EQ(Label(), c.label);
    }
}

TEST_F(VolumeDialog, GetParamsReadsTheFaderOrLoadsAPreset) {
    SendMessageA(Fader(), FCM_SETPOS, 1, 1234);
    VolumeParams block{0};
    EXPECT_EQ(Send(PDM_GETPARAMS, 0xFFFF, &block), 1);
    EXPECT_EQ(block.gain, 1234);

    const struct {
        WPARAM index;
        LONG result;
        int32_t gain;
        const char* name;
    } cases[] = {
        {0, 1, 0, "before"},   {1, 1, -600, "6 dB Cut (50 %)"},
        {2, 1, -6000, "Mute"}, {3, 1, 600, "6 dB Boost (200 %)"},
        {4, 0, 77, "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        std::strcpy(info_.presetName, "before");
        VolumeParams loaded{77};
        EXPECT_EQ(Send(PDM_GETPARAMS, c.index, &loaded), c.result);
        EXPECT_EQ(loaded.gain, c.gain);
        EXPECT_STREQ(info_.presetName, c.name);
        EXPECT_EQ(FaderPos(), 1234) << "loading a preset leaves the fader";
    }
}

// The clamp goes into the block alone: 9999 becomes 2000 while the fader stays at 5.
TEST_F(VolumeDialog, ValidateClampsWithoutShowing) {
    SendMessageA(Fader(), FCM_SETPOS, 1, 5);
    VolumeParams block{9999};
    EXPECT_EQ(Send(PDM_VALIDATE, 0, &block), 1);
    EXPECT_EQ(block.gain, 2000);
    EXPECT_EQ(FaderPos(), 5);
}

TEST_F(VolumeDialog, ScrollingMovesTheLiveBlockAndTheLabel) {
    VolumeParams shown{-600};
    Send(PDM_SETPARAMS, 0, &shown);
    // PDM_SETPARAMS was given a separate block, so the live one is set by hand to agree with the
    // fader before the scroll.
    live_.gain = -600;
    // The procedure returns FALSE for a scroll although it acts on it, so the return value says
    // nothing about whether the gain moved. SB_TOP goes to the maximum and SB_BOTTOM to the
    // minimum.
    EXPECT_FALSE(VolumeDlgProc(window_, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0),
                               reinterpret_cast<LPARAM>(Fader())));
    EXPECT_EQ(live_.gain, 2000);
    EXPECT_EQ(FaderPos(), 2000);
    EXPECT_EQ(Label(), "+20.00 dB\n1000.00 %");

    EXPECT_FALSE(VolumeDlgProc(window_, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0),
                               reinterpret_cast<LPARAM>(Fader())));
    EXPECT_EQ(live_.gain, -6000);
    EXPECT_EQ(Label(), "-Inf. dB\n0 %");
}

TEST_F(VolumeDialog, OtherMessagesAreNotAnswered) {
    VolumeParams block{100};
    for (UINT message : {UINT{WM_COMMAND}, UINT{0x603}, UINT{0x605}, UINT{0x606}, UINT{0x607}}) {
        EXPECT_FALSE(VolumeDlgProc(window_, message, 0, reinterpret_cast<LPARAM>(&block)))
            << "message 0x" << std::hex << message;
    }
    // The show and read helpers answer 0 for control ids they do not serve. The gain of 100 must
    // survive both these calls and the messages above.
    EXPECT_EQ(ShowVolumeParam(window_, &block, IDC_VOLUME_VALUE), 0);
    EXPECT_EQ(ReadVolumeParam(window_, &block, IDC_VOLUME_CAPTION), 0);
    EXPECT_EQ(ReadVolumeParam(window_, &block, 0), 0);
    EXPECT_EQ(block.gain, 100);
}

class VolumePreview : public VolumeDialog {
  protected:
    void SetUp() override {
        // The base SetUp must run first: it zeroes the whole record and would wipe out
        // `previewFile`.
        VolumeDialog::SetUp();
        info_.previewFile = preview_.get();
        preview_.Select(10, 29, 2);
    }
    // Each channel rises by 97 a frame and crosses zero, so samples of both signs occur. On the
    // right channel, frame 10, the first selected, holds -30 and frame 11 holds 67.
    TestDoc preview_{2, Ramp(40, 2, -2000, 97), 16};
};

// A gain of 0 dB would multiply by 1000/1000, so the procedure answers success without asking for
// it.
TEST_F(VolumePreview, ZeroDecibelsAnswersOneWithoutProcessing) {
    const std::vector<int16_t> before = preview_.Samples();
    HostCallLog log;
    VolumeParams block{0};
    EXPECT_EQ(Send(PDM_PREVIEW, 0, &block), 1);
    EXPECT_TRUE(log.Matching("SampleModify").empty());
    EXPECT_TRUE(SamplesEqual(before, preview_.Samples()));
}

TEST_F(VolumePreview, ScalesThePreviewSelectionLikeTheCommand) {
    const std::vector<int16_t> before = preview_.Samples();
    for (WPARAM wParam : {WPARAM{0}, WPARAM{1}}) {
        TestDoc copy(2, before, 16);
        copy.Select(10, 29, 1);
        info_.previewFile = copy.get();
        HostCallLog log;
        VolumeParams block{-600};
        EXPECT_EQ(Send(PDM_PREVIEW, wParam, &block), 1);
        EXPECT_EQ(log.Calls(),
                  (Lines{
                      wParam ? "ProgressPrepare(window, 0x11)" : "ProgressPrepare(window, 0x12)",
                      "ProgressInitEx(\"Volume\", 20)",
                      "SampleModify(3, 10, 20, 1, 501, 1000, ProgressCallback)",
                      "ProgressEnd",
                      "ProgressUnprepare",
                  }));
        const std::vector<int16_t> after = copy.Samples();
        for (int f = 0; f < 40; ++f) {
            const int16_t right = before[2 * f + 1];
            const int expected =
                f >= 10 && f <= 29 ? (right * 501 + (right < 0 ? -500 : 500)) / 1000 : right;
            EXPECT_EQ(after[2 * f + 1], expected) << "frame " << f;
            EXPECT_EQ(after[2 * f], before[2 * f]) << "left of frame " << f;
        }
    }
}

TEST_F(VolumePreview, ClampsTheBlockAndAnswersZeroOnFailure) {
    VolumeParams block{2600};
    {
        // The inner scope ends this fault plan before the next one is set. Both an error and a
        // cancel must answer 0.
        ScopedFaults faults("modify-fail=-3");
        EXPECT_EQ(Send(PDM_PREVIEW, 0, &block), 0);
    }
    // The gain was clamped in the caller's block even though the scaling then failed.
    EXPECT_EQ(block.gain, 2000);
    {
        ScopedFaults faults("cancel-at=1");
        EXPECT_EQ(Send(PDM_PREVIEW, 0, &block), 0);
    }
}

// ---- The command ----

class VolumeCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        g_hInstance = GetModuleHandleA(nullptr);
        // An inclusive range of 100 stereo frames, which are samples 200 to 399 in the interleaved
        // vectors.
        doc_.Select(100, 199, 2);
        doc_->updateFlags = kUntouched;
        before_ = doc_.Samples();
    }
    // The user confirms `gain` (or cancels with a negative answer); records what the dialog saw.
    void Answer(int32_t gain, int answer = 0) {
        // The function captures `this`, so it may be called only while the fixture is alive.
        calllog::DialogFake() = [this, gain, answer](PresetDialogInfo* info) {
            // The gain is recorded before it is overwritten, so `opened_` holds what the command
            // offered and not what the test answered.
            opened_.push_back(static_cast<VolumeParams*>(info->params)->gain);
            static_cast<VolumeParams*>(info->params)->gain = gain;
            return answer;
        };
    }

    static constexpr uint32_t kUntouched = 0x5A5A;
    // The amplitude leaves room for a boost: 12000 at +6 dB becomes 23940, which still fits in 16
    // bits.
    TestDoc doc_{2, Sine(300, 2, 37.0, 12000), 64};
    std::vector<int16_t> before_;
    std::vector<int32_t> opened_;
};

TEST_F(VolumeCommand, RunsTheDialogWithItsRecordFromTheDefaults) {
    HostCallLog log;
    // Setting bit 0 of the file flags must add 0x8000000 to the dialog's flags and leave the 0x8
    // in place.
    for (uint32_t fileFlags : {0u, 1u}) {
        doc_->fileFlags = fileFlags;
        Answer(0, -1);
        EXPECT_EQ(VolumeProc(doc_), -1);
        const PresetDialogInfo& rec = calllog::LastDialogRecord();
        // This is the size of the whole record in a 32-bit program, so adding or resizing a field
        // makes the check fail.
        EXPECT_EQ(rec.cbSize, 396u);
        EXPECT_EQ(rec.flags, fileFlags ? 0x8000008u : 0x8u);
        EXPECT_EQ(rec.hInstance, g_hInstance);
        EXPECT_EQ(rec.dialogId, 100u);
        EXPECT_EQ(rec.dialogProc, VolumeDlgProc);
        EXPECT_EQ(rec.soundFile, doc_.get());
        EXPECT_EQ(rec.paramsSize, 4u);
        EXPECT_STREQ(rec.format, "%d");
        EXPECT_STREQ(rec.moduleKey, "zelafx");
        EXPECT_STREQ(rec.title, "Volume");
        EXPECT_EQ(rec.helpContext, 2121u);
    }
    // The first -600 is confirmed, not cancelled, so a command that kept its last gain would open
    // the next dialog at -600. All four openings must have shown 0.
    Answer(-600);
    EXPECT_EQ(VolumeProc(doc_), 0);
    Answer(-600);
    EXPECT_EQ(VolumeProc(doc_), 0);
    EXPECT_EQ(opened_, (std::vector<int32_t>{0, 0, 0, 0})) << "every run starts at 0 dB";
}

TEST_F(VolumeCommand, CancelAndZeroDecibelsChangeNothing) {
    // Any negative answer is returned as -1, -5 included. The fake still writes -600 into the
    // block, so the command has to decide by the answer and not by the gain.
    for (int answer : {-1, -5}) {
        HostCallLog log;
        Answer(-600, answer);
        EXPECT_EQ(VolumeProc(doc_), -1);
        EXPECT_EQ(log.Calls(), (Lines{"PresetDialogBox(100)"}));
    }
    HostCallLog log;
    Answer(0);
    EXPECT_EQ(VolumeProc(doc_), 0);
    EXPECT_EQ(log.Calls(), (Lines{"PresetDialogBox(100)"})) << "no undo, no progress at 0 dB";
    // The update flags keep their marker, so a confirmed 0 dB does not even report a change.
    EXPECT_EQ(doc_->updateFlags, kUntouched);
    EXPECT_EQ(ZkUndoDepth(doc_), 0);
    EXPECT_TRUE(SamplesEqual(before_, doc_.Samples()));
}

TEST_F(VolumeCommand, ScalesTheSelectionWithUndo) {
    HostCallLog log;
    Answer(600);
    EXPECT_EQ(VolumeProc(doc_), 0);
    EXPECT_EQ(doc_->updateFlags, 3u);
    EXPECT_EQ(log.Calls(), (Lines{
                               "PresetDialogBox(100)",
                               "ProgressPrepare(0, 0x0)",
                               "CheckUndoOK(200)",
                               "AddUndoOperation(1, 0, none)",
                               "AddUndoOperation(6 bits 16, 0, none)",
                               "ProgressInitEx(\"Creating Undo\", 0)",
                               "AddUndoOperation(2 200 200, 200, ProgressCallback)",
                               "ProgressEnd",
                               "ZmSetUndoText(\"Volume\")",
                               "ProgressInitEx(\"Volume\", 100)",
                               "SampleModify(3, 100, 100, 2, 1995, 1000, ProgressCallback)",
                               "ProgressEnd",
                               "ProgressUnprepare",
                           }));
    const std::vector<int16_t> after = doc_.Samples();
    for (size_t i = 0; i < after.size(); ++i) {
        const bool selected = i >= 200 && i < 400;
        const int64_t scaled = (int64_t{before_[i]} * 1995 + (before_[i] < 0 ? -500 : 500)) / 1000;
        EXPECT_EQ(after[i], selected ? ClampSample(scaled) : before_[i]) << "sample " << i;
    }
    EXPECT_EQ(UndoText(doc_), "Volume");
    ASSERT_EQ(ZkUndo(doc_), 0);
    EXPECT_TRUE(SamplesEqual(before_, doc_.Samples()));
}

TEST_F(VolumeCommand, OutOfRangeAndMinusInfGoThroughScaling) {
    // 2500 is clamped to 2000, a factor of ten, hence 10000/1000. -9000 is clamped to -6000, which
    // gives a ratio of 0. Silence still goes through SampleModify with undo; only 0 dB skips it.
    const struct {
        int32_t gain;
        int ratio;
    } cases[] = {{2500, 10000}, {-6000, 0}, {-9000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        // Each case gets its own document, since a ratio of 0 wipes out the samples the next case
        // would need.
        TestDoc doc(1, {1000, 2000, -3000}, 64);
        doc.Select(0, 2, 2);
        HostCallLog log;
        Answer(c.gain);
        EXPECT_EQ(VolumeProc(doc), 0);
        EXPECT_EQ(log.Matching("SampleModify"),
                  (Lines{"SampleModify(3, 0, 3, 2, " + std::to_string(c.ratio) +
                         ", 1000, ProgressCallback)"}));
        EXPECT_EQ(log.Matching("ZmSetUndoText"), (Lines{"ZmSetUndoText(\"Volume\")"}));
        EXPECT_EQ(doc->updateFlags, 3u);
    }
}

TEST_F(VolumeCommand, FailureRows) {
    struct Case {
        const char* faults;
        int result;
        bool changes; // updateFlags set to 3
    };
    const Case cases[] = {
        {"undo-check=2", -21, false},
        {"undo-add=-3,undo-error=2", -21, false},
        {"modify-fail=-7", -7, true},
        {"undo-check=1,cancel-at=1", -20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        doc_->updateFlags = kUntouched;
        ScopedFaults faults(c.faults);
        HostCallLog log;
        Answer(-600);
        EXPECT_EQ(VolumeProc(doc_), c.result);
        EXPECT_EQ(doc_->updateFlags, c.changes ? 3u : kUntouched);
        const Lines calls = log.Calls();
        EXPECT_EQ(calls.back(), "ProgressUnprepare");
        if (!c.changes) {
            EXPECT_TRUE(log.Matching("SampleModify").empty());
            EXPECT_TRUE(SamplesEqual(before_, doc_.Samples()));
        }
    }
}

} // namespace

// ---- Through the host's preset dialog frame, played as a user would ----

class VolumeThroughFrame : public ::testing::Test {
  protected:
    void SetUp() override {
        g_hInstance = GetModuleHandleA(nullptr);
        doc_.Select(0, 3, 2);
    }
    // Clears the script so that it cannot answer a dialog opened by a later test.
    void TearDown() override { ZuSetDialogScript(nullptr); }

    // Runs the command with a script: what it returned and what SampleModify was asked.
    int Run(ZuDialogScript script, Lines* modify) {
        script.presetIndex = -1; // presets are chosen by name here
        ZuSetDialogScript(&script);
        HostCallLog log;
        const int r = VolumeProc(doc_);
        *modify = log.Matching("SampleModify");
        return r;
    }

    TestDoc doc_{1, {1000, -1000, 20000, -4}, 64};
};

TEST_F(VolumeThroughFrame, PresetsControlsAndParamsReachTheCommand) {
    const ZuControlSetting fader[] = {{IDC_VOLUME_FADER, "-600"}};
    struct Case {
        const char* what;
        ZuDialogScript script;
        int ratio; // 0: no scaling at all (0 dB)
    };
    Case cases[] = {
        {"preset by name", {}, 1995},
        {"fader dragged", {}, 501},
        {"params clamped", {}, 10000},
        {"defaults", {}, 0},
    };
    cases[0].script.presetName = "6 dB Boost (200 %)";
    cases[1].script.controlCount = 1;
    cases[1].script.controls = fader;
    cases[2].script.params = "2500";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines modify;
        EXPECT_EQ(Run(c.script, &modify), 0);
        char error[256] = {};
        EXPECT_EQ(ZuLastDialogOutcome(error, sizeof error), 1) << error;
        if (c.ratio == 0) {
            EXPECT_TRUE(modify.empty());
        } else {
            EXPECT_EQ(modify, (Lines{"SampleModify(3, 0, 4, 2, " + std::to_string(c.ratio) +
                                     ", 1000, ProgressCallback)"}));
        }
    }
}

TEST_F(VolumeThroughFrame, CancelChangesNothing) {
    ZuDialogScript script{};
    // Mute would change all the samples, so a cancel that still ran the command could not go
    // unnoticed.
    script.presetName = "Mute";
    script.cancel = 1;
    Lines modify;
    doc_->updateFlags = 0x77;
    EXPECT_EQ(Run(script, &modify), -1);
    EXPECT_TRUE(modify.empty());
    EXPECT_EQ(doc_->updateFlags, 0x77u);
    EXPECT_TRUE(SamplesEqual({1000, -1000, 20000, -4}, doc_.Samples()));
}

TEST_F(VolumeThroughFrame, PreviewScalesTheCopyOnly) {
    struct Case {
        const char* preset;
        std::vector<int16_t> copy;
    };
    const Case cases[] = {
        {nullptr, {1000, -1000, 20000, -4}}, // 0 dB: answered, copy untouched
        {"6 dB Cut (50 %)", {501, -501, 10020, -2}},
        {"Mute", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset ? c.preset : "0 dB");
        TestDoc copy(1, {1000, -1000, 20000, -4}, 64);
        copy.Select(0, 3, 2);
        ZuDialogScript script{};
        script.presetName = c.preset;
        script.previewFile = copy.get();
        script.cancel = 1;
        Lines modify;
        EXPECT_EQ(Run(script, &modify), -1);
        ZuPreviewOutcome outcome{};
        ZuLastPreview(&outcome);
        EXPECT_EQ(outcome.sent, 1);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_TRUE(SamplesEqual(c.copy, copy.Samples()));
        EXPECT_TRUE(SamplesEqual({1000, -1000, 20000, -4}, doc_.Samples()));
    }
}
