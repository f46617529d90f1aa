// PresetDialogBox driven both ways with the tests' own dialog: scripted (presets, params,
// controls, preview, describe, stored presets, what cannot be played) and the real modal frame
// worked through its buttons from a timer, as a user would.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "channels/channels.h"
#include "crossfade/crossfade.h"
#include "frame_user.h"
#include "test_dialog.h"
#include "test_doc.h"
#include "zelusr32_ext.h"

namespace {

// GetTempPathA gives a directory that ends in a backslash, so the name can follow directly. The
// process id at the end keeps two test processes running side by side from sharing a preset file:
// in process 4242, "zu_presets_" becomes zu_presets_4242 in the temp directory, and the caller
// adds the extension.
std::string TempPath(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name + std::to_string(GetCurrentProcessId());
}

// Fixture shared by the tests below. Run ties its members together: it points info at block and
// hands both to the dialog, so a test sets block before a run and reads block and info after it.
// The script, preset file, playback switch and g_testLog live outside the fixture, which is why
// SetUp and TearDown have to put them in a known state.
class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The log is a global that the dialog procedure writes to, so what an earlier test left
        // there would be counted in this one. Tests that run several dialogs in a loop and look at
        // the log clear it again themselves.
        g_testLog = TestDialogLog{};
        presetFile = TempPath("zu_presets_") + ".ini";
        // A process that had the same id and ended early may have left its file behind. Tests that
        // expect no stored presets, such as the describe test, depend on it being gone.
        DeleteFileA(presetFile.c_str());
        ZuSetPresetFile(presetFile.c_str());
        // Keeps previews silent, so the tests need no audio device. The test of the host's player
        // switches playback on for itself and off again afterwards.
        ZuSetPreviewPlayback(0);
        block = kTestPresets[0];
    }
    void TearDown() override {
        // These settings outlast the fixture, so they are taken back before the file that one of
        // them names is deleted.
        ZuSetDialogScript(nullptr);
        ZuSetPresetFile(nullptr);
        DeleteFileA(presetFile.c_str());
    }
    // Rebuilds info for each call, so nothing a previous dialog wrote into the record carries
    // over. The result is 0 for a confirmed dialog and -1 for one that was cancelled or could not
    // be played. A null script stands for a plain confirmation of the values already in the block.
    int Run(const ZuDialogScript* script, uint32_t flags = 0, SoundFile* sf = nullptr) {
        ZuSetDialogScript(script);
        info = MakeTestInfo(&block, flags, sf);
        return PresetDialogBox(owner, &info);
    }
    static ZuDialogScript Script() {
        ZuDialogScript s{};
        // Zero is a valid index, that of the first built-in preset, so a merely zeroed script
        // would ask for a preset. -1 asks for none.
        s.presetIndex = -1;
        return s;
    }
    // Fetches the text only and drops the outcome code that the same call returns. Tests that want
    // the code pass a null buffer of size 0: it is 1 after a confirmed dialog, 2 after a cancelled
    // or failed one, and 0 when no dialog has run since the script was set.
    std::string Error() {
        char text[256];
        ZuLastDialogOutcome(text, sizeof text);
        return text;
    }

    std::string presetFile;
    TestBlock block{};
    PresetDialogInfo info{};
    HWND owner = nullptr;
};

TEST_F(FrameTest, DefaultScriptConfirmsTheDefaults) {
    EXPECT_EQ(Run(nullptr), 0);
    EXPECT_EQ(block, kTestPresets[0]);
    EXPECT_EQ(ZuLastDialogOutcome(nullptr, 0), 1);
    EXPECT_TRUE(g_testLog.infoBeforeFirstMessage);
    // The block is shown before it is read back, and validated after reading.
    ASSERT_GE(g_testLog.pdm.size(), 3u);
    // Checked from the two ends, so other messages may come in between. The size check above also
    // keeps size - 2 from landing on the first message: with three entries it is index 1.
    EXPECT_EQ(g_testLog.pdm.front(), UINT(PDM_SETPARAMS));
    EXPECT_EQ(g_testLog.pdm[g_testLog.pdm.size() - 2], UINT(PDM_GETPARAMS));
    EXPECT_EQ(g_testLog.pdm.back(), UINT(PDM_VALIDATE));
}

// One script, what it gives.
struct ScriptCase {
    // Becomes the last part of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char* name;
    const char* presetName;
    int presetIndex;
    const char* params;
    // Pairs of control id and value as text, played in order. The order matters: edit 100 is
    // disabled until check box 120 is set, so {120, "1"}, {100, "42"} works while {100, "42"}
    // alone is refused.
    std::vector<ZuControlSetting> controls;
    int32_t cancel;
    int expectedResult;
    // For a case that is expected to fail this stays {} and is not compared.
    TestBlock expected; // the block after a confirmed dialog
    const char* error;  // part of the outcome's error text; "" none
};

class ScriptTest : public FrameTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptTest, PlaysTheScript) {
    const ScriptCase& c = GetParam();
    ZuDialogScript s = Script();
    s.presetName = c.presetName;
    s.presetIndex = c.presetIndex;
    s.params = c.params;
    s.controlCount = int32_t(c.controls.size());
    // The script holds a plain pointer into the case's vector. The parameter lives for the whole
    // test, so the pointer is good throughout Run; with no controls the count of 0 goes with it.
    s.controls = c.controls.data();
    s.cancel = c.cancel;
    const int r = Run(&s);
    EXPECT_EQ(r, c.expectedResult);
    const std::string error = Error();
    // A message is matched by a part of it, so its wording may change around that part. A case
    // without one demands an empty text, so a complaint beside a confirmed dialog fails the test
    // too.
    if (c.error[0])
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    else
        EXPECT_EQ(error, "");
    // Cancelled and failed scripts share the code 2 and differ in the text: the "cancel" case ends
    // with 2 and an empty error.
    EXPECT_EQ(ZuLastDialogOutcome(nullptr, 0), r == 0 ? 1 : 2);
    if (r == 0) {
        EXPECT_EQ(block, c.expected);
    }
}

const TestBlock kDefaults = kTestPresets[0];

// The four numbers of a block belong, in order, to slider 202, edit 100 with spinner 110, check
// box 120, and the radio buttons 300 and 301. The starting block is 0 50 0 300, so three spinner
// presses give 50 + 3 = 53, and typing 70 and then pressing down once gives 69. A level of -900
// given as params is clamped to the slider's -800, whereas a drag to 20, beyond its end at 0, is
// an error.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptTest,
    ::testing::Values(
        ScriptCase{"preset_index", nullptr, 1, nullptr, {}, 0, 0, kTestPresets[1], ""},
        ScriptCase{"preset_name_any_case", "loud", -1, nullptr, {}, 0, 0, kTestPresets[2], ""},
        ScriptCase{
            "preset_index_beyond", nullptr, 3, nullptr, {}, 0, -1, {}, "no built-in preset 3"},
        ScriptCase{"preset_name_unknown", "Nope", -1, nullptr, {}, 0, -1, {}, "no preset is named"},
        ScriptCase{"params", nullptr, -1, "-100 20 1 301", {}, 0, 0, {-100, 20, 1, 301}, ""},
        ScriptCase{
            "params_clamped", nullptr, -1, "-900 20 1 301", {}, 0, 0, {-800, 20, 1, 301}, ""},
        ScriptCase{"params_too_few", nullptr, -1, "1 2", {}, 0, -1, {}, "expected 4 values, got 2"},
        ScriptCase{"params_too_many", nullptr, -1, "1 2 0 300 5", {}, 0, -1, {}, "got more"},
        ScriptCase{"params_not_numbers", nullptr, -1, "a b c d", {}, 0, -1, {}, "not a number"},
        ScriptCase{
            "params_unsigned_negative", nullptr, -1, "0 2 -1 300", {}, 0, -1, {}, "out of range"},
        ScriptCase{"params_refused", nullptr, -1, "0 77 0 300", {}, 0, -1, {}, "rejected"},
        ScriptCase{"preset_then_params", nullptr, 1, "-5 5 0 300", {}, 0, 0, {-5, 5, 0, 300}, ""},
        ScriptCase{
            "fader_dragged", nullptr, -1, nullptr, {{202, "-300"}}, 0, 0, {-300, 50, 0, 300}, ""},
        // A position outside the slider's range is refused, not clamped without a word.
        ScriptCase{"fader_dragged_past_the_end",
                   nullptr,
                   -1,
                   nullptr,
                   {{202, "20"}},
                   0,
                   -1,
                   {},
                   "slider 202 takes a position from -800 to 0"},
        ScriptCase{"check_then_type",
                   nullptr,
                   -1,
                   nullptr,
                   {{120, "1"}, {100, "42"}},
                   0,
                   0,
                   {0, 42, 1, 300},
                   ""},
        ScriptCase{"type_into_disabled_edit",
                   nullptr,
                   -1,
                   nullptr,
                   {{100, "42"}},
                   0,
                   -1,
                   {},
                   "control 100 is disabled"},
        ScriptCase{"spinner_presses",
                   nullptr,
                   -1,
                   nullptr,
                   {{120, "1"}, {110, "+3"}},
                   0,
                   0,
                   {0, 53, 1, 300},
                   ""},
        ScriptCase{"spinner_takes_over_typed_text",
                   nullptr,
                   -1,
                   nullptr,
                   {{120, "1"}, {100, "70"}, {110, "-1"}},
                   0,
                   0,
                   {0, 69, 1, 300},
                   ""},
        ScriptCase{"radio_chosen", nullptr, -1, nullptr, {{301, "1"}}, 0, 0, {0, 50, 0, 301}, ""},
        ScriptCase{
            "radio_unchosen", nullptr, -1, nullptr, {{300, "0"}}, 0, -1, {}, "radio button 300"},
        ScriptCase{"preset_then_control",
                   nullptr,
                   1,
                   nullptr,
                   {{202, "-10"}},
                   0,
                   0,
                   {-10, 10, 1, 301},
                   ""},
        ScriptCase{
            "no_such_control", nullptr, -1, nullptr, {{999, "1"}}, 0, -1, {}, "no control 999"},
        ScriptCase{
            "static_is_not_set", nullptr, -1, nullptr, {{200, "x"}}, 0, -1, {}, "not something"},
        ScriptCase{
            "combo_item_unknown", nullptr, -1, nullptr, {{250, "Twice"}}, 0, -1, {}, "no item"},
        ScriptCase{"cancel", nullptr, 1, nullptr, {}, 1, -1, {}, ""}),
    [](const ::testing::TestParamInfo<ScriptCase>& i) { return std::string(i.param.name); });

// A batch's script (reuse) makes the dialog once for each kind of document: a later file of the
// same kind gets the confirmed block without a window; another kind of file, another script, or
// a script with something of the file's own (a preview) makes the dialog again.
TEST_F(FrameTest, BatchScriptMakesTheDialogOncePerKindOfFile) {
    // Documents of the same kind agree in channels, sample size and rate; length does not count.
    // first has 200 samples, which is 100 stereo frames, and longer has 600, yet longer is
    // expected to reuse the dialog that was made for first.
    TestDoc first(TestDoc::Setup{2, 16, 0, 44100}, std::vector<int16_t>(200));
    TestDoc longer(TestDoc::Setup{2, 16, 0, 44100}, std::vector<int16_t>(600));
    TestDoc faster(TestDoc::Setup{2, 16, 0, 48000}, std::vector<int16_t>(200));
    TestDoc mono(TestDoc::Setup{1, 16, 0, 44100}, std::vector<int16_t>(200));
    TestDoc eightBit(TestDoc::Setup{2, 8, 0, 44100}, std::vector<int16_t>(200));
    TestDoc preview(TestDoc::Setup{2, 16, 0, 44100}, std::vector<int16_t>(200));
    const TestBlock chosen{-40, 12, 1, 301};
    struct Case {
        const char* what;
        SoundFile* sf;
        const char* params;
        SoundFile* previewFile;
        bool made; // a dialog was made (it saw PDM messages)
    } cases[] = {
        {"the first file", first, "-40 12 1 301", nullptr, true},
        {"a longer file of the same kind", longer, "-40 12 1 301", nullptr, false},
        {"the first file again", first, "-40 12 1 301", nullptr, false},
        {"another rate", faster, "-40 12 1 301", nullptr, true},
        {"mono", mono, "-40 12 1 301", nullptr, true},
        {"8-bit", eightBit, "-40 12 1 301", nullptr, true},
        {"another script", longer, "-41 12 1 301", nullptr, true},
        {"a preview", longer, "-40 12 1 301", preview, true},
        {"the other rate again", faster, "-40 12 1 301", nullptr, false},
    };
    for (const Case& c : cases) {
        // With the log emptied here, an empty message list after the run means that no dialog
        // procedure was called, which is how a reused block is told from a new dialog.
        g_testLog = TestDialogLog{};
        ZuDialogScript s = Script();
        s.params = c.params;
        s.previewFile = c.previewFile;
        s.reuse = 1;
        // Back to the defaults, so that the expected values can only have come from this run and
        // not from the block the previous case left.
        block = kTestPresets[0];
        ASSERT_EQ(Run(&s, kDialogPreview, c.sf), 0) << c.what << ": " << Error();
        EXPECT_EQ(!g_testLog.pdm.empty(), c.made) << c.what;
        EXPECT_EQ(ZuLastDialogOutcome(nullptr, 0), 1) << c.what;
        TestBlock confirmed{};
        // The confirmed block has to be on record for a reused result as well as for a dialog that
        // was really made. The return value is the number of bytes in the block.
        ASSERT_EQ(ZuLastConfirmedBlock(&confirmed, sizeof confirmed), int32_t(sizeof confirmed));
        // The third character tells the two scripts apart: "-41 12 1 301" has '1' there and "-40
        // 12 1 301" has '0'.
        const TestBlock expected = c.params[2] == '1' ? TestBlock{-41, 12, 1, 301} : chosen;
        EXPECT_EQ(block, expected) << c.what;
        EXPECT_EQ(confirmed, expected) << c.what;
    }
}

TEST_F(FrameTest, NewScriptClearsTheLastOutcome) {
    ZuDialogScript s = Script();
    // There are three built-in presets, 0 to 2, so 9 fails and leaves an outcome of 2 with a text
    // to be cleared.
    s.presetIndex = 9;
    EXPECT_EQ(Run(&s), -1);
    EXPECT_EQ(ZuLastDialogOutcome(nullptr, 0), 2);
    // Setting the same script again is enough to clear the record. Without that, a command that
    // opens no dialog would seem to have had the failure of the one before it.
    ZuSetDialogScript(&s); // a command that then opens no dialog
    EXPECT_EQ(ZuLastDialogOutcome(nullptr, 0), 0);
    EXPECT_EQ(Error(), "");
}

TEST_F(FrameTest, ComboItemsAreChosenByTextOrIndex) {
    // "Looped" is the item at index 1, so both spellings must lead to the same choice. The log is
    // cleared in each pass, otherwise the second could pass on the first one's choice.
    for (const char* value : {"Looped", "1"}) {
        g_testLog = TestDialogLog{};
        const std::vector<ZuControlSetting> controls{{250, value}};
        ZuDialogScript s = Script();
        s.controlCount = 1;
        s.controls = controls.data();
        EXPECT_EQ(Run(&s), 0) << Error();
        EXPECT_EQ(g_testLog.comboChoice, 1) << value;
    }
}

TEST_F(FrameTest, CancelledOrFailedDialogLeavesTheBlock) {
    const TestBlock before{-1, 2, 0, 300};
    // The first params can be played, so that dialog ends by the cancel flag; "x" is not a number,
    // so the second ends by an error. The caller sees the same for both: a negative result and an
    // outcome of 2.
    for (const char* params : {"-5 5 0 300", "x"}) {
        block = before;
        ZuDialogScript s = Script();
        s.params = params;
        s.cancel = 1;
        ZuSetDialogScript(&s);
        info = MakeTestInfo(&block, 0);
        // A cancelled dialog may have shown other values, but a command ignores its block then;
        // the record itself must say cancelled.
        EXPECT_LT(PresetDialogBox(nullptr, &info), 0);
        EXPECT_EQ(ZuLastDialogOutcome(nullptr, 0), 2);
    }
}

TEST_F(FrameTest, BadRecordsAndMissingTemplatesFail) {
    ZuDialogScript s = Script();
    ZuSetDialogScript(&s);
    info = MakeTestInfo(&block, 0);
    // A record whose size is not the one the frame expects is turned away with -1.
    info.cbSize = 392;
    EXPECT_EQ(PresetDialogBox(nullptr, &info), -1);
    // Built afresh, so that the dialog id is the one thing wrong in this second record. The error
    // must name the id, which tells the caller which template could not be found.
    info = MakeTestInfo(&block, 0);
    info.dialogId = 12345;
    EXPECT_EQ(PresetDialogBox(nullptr, &info), -1);
    EXPECT_NE(Error().find("12345"), std::string::npos) << Error();
    EXPECT_EQ(ZuLastDialogOutcome(nullptr, 0), 2);
}

TEST_F(FrameTest, PresetNameOfTheLoadedPreset) {
    ZuDialogScript s = Script();
    s.presetName = "Quiet";
    EXPECT_EQ(Run(&s), 0);
    // The frame writes the name of the loaded preset back into the caller's record. It can be read
    // here because info is a member of the fixture and outlives Run.
    EXPECT_STREQ(info.presetName, "Quiet");
}

// The dialog leaves the file positioned after what it wrote, so the text has to be read from the
// start. The rewind is also the positioning call that C requires between writing to a stream and
// reading from it. The caller keeps the file and closes it.
std::string ReadAll(FILE* f) {
    std::string text;
    rewind(f);
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    return text;
}

TEST_F(FrameTest, DescribeListsControlsAndPresetsThenCancels) {
    FILE* out = tmpfile();
    ASSERT_NE(out, nullptr);
    ZuDialogScript s = Script();
    s.describe = 1;
    s.out = out;
    // Describing ends like a cancelled dialog, with -1, so a caller does not go on to process
    // anything. It is not an error, which is why the text is expected to be empty at the end.
    EXPECT_EQ(Run(&s), -1);
    const std::string text = ReadAll(out);
    fclose(out);
    for (const char* part :
         {"dialog 900 \"Test Effect\"", "format \"%d%ld%u%d\"",
          "202  ZmFader      \"\" -800 to 0, at 0",
          "110  ZmSpinner    \"\" 1 to 100, at 50 (disabled)", "120  Button       \"&Enabled\"",
          "100  Edit", "(disabled)", "(defaults)", "0 50 0 300", "\"Quiet\"", "-400 10 1 301",
          "\"Loud\"", "-50 90 0 300"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    // SetUp removed the preset file, so the list has no section for stored presets.
    EXPECT_EQ(text.find("stored presets"), std::string::npos);
    EXPECT_EQ(Error(), "");
}

TEST_F(FrameTest, StoredPresetsRoundTrip) {
    ZuDialogScript s = Script();
    s.params = "-123 45 1 301";
    // The blanks around the name are dropped when it is stored: the file is read below with the
    // key "My Setting". Looking it up ignores case, as the second run shows by asking for "my
    // setting".
    s.savePresetAs = "  My Setting ";
    EXPECT_EQ(Run(&s), 0);
    EXPECT_EQ(Error(), "");

    block = kTestPresets[0];
    // A fresh script drops savePresetAs and params, so the second run can get its values only from
    // the file.
    s = Script();
    s.presetName = "my setting";
    EXPECT_EQ(Run(&s), 0) << Error();
    EXPECT_EQ(block, (TestBlock{-123, 45, 1, 301}));

    // Each field is written by its own conversion, separated, though the format has none.
    char stored[64];
    GetPrivateProfileStringA("zelafx Test Effect", "My Setting", "", stored, sizeof stored,
                             presetFile.c_str());
    EXPECT_STREQ(stored, "-123 45 1 301");

    FILE* out = tmpfile();
    s = Script();
    s.describe = 1;
    s.out = out;
    // The result is not checked, because a describing run ends with -1 even when it succeeds.
    Run(&s);
    const std::string text = ReadAll(out);
    fclose(out);
    EXPECT_NE(text.find("\"My Setting\""), std::string::npos) << text;
}

// What the preset or the params gave, beside what the dialog's controls gave back for it right
// after showing it: kept only when the script gave either, and before the dialog's own
// validation clamps the values.
TEST_F(FrameTest, KeepsWhatThePresetOrParamsGaveAndWhatTheControlsGaveBack) {
    // Written straight into the file, because the level 300 lies beyond the slider's upper end of
    // 0 and could not come out of the dialog's own controls. Loading it has to give 300 as given
    // and 0 as shown.
    ASSERT_TRUE(WritePrivateProfileStringA("zelafx Test Effect", "Too Loud", "300 45 1 301",
                                           presetFile.c_str()));
    const struct {
        const char* name;
        const char* presetName;
        int presetIndex;
        const char* params;
        // Whether a pair of blocks is recorded at all. When a preset is followed by params, given
        // holds the params, the last thing put into the controls: preset 2 and then "-10 20 0 300"
        // records -10 20 0 300.
        bool kept;
        TestBlock given, shown;
    } cases[] = {
        {"nothing given", nullptr, -1, nullptr, false, {}, {}},
        {"params as given",
         nullptr,
         -1,
         "-123 45 1 301",
         true,
         {-123, 45, 1, 301},
         {-123, 45, 1, 301}},
        {"params clamped",
         nullptr,
         -1,
         "-900 45 1 301",
         true,
         {-900, 45, 1, 301},
         {-800, 45, 1, 301}},
        {"built-in preset", nullptr, 1, nullptr, true, kTestPresets[1], kTestPresets[1]},
        {"stored preset clamped",
         "Too Loud",
         -1,
         nullptr,
         true,
         {300, 45, 1, 301},
         {0, 45, 1, 301}},
        {"params after a preset",
         nullptr,
         2,
         "-10 20 0 300",
         true,
         {-10, 20, 0, 300},
         {-10, 20, 0, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        block = kTestPresets[0];
        ZuDialogScript s = Script();
        s.presetName = c.presetName;
        s.presetIndex = c.presetIndex;
        s.params = c.params;
        ASSERT_EQ(Run(&s), 0) << Error();
        TestBlock given{}, shown{};
        // Both buffers have the size of one block, and that size is returned. It is 0 when the
        // script named neither a preset nor params, and the two blocks are not looked at in that
        // case.
        EXPECT_EQ(ZuLastGivenBlock(&given, &shown, sizeof given),
                  c.kept ? int32_t(sizeof given) : 0);
        if (!c.kept) continue;
        EXPECT_EQ(given, c.given);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(block, c.shown) << "the command receives what the controls gave back";
    }
}

TEST_F(FrameTest, UnfitPresetNamesAreNotStored) {
    // An equals sign would end the key early in the ini file, and a name in brackets would read as
    // a section line. The last name has 57 characters, one more than the longest that may be
    // stored.
    for (const char* name :
         {"a=b", "", "[x]", "123456789012345678901234567890123456789012345678901234567"}) {
        ZuDialogScript s = Script();
        s.savePresetAs = name;
        EXPECT_EQ(Run(&s), 0); // the dialog itself was confirmed
        // The dialog is confirmed although storing failed, so this text is the one sign of the
        // failure that the caller gets.
        EXPECT_NE(Error().find("not stored"), std::string::npos) << name;
    }
    char keys[64] = "";
    // With a null key, Windows returns the names of the section's keys, so an empty string means
    // that none of the names was written.
    GetPrivateProfileStringA("zelafx Test Effect", nullptr, "", keys, sizeof keys,
                             presetFile.c_str());
    EXPECT_STREQ(keys, "");
}

// Preview: only dialogs with flag 0x8 get PDM_PREVIEW; the dialog may choose the source and the
// play range, which end up as the preview document's selection.
struct PreviewCase {
    uint32_t flags;
    bool answerSource, answerPlay;
    int sent;
    // Both ends are inclusive, in frames: 40 to 59 is twenty frames.
    int32_t sourceFirst, sourceLast; // the selection PDM_PREVIEW processed
    // The play range is a first frame and a count, unlike the source range above. The kind is
    // compared with play[3]; it is -1 where the dialog answered with a range and 0 otherwise.
    int32_t playFirst, playCount, playKind;
};

class PreviewTest : public FrameTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewTest, PreviewOfTheScript) {
    const PreviewCase& c = GetParam();
    // 200 samples in two channels are 100 frames, so the whole document is frames 0 to 99.
    TestDoc doc(2, std::vector<int16_t>(200, 1000));
    TestDoc preview(2, std::vector<int16_t>(200, 1000));
    // This selection is the source, and the play range too, as long as the dialog does not answer
    // with its own.
    preview.Select(40, 59);
    g_testLog.answerPreviewSource = c.answerSource;
    g_testLog.answerPlayRange = c.answerPlay;
    ZuDialogScript s = Script();
    // The processed frames come out with the level as their sample value, so -300 against a
    // background of 1000 shows which frames the preview touched.
    s.params = "-300 50 0 300";
    s.previewFile = preview;
    EXPECT_EQ(Run(&s, c.flags, doc), 0) << Error();
    ZuPreviewOutcome out{};
    ZuLastPreview(&out);
    EXPECT_EQ(out.sent, c.sent);
    EXPECT_EQ(g_testLog.previews, c.sent);
    EXPECT_TRUE(SamplesEqual(std::vector<int16_t>(200, 1000), doc.Samples()));
    // Without the preview flag the message is not sent, and the preview document must come out
    // unchanged although the script supplied one.
    if (!c.sent) {
        EXPECT_TRUE(SamplesEqual(std::vector<int16_t>(200, 1000), preview.Samples()));
        return;
    }
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.sourceAnswered, c.answerSource ? 1 : 0);
    EXPECT_EQ(out.source[0], c.sourceFirst);
    EXPECT_EQ(out.source[1], c.sourceLast);
    // Looks at frames on both sides of the source range as well, so processing that runs one frame
    // too far is caught. For the source 40 to 59, frames 39 and 60 must still hold 1000.
    for (int32_t f = 0; f < 100; ++f) {
        const int16_t want = f >= c.sourceFirst && f <= c.sourceLast ? -300 : 1000;
        ASSERT_EQ(preview.At(f, 0), want) << "frame " << f;
    }
    EXPECT_EQ(out.playAnswered, c.answerPlay ? 1 : 0);
    EXPECT_EQ(out.play[0], c.playFirst);
    EXPECT_EQ(out.play[1], c.playCount);
    EXPECT_EQ(out.play[3], c.playKind);
    // The play range is turned into a selection with an inclusive end: first 10 and count 20
    // select frames 10 to 29.
    EXPECT_EQ(preview->selStart, c.playFirst);
    EXPECT_EQ(preview->selEnd, c.playFirst + c.playCount - 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewTest,
                         ::testing::Values(PreviewCase{0, false, false, 0, 0, 0, 0, 0, 0},
                                           PreviewCase{0x8, false, false, 1, 40, 59, 40, 20, 0},
                                           PreviewCase{0x9, true, false, 1, 0, 99, 0, 100, 0},
                                           PreviewCase{0x9, true, true, 1, 0, 99, 10, 20, -1}));

// ---- The real modal frame, worked from a timer inside its message loop ----

void ChoosePreset(HWND frame, const char* name) {
    HWND combo = GetDlgItem(frame, kFramePresetList);
    // A start of -1 searches from the top of the list. The match is on the whole text, ignoring
    // case, and -1 comes back when there is none.
    const LRESULT i = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name));
    ASSERT_GE(i, 0) << name;
    SendMessageA(combo, CB_SETCURSEL, i, 0);
    // CB_SETCURSEL changes the selection without notifying the parent, so the notification a
    // user's click would cause is sent by hand. Without it the frame would show the name but not
    // load the preset.
    SendMessageA(frame, WM_COMMAND, MAKEWPARAM(kFramePresetList, CBN_SELCHANGE), LPARAM(combo));
}

class ModalFrameTest : public FrameTest {
  protected:
    // Runs a real dialog while user plays the person in front of it. The call does not return
    // until the frame closes, so user has to end by pressing a button that closes it. That also
    // makes it sound for user to capture the test's locals by reference.
    int RunModal(std::function<void(HWND)> user, uint32_t flags = 0, SoundFile* sf = nullptr,
                 ZuDialogScript s = Script()) {
        s.interactive = 1;
        // Has to be arranged before Run, which stays inside the modal message loop until the
        // dialog is over.
        WhenFrameShows(std::move(user));
        return Run(&s, flags, sf);
    }
};

TEST_F(ModalFrameTest, ChosenPresetIsConfirmedWithOk) {
    std::string caption;
    HWND child = nullptr;
    std::string shownPreset;
    // Everything about the windows is copied out while the frame is open. After RunModal returns
    // the handles are dead, and the last check of this test is that the child went with the frame.
    const int r = RunModal([&](HWND frame) {
        char text[64];
        GetWindowTextA(frame, text, sizeof text);
        caption = text;
        GetDlgItemTextA(frame, kFramePresetList, text, sizeof text);
        shownPreset = text;
        child = GetDlgItem(frame, kFrameChild);
        ChoosePreset(frame, "Quiet");
        // The preset must already be in the child's controls before OK is pressed, not merely be
        // picked up on closing.
        EXPECT_EQ(SendDlgItemMessageA(child, 202, FCM_GETPOS, 0, 0), -400);
        PressButton(frame, IDOK);
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(caption, "Test Effect");
    EXPECT_EQ(shownPreset, "(Default)");
    EXPECT_TRUE(g_testLog.infoBeforeFirstMessage);
    EXPECT_EQ(block, kTestPresets[1]);
    EXPECT_EQ(ZuLastDialogOutcome(nullptr, 0), 1);
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(ModalFrameTest, CancelAnswersNegative) {
    EXPECT_EQ(RunModal([](HWND frame) { PressButton(frame, IDCANCEL); }), -1);
    EXPECT_EQ(ZuLastDialogOutcome(nullptr, 0), 2);
}

TEST_F(ModalFrameTest, OkWithRefusedValuesKeepsTheDialogOpen) {
    bool stillOpen = false;
    const int r = RunModal([&](HWND frame) {
        HWND child = GetDlgItem(frame, kFrameChild);
        CheckDlgButton(child, 120, BST_CHECKED);
        // CheckDlgButton sets the mark without telling the dialog that the box was clicked. This
        // message does so, and the dialog then enables edit 100, as it would for a user.
        SendMessageA(child, WM_COMMAND, MAKEWPARAM(120, BN_CLICKED),
                     LPARAM(GetDlgItem(child, 120)));
        // 77 is the amount the test dialog rejects on validation. The first OK therefore must not
        // close the frame, while 76, one less, goes through with the second.
        SetDlgItemTextA(child, 100, "77");
        PressButton(frame, IDOK);
        stillOpen = IsWindow(frame) && IsWindowVisible(frame);
        SetDlgItemTextA(child, 100, "76");
        PressButton(frame, IDOK);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(block.amount, 76);
}

TEST_F(ModalFrameTest, SavedPresetIsListedAndLoads) {
    std::vector<std::string> listed;
    RunModal([&](HWND frame) {
        HWND child = GetDlgItem(frame, kFrameChild);
        // Moves the slider away from the default 0, so the values that get stored are those in the
        // controls at the time of saving and not the block the dialog started with.
        SendDlgItemMessageA(child, 202, FCM_SETPOS, 1, -222);
        SetDlgItemTextA(frame, kFramePresetList, "Mine");
        PressButton(frame, kFrameSave);
        HWND combo = GetDlgItem(frame, kFramePresetList);
        for (LRESULT i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
            char text[64];
            SendMessageA(combo, CB_GETLBTEXT, i, LPARAM(text));
            listed.push_back(text);
        }
        // Built-in names are refused.
        for (const char* builtin : {"Loud", "(default)"}) {
            SetDlgItemTextA(frame, kFramePresetList, builtin);
            PressButton(frame, kFrameSave);
        }
        // Leaving with Cancel shows that saving takes effect at once: the stored preset is
        // expected in the file although the dialog was not confirmed.
        PressButton(frame, IDCANCEL);
    });
    EXPECT_EQ(listed, (std::vector<std::string>{"(Default)", "Quiet", "Loud", "Mine"}));
    char stored[64];
    GetPrivateProfileStringA("zelafx Test Effect", "Mine", "", stored, sizeof stored,
                             presetFile.c_str());
    EXPECT_STREQ(stored, "-222 50 0 300");
    char keys[64] = "";
    GetPrivateProfileStringA("zelafx Test Effect", nullptr, "", keys, sizeof keys,
                             presetFile.c_str());
    EXPECT_STREQ(keys, "Mine"); // and nothing else

    // The stored preset loads in the next dialog.
    const int r = RunModal([&](HWND frame) {
        ChoosePreset(frame, "Mine");
        PressButton(frame, IDOK);
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(block.level, -222);
}

TEST_F(ModalFrameTest, PreviewProcessesACopyAndLeavesTheDocument) {
    TestDoc doc(1, std::vector<int16_t>(100, 500));
    doc.Select(10, 19);
    bool hasPreview = false;
    RunModal(
        [&](HWND frame) {
            // The buttons are gone once the frame closes, so their presence is noted here and
            // checked later.
            hasPreview = GetDlgItem(frame, kFramePreview) != nullptr;
            ChoosePreset(frame, "Loud");
            PressButton(frame, kFramePreview);
            PressButton(frame, IDOK);
        },
        0x8, doc);
    EXPECT_TRUE(hasPreview);
    EXPECT_EQ(g_testLog.previews, 1);
    ZuPreviewOutcome out{};
    ZuLastPreview(&out);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.source[0], 10);
    EXPECT_EQ(out.source[1], 19);
    // Confirming hands over the chosen values and nothing more. Applying them to the document is
    // left to the caller, so its samples must be untouched even after OK.
    EXPECT_TRUE(SamplesEqual(std::vector<int16_t>(100, 500), doc.Samples()));
    // The record outlives the dialog, so it must not go on pointing at the copy that the preview
    // worked on.
    EXPECT_EQ(info.previewFile, nullptr);
}

// A host player that records what the frame asks of it, and checks that the copy it was
// handed stays readable until it is stopped.
struct RecordingPlayer {
    // What Play returns to the frame: 1 when the sound has started, -1 when there is no audio
    // device.
    int answer = 1;
    SoundFile* copy = nullptr;
    int32_t first = -1, count = -1, channelSelect = -1, looped = -1;
    int plays = 0, stops = 0;
    int16_t firstSample = 0;
    bool copyReadableAtStop = false;

    static int WINAPI Play(void* context, SoundFile* copy, int32_t first, int32_t count,
                           int32_t channelSelect, int32_t looped) {
        // The assignment replaces the whole record: it carries over the prepared answer and the
        // stop count, raises the play count by one, and puts the remaining fields back to their
        // defaults.
        auto* p = static_cast<RecordingPlayer*>(context);
        *p = RecordingPlayer{p->answer,     copy,   first,        count,
                             channelSelect, looped, p->plays + 1, p->stops};
        ZkReadFrames(copy, first, 1, &p->firstSample);
        return p->answer;
    }
    static void WINAPI Stop(void* context) {
        auto* p = static_cast<RecordingPlayer*>(context);
        ++p->stops;
        int16_t frame[2];
        // One frame read means that the copy was still open at this moment. Had the frame closed
        // it before stopping the player, a real player could have read from a document that is
        // gone.
        p->copyReadableAtStop = p->copy && ZkReadFrames(p->copy, p->first, 1, frame) == 1;
    }
};

TEST_F(ModalFrameTest, PreviewPlaysThroughTheHostsPlayer) {
    // Without an answer from the dialog the selection 10 to 19 is played once, that is 10 frames
    // from frame 10. With one, 20 frames from frame 10 are looped. The last case has the player
    // refuse, which changes the status text and leaves nothing to stop.
    const struct {
        bool answerPlay;
        int answer;
        int32_t first, count, looped;
        const char* status;
    } cases[] = {
        {false, 1, 10, 10, 0, "Playing the preview."},
        {true, 1, 10, 20, 1, "Playing the preview."},
        {true, -1, 10, 20, 1, "Preview processed; there is no audio device."},
    };
    for (const auto& c : cases) {
        TestDoc doc(2, std::vector<int16_t>(200, 500));
        doc.Select(10, 19);
        g_testLog = TestDialogLog{};
        g_testLog.answerPlayRange = c.answerPlay;
        RecordingPlayer player;
        player.answer = c.answer;
        const ZuPreviewPlayer hooks{&player, RecordingPlayer::Play, RecordingPlayer::Stop};
        // hooks and player are locals of this pass, so the player is taken away again below,
        // before they go out of scope.
        ZuSetPreviewPlayer(&hooks);
        ZuSetPreviewPlayback(1);
        std::string status;
        int stopsWhileOpen = -1;
        RunModal(
            [&](HWND frame) {
                ChoosePreset(frame, "Loud");
                PressButton(frame, kFramePreview);
                char text[128];
                GetDlgItemTextA(frame, kFrameStatus, text, sizeof text);
                status = text;
                // Sampled while the frame is still open, to tell a stop that comes too early from
                // the one expected on closing. The initial -1 would show that this code did not
                // run.
                stopsWhileOpen = player.stops;
                PressButton(frame, IDOK);
            },
            0x8, doc);
        ZuSetPreviewPlayback(0);
        ZuSetPreviewPlayer(nullptr);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(player.plays, 1);
        EXPECT_EQ(player.first, c.first);
        EXPECT_EQ(player.count, c.count);
        EXPECT_EQ(player.channelSelect, 2);
        EXPECT_EQ(player.looped, c.looped);
        EXPECT_EQ(player.firstSample, kTestPresets[2].level); // the processed copy
        EXPECT_EQ(stopsWhileOpen, 0);
        // A copy that plays is stopped (and only then closed) when the frame goes.
        EXPECT_EQ(player.stops, c.answer == 1 ? 1 : 0);
        if (c.answer == 1) {
            EXPECT_TRUE(player.copyReadableAtStop);
        }
        EXPECT_TRUE(SamplesEqual(std::vector<int16_t>(200, 500), doc.Samples()));
    }
}

TEST_F(ModalFrameTest, StartsFromTheCommandLineChoices) {
    const std::vector<ZuControlSetting> controls{{202, "-7"}};
    ZuDialogScript s = Script();
    s.presetName = "Loud";
    // The control is set after the preset, on top of it: "Loud" gives -50 90 0 300, the slider
    // then goes to -7, and -7 90 0 300 is confirmed.
    s.controlCount = 1;
    s.controls = controls.data();
    // Starts as "?" so that an empty status line is known to have been read and not just left over
    // from the initialisation.
    std::string status = "?", preset;
    EXPECT_EQ(RunModal(
                  [&](HWND frame) {
                      char text[128];
                      GetDlgItemTextA(frame, kFrameStatus, text, sizeof text);
                      status = text;
                      GetDlgItemTextA(frame, kFramePresetList, text, sizeof text);
                      preset = text;
                      PressButton(frame, IDOK);
                  },
                  0, nullptr, s),
              0);
    EXPECT_EQ(status, "");
    EXPECT_EQ(preset, "Loud");
    EXPECT_EQ(block, (TestBlock{-7, 90, 0, 300}));

    // Choices that cannot be played are said in the status line; the user goes on from there.
    s = Script();
    // In a scripted run these params end the dialog with -1. Here the frame opens all the same
    // with the values of the block, and OK confirms those.
    s.params = "x";
    block = kTestPresets[0];
    EXPECT_EQ(RunModal(
                  [&](HWND frame) {
                      char text[128];
                      GetDlgItemTextA(frame, kFrameStatus, text, sizeof text);
                      status = text;
                      PressButton(frame, IDOK);
                  },
                  0, nullptr, s),
              0);
    EXPECT_NE(status.find("not a number"), std::string::npos) << status;
    EXPECT_EQ(block, kTestPresets[0]);
}

TEST_F(ModalFrameTest, NoPreviewButtonWithoutThePreviewFlag) {
    // Starts as true, the wrong answer, so the test cannot pass if the frame did not show.
    bool hasPreview = true;
    RunModal([&](HWND frame) {
        hasPreview = GetDlgItem(frame, kFramePreview) != nullptr;
        PressButton(frame, IDOK);
    });
    EXPECT_FALSE(hasPreview);
}

// ---- How the frame shows on a screen ----

RECT WorkArea() {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Right and bottom are exclusive in a RECT, so a window that touches the edge of the area still
// counts as inside.
bool Inside(const RECT& r, const RECT& area) {
    return r.left >= area.left && r.top >= area.top && r.right <= area.right &&
           r.bottom <= area.bottom;
}

std::string Str(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// An owner window where a case puts it, shown or not.
struct PlacementCase {
    const char* name;
    bool hasOwner;
    bool shown;
    int x, y; // the owner's top left; from the work area's right or bottom edge when negative
              // and `fromEnd`
    bool fromEnd;
    // False for a hidden owner: the user cannot see it, so the frame must not follow it to where
    // it is.
    bool centredOnOwner; // else centred on the work area, as far as it fits
};

class FramePlacement : public ModalFrameTest, public ::testing::WithParamInterface<PlacementCase> {
  protected:
    // The owner is destroyed here and not in the test body, so it goes even when an assertion has
    // left the test early. The base class then does its own cleaning up.
    void TearDown() override {
        if (owner) DestroyWindow(owner);
        owner = nullptr;
        ModalFrameTest::TearDown();
    }
};

TEST_P(FramePlacement, FrameIsWhollyInsideTheWorkArea) {
    const PlacementCase& c = GetParam();
    const RECT work = WorkArea();
    const int ow = 400, oh = 300;
    RECT ownerRect{};
    if (c.hasOwner) {
        const int x = c.fromEnd ? work.right + c.x : c.x, y = c.fromEnd ? work.bottom + c.y : c.y;
        // A popup without a border, so its outer size is exactly the 400 by 300 asked for. The
        // system's STATIC class spares the test from registering one of its own.
        owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | (c.shown ? WS_VISIBLE : 0), x, y,
                                ow, oh, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        GetWindowRect(owner, &ownerRect);
    }
    RECT frame{};
    EXPECT_EQ(RunModal([&](HWND f) {
                  GetWindowRect(f, &frame);
                  PressButton(f, IDCANCEL);
              }),
              -1);
    EXPECT_TRUE(Inside(frame, work)) << c.name << ": frame " << Str(frame) << ", work area "
                                     << Str(work) << ", owner " << Str(ownerRect);
    const RECT& around = c.centredOnOwner ? ownerRect : work;
    const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    // Centring means equal margins on both sides: an owner from 300 to 700 and a frame 360 wide
    // give (300 + 700 - 360) / 2 = 320.
    int cx = (around.left + around.right - fw) / 2, cy = (around.top + around.bottom - fh) / 2;
    // Then moved into the work area. An owner from -350 to 50 with the same frame gives -330,
    // which becomes 0 if the area begins there. Taking the larger value last means that a frame
    // too big for the area keeps its top left corner visible.
    cx = std::max<int>(work.left, std::min<int>(cx, work.right - fw));
    cy = std::max<int>(work.top, std::min<int>(cy, work.bottom - fh));
    // One pixel either way is allowed, since halving an odd difference may be rounded differently
    // in the frame.
    EXPECT_NEAR(frame.left, cx, 1) << c.name;
    EXPECT_NEAR(frame.top, cy, 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Owners, FramePlacement,
    ::testing::Values(
        PlacementCase{"no owner", false, false, 0, 0, false, false},
        // The command line's owner: a hidden window, here far off the screen.
        PlacementCase{"hidden owner off the screen", true, false, -2000, -1500, false, false},
        PlacementCase{"hidden owner at the top left", true, false, 0, 0, false, false},
        PlacementCase{"owner in the middle", true, true, 300, 200, false, true},
        PlacementCase{"owner at the bottom right edge", true, true, -100, -60, true, true},
        PlacementCase{"owner past the top left edge", true, true, -350, -250, false, true}),
    [](const auto& info) {
        // googletest does not accept spaces in test names, so "no owner" becomes "no_owner". The
        // cast is needed because isalnum is undefined for negative char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Whether the status line shows all of its text: the text wrapped as the control wraps it fits
// the control's client area.
std::string StatusFit(HWND frame) {
    // Answers with an empty string when the text fits and otherwise with a description of what
    // does not, so the test can compare with "" and print the reason on failure.
    HWND status = GetDlgItem(frame, kFrameStatus);
    if (status == nullptr) return "no status line";
    char text[1024] = "";
    GetWindowTextA(status, text, sizeof text);
    RECT client;
    GetClientRect(status, &client);
    // The width is fixed to that of the control and the height left at 0. DrawText then only
    // measures: it extends the bottom for each wrapped line, and the right edge if a piece that
    // cannot be broken is wider than the line.
    RECT need{0, 0, client.right, 0};
    HDC dc = GetDC(status);
    // A device context starts out with the system font, so the control's own font has to be
    // selected or the measurement would be of other letters. The old one is put back before the
    // context is released.
    HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(status, WM_GETFONT, 0, 0)));
    // DT_NOPREFIX measures an ampersand as an ordinary character, not as the mark of an access
    // key.
    DrawTextA(dc, text, -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(status, dc);
    RECT onFrame, frameClient;
    GetWindowRect(status, &onFrame);
    // Turns the rectangle from screen coordinates into those of the frame's client area, treating
    // it as two points, so that it can be compared with the client rectangle.
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&onFrame), 2);
    GetClientRect(frame, &frameClient);
    if (need.bottom > client.bottom || need.right > client.right)
        return "\"" + std::string(text) + "\" needs " + Str(need) + " in " + Str(client);
    if (!Inside(onFrame, frameClient))
        return "status line " + Str(onFrame) + " outside the frame " + Str(frameClient);
    return "";
}

const std::string kLongName(56, 'N'); // the longest name a preset may have
// At 53 characters it is short enough to be stored, and its spaces let the status line wrap it.
// kLongName is the opposite case: one run of wide letters with nowhere to break.
const std::string kLongWords = "Channel Converter mix for a very wide stereo image ok";

// What the user does, and a part of the text the status line then shows.
struct StatusCase {
    const char* name;
    // Runs inside the open frame and must leave it open, because the status line is read and
    // measured afterwards.
    std::function<void(HWND)> act;
    std::string shows;
};

TEST_F(ModalFrameTest, StatusLineShowsEveryTextWhole) {
    TestDoc doc(1, std::vector<int16_t>(100, 500));
    // A stored preset whose values do not fit the block, under the longest name.
    WritePrivateProfileStringA("zelafx Test Effect", kLongName.c_str(), "1 2", presetFile.c_str());
    auto type = [](HWND f, const std::string& text) {
        // Sets only the text of the box, as typing would. No list item is chosen, so no preset is
        // loaded by it.
        SetDlgItemTextA(f, kFramePresetList, text.c_str());
    };
    const std::vector<StatusCase> cases = {
        {"save under a built-in name", [&](HWND f) { type(f, "Loud"), PressButton(f, kFrameSave); },
         "A built-in preset has that name."},
        {"delete a built-in preset",
         [&](HWND f) { type(f, "Quiet"), PressButton(f, kFrameDelete); },
         "Only stored presets can be deleted."},
        {"save under a long name", [&](HWND f) { type(f, kLongWords), PressButton(f, kFrameSave); },
         "Stored \"" + kLongWords + "\"."},
        {"save under an unfit name", [&](HWND f) { type(f, "a=b"), PressButton(f, kFrameSave); },
         "="},
        {"choose a stored preset that does not fit",
         [&](HWND f) { ChoosePreset(f, kLongName.c_str()); }, "does not fit"},
        {"preview", [&](HWND f) { PressButton(f, kFramePreview); }, "Preview processed."},
    };
    for (const StatusCase& c : cases) {
        // The text "not run" differs from the expected empty string, so a case whose frame did not
        // show is reported and does not pass unnoticed.
        std::string fit = "not run", shown;
        RunModal(
            [&](HWND f) {
                c.act(f);
                char text[1024] = "";
                GetDlgItemTextA(f, kFrameStatus, text, sizeof text);
                shown = text;
                fit = StatusFit(f);
                PressButton(f, IDCANCEL);
            },
            0x8, doc);
        EXPECT_NE(shown.find(c.shows), std::string::npos) << c.name << ": " << shown;
        EXPECT_EQ(fit, "") << c.name;
    }

    // What the command line asked for and could not be played is said there too.
    const std::vector<ZuControlSetting> controls{{4242, "1"}};
    ZuDialogScript s = Script();
    // Long on purpose: the message repeats the name, so this makes a status text that has to wrap.
    s.presetName = "(no such preset, named at some length on the command line)";
    s.controlCount = 1;
    s.controls = controls.data();
    std::string fit = "not run", shown;
    RunModal(
        [&](HWND f) {
            char text[1024] = "";
            GetDlgItemTextA(f, kFrameStatus, text, sizeof text);
            shown = text;
            fit = StatusFit(f);
            PressButton(f, IDCANCEL);
        },
        0, nullptr, s);
    EXPECT_NE(shown.find("no such preset"), std::string::npos) << shown;
    EXPECT_EQ(fit, "") << "the script's error";
}

// The longest item of the preset list, in pixels of the list's font.
int LongestItem(HWND combo) {
    // Measured in the font that the list itself uses; the context's default font would give other
    // widths.
    HDC dc = GetDC(combo);
    HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(combo, WM_GETFONT, 0, 0)));
    int longest = 0;
    for (LRESULT i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
        char text[256] = "";
        // CB_GETLBTEXT takes no buffer size, so the buffer has to be larger than the longest name
        // that may be listed.
        SendMessageA(combo, CB_GETLBTEXT, i, LPARAM(text));
        SIZE extent{};
        GetTextExtentPoint32A(dc, text, int(strlen(text)), &extent);
        longest = std::max<int>(longest, extent.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(combo, dc);
    return longest;
}

// The widths the box and the dropped-down list give their names, and the longest name's.
struct ListWidths {
    // The -1 stands for a width that could not be read. It is less than any measured length, so
    // the comparisons in the tests then fail.
    int box = -1, items = -1, longest = 0;
};

ListWidths DroppedList(HWND frame) {
    ListWidths w;
    HWND combo = GetDlgItem(frame, kFramePresetList);
    w.longest = LongestItem(combo);
    COMBOBOXINFO cbi{};
    cbi.cbSize = sizeof cbi;
    // rcItem is the part of the box that shows the text, without the drop-down button, so it is
    // the room a name really has.
    if (GetComboBoxInfo(combo, &cbi)) w.box = cbi.rcItem.right - cbi.rcItem.left;
    // The list is measured while it is open, and its client width leaves out a vertical scroll
    // bar. It is closed again below, before the caller presses a button.
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    if (GetComboBoxInfo(combo, &cbi) && cbi.hwndList) {
        RECT client;
        GetClientRect(cbi.hwndList, &client);
        w.items = client.right;
    }
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    return w;
}

TEST_F(ModalFrameTest, PresetListIsAsWideAsItsLongestName) {
    WritePrivateProfileStringA("zelafx Test Effect", kLongName.c_str(), "-10 20 0 300",
                               presetFile.c_str());
    ListWidths w;
    RunModal([&](HWND f) {
        w = DroppedList(f);
        PressButton(f, IDCANCEL);
    });
    // A longest name of 0 would let the two comparisons below pass without having measured
    // anything.
    EXPECT_GT(w.longest, 0);
    EXPECT_GE(w.items, w.longest) << "a stored preset of " << kLongName.size() << " characters";
    EXPECT_GE(w.box, w.longest) << "the box, for the stored preset";
}

TEST_F(ModalFrameTest, ChannelConverterPresetsCanBeToldApart) {
    TestDoc doc(2, std::vector<int16_t>(200, 100));
    // A copy, because the dialog writes to the block it is given and the preset table is shared
    // with other code.
    ChannelParams params = g_channelPresets[0].values;
    PresetDialogInfo cc{};
    cc.cbSize = sizeof cc;
    cc.flags = 0x8;
    // A null name means the running program, so the template is looked for in the resources of the
    // test executable.
    cc.hInstance = GetModuleHandleA(nullptr);
    cc.dialogId = 109;
    cc.dialogProc = ChannelConverterDlgProc;
    cc.soundFile = doc;
    cc.paramsSize = sizeof params;
    cc.params = &params;
    cc.format = "%d%d%d%d%d%d%d%d";
    cc.moduleKey = "zelafx";
    cc.title = "Channel Converter";
    ListWidths w;
    int count = 0;
    // RunModal would build the record of the test dialog, so the steps it takes are repeated here
    // for a record of the channel converter: arrange the user, set an interactive script, then
    // open the dialog.
    WhenFrameShows([&](HWND f) {
        count = int(SendDlgItemMessageA(f, kFramePresetList, CB_GETCOUNT, 0, 0));
        w = DroppedList(f);
        PressButton(f, IDCANCEL);
    });
    ZuDialogScript s = Script();
    s.interactive = 1;
    ZuSetDialogScript(&s);
    EXPECT_EQ(PresetDialogBox(nullptr, &cc), -1);
    EXPECT_EQ(count, kChannelPresetCount);
    EXPECT_GE(w.items, w.longest) << "the dropped-down list";
    EXPECT_GE(w.box, w.longest) << "the box";
}

// ---- Access keys ----

// The access letter of a caption (after a single '&'), upper case; 0 without one.
char AccessLetter(HWND control) {
    char text[256] = "";
    GetWindowTextA(control, text, sizeof text);
    for (const char* p = text; *p; ++p) {
        if (*p != '&') continue;
        // A doubled ampersand shows as a single one and marks no key, so both are skipped: "Save
        // && &Close" gives C. A lone ampersand at the end of the text gives 0, like a caption
        // without one.
        if (p[1] == '&') {
            ++p;
            continue;
        }
        return static_cast<char>(toupper(static_cast<unsigned char>(p[1])));
    }
    return 0;
}

// Callback for EnumChildWindows; out is the string that collects the letters. Returning TRUE keeps
// the enumeration going, and controls without an access letter add nothing.
BOOL CALLBACK AddLetter(HWND control, LPARAM out) {
    if (char c = AccessLetter(control)) reinterpret_cast<std::string*>(out)->push_back(c);
    return TRUE;
}

// A real command dialog in the frame: its template, procedure and default block.
struct AccessCase {
    const char* name;
    uint32_t dialogId;
    DLGPROC proc;
    const char* format;
    const void* block;
    uint32_t blockSize;
};

class FrameAccessKeys : public ModalFrameTest, public ::testing::WithParamInterface<AccessCase> {};

// The frame's own buttons (Preset, Save, Delete, Preview, Help) each have a letter, and none is
// one the command's template already uses: Alt+V in Channel Converter must stay "Invert right
// channel mix", and Preview must not share it.
TEST_P(FrameAccessKeys, FrameTakesNoLetterOfTheTemplate) {
    const AccessCase& c = GetParam();
    TestDoc doc(2, std::vector<int16_t>(2000, 100));
    // Copied byte by byte, since the block's type differs from case to case. The dialog works on
    // the copy and leaves the preset table as it was.
    std::vector<uint8_t> params(static_cast<const uint8_t*>(c.block),
                                static_cast<const uint8_t*>(c.block) + c.blockSize);
    PresetDialogInfo cc{};
    cc.cbSize = sizeof cc;
    cc.flags = 0x8; // with Preview
    cc.hInstance = GetModuleHandleA(nullptr);
    cc.dialogId = c.dialogId;
    cc.dialogProc = c.proc;
    cc.soundFile = doc;
    cc.paramsSize = c.blockSize;
    cc.params = params.data();
    cc.format = c.format;
    cc.moduleKey = "zelafx";
    cc.title = c.name;
    // Help is one of the five buttons counted below, so the record carries a help context.
    cc.helpContext = 1;
    std::string templateLetters, frameLetters, missing;
    WhenFrameShows([&](HWND f) {
        EnumChildWindows(GetDlgItem(f, kFrameChild), AddLetter,
                         reinterpret_cast<LPARAM>(&templateLetters));
        // Goes through the direct children of the frame only. The controls of the template sit one
        // level down, inside the child dialog, and their letters were collected separately just
        // above.
        for (HWND w = GetWindow(f, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
            const int id = GetDlgCtrlID(w);
            // These controls have no access letter of their own to check: the child dialog, OK and
            // Cancel, the status line, and the preset list, whose key belongs to the label beside
            // it.
            if (id == kFrameChild || id == IDOK || id == IDCANCEL || id == kFrameStatus ||
                id == kFramePresetList)
                continue;
            char text[64] = "";
            GetWindowTextA(w, text, sizeof text);
            if (char l = AccessLetter(w))
                frameLetters.push_back(l);
            else
                missing += std::string(" \"") + text + "\"";
        }
        PressButton(f, IDCANCEL);
    });
    ZuDialogScript s = Script();
    s.interactive = 1;
    ZuSetDialogScript(&s);
    EXPECT_EQ(PresetDialogBox(nullptr, &cc), -1);
    // Without letters from the template the search for clashes below would find nothing and pass
    // for the wrong reason.
    ASSERT_FALSE(templateLetters.empty()) << c.name;
    EXPECT_EQ(frameLetters.size(), 5u) << c.name << ": frame letters " << frameLetters;
    EXPECT_EQ(missing, "") << c.name << ": frame captions without a letter";
    for (char l : frameLetters) {
        EXPECT_EQ(templateLetters.find(l), std::string::npos)
            << c.name << ": the frame takes " << l << ", a letter of the template ("
            << templateLetters << ")";
        // The frame's letters must also differ among themselves, since a letter shared by two
        // controls moves the focus between them and presses neither.
        EXPECT_EQ(std::count(frameLetters.begin(), frameLetters.end(), l), 1)
            << c.name << ": " << l;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Templates, FrameAccessKeys,
    ::testing::Values(AccessCase{"Channel Converter", 109, ChannelConverterDlgProc,
                                 "%d%d%d%d%d%d%d%d", &g_channelPresets[0].values,
                                 sizeof(ChannelParams)},
                      AccessCase{"Crossfade Loop", 106, CrossfadeLoopDlgProc, "%u%d%u%d%u",
                                 &g_crossfadePresets[0].values, sizeof(CrossfadeParams)}),
    [](const auto& info) {
        // As with the placement cases, "Channel Converter" has to become "Channel_Converter" to be
        // a valid test name.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

} // namespace
