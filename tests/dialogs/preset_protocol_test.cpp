// The shared handling of the preset dialog messages, driven through a small dialog of its own:
// a two-field block shown in two edit controls, a three-row preset table (one name longer than
// the plug-in writes) and a validator that clamps, or rejects one marked value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_call_log.h"
#include "plugin.h"
#include "preset_dialog.h"

namespace {

// The fields are signed so that tests can put values below the ranges as well as above them.
// ValidatePair brings both back inside.
struct PairParams {
    int32_t level; // 0 .. 100
    int32_t mode;  // 0 .. 3
};

constexpr int32_t kRejected = -999; // a level the validator refuses (answers 0, no clamping)
constexpr int kLevelEdit = 1001;
constexpr int kModeEdit = 1002;

struct PairRow {
    const char* name;
    PairParams values;
};

// Longer than kPresetNameMax, so loading this row has to cut the name.
const char kLongName[] =
    "A preset name that runs on well beyond the fifty-six characters the plug-in writes";

// Row order matters: the tests pick a row by its index in wParam, and row 0 also supplies the
// defaults. The null name in row 0 covers a preset that loads its values but leaves the record's
// name alone.
const PairRow kPairPresets[] = {
    {nullptr, {10, 1}},
    {"Short", {20, 2}},
    {kLongName, {30, 3}},
};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The refusal has to come before the clamping, which would otherwise turn -999 into a valid 0. A
// refused block is left exactly as it came; an accepted one is corrected in place, so {150, 7}
// becomes {100, 3}.
int ValidatePair(HWND, PairParams* block) {
    if (block->level == kRejected) return 0;
    block->level = Clamp(block->level, 0, 100);
    block->mode = Clamp(block->mode, 0, 3);
    return 1;
}

// Handles one control per call and answers 0 for an id it doesn't know. The final TRUE writes the
// number as signed, so a negative value keeps its minus sign.
int ShowPair(HWND window, PairParams* block, int id) {
    if (id != kLevelEdit && id != kModeEdit) return 0;
    SetDlgItemInt(window, id, id == kLevelEdit ? block->level : block->mode, TRUE);
    return 1;
}

// The counterpart of ShowPair. It stores the number unclamped, leaving the ranges to ValidatePair.
// The signed read matters: "-4" and "-999" must arrive as negatives. With a null success pointer,
// text that isn't a number simply reads as 0.
int ReadPair(HWND window, PairParams* block, int id) {
    if (id != kLevelEdit && id != kModeEdit) return 0;
    const int v = static_cast<int>(GetDlgItemInt(window, id, nullptr, TRUE));
    (id == kLevelEdit ? block->level : block->mode) = v;
    return 1;
}

// What the preview processing saw and answers.
struct PreviewProbe {
    int calls = 0;
    PairParams seen{};
    PresetDialogInfo* info = nullptr;
    int answer = 0;
};
// Kept at namespace scope because PreviewPair is handed over as a plain function pointer and has
// no other way to reach the test. Reset it before counting calls.
PreviewProbe g_probe;

int PreviewPair(HWND, PresetDialogInfo* info, void* block, WPARAM) {
    ++g_probe.calls;
    // Copied by value, so the test can check the block as it was during processing, whatever
    // happens to the caller's block later.
    g_probe.seen = *static_cast<PairParams*>(block);
    g_probe.info = info;
    return g_probe.answer;
}

const int kPairControls[] = {kLevelEdit, kModeEdit};

// The 2 is the number of entries in kPairControls and must change with that array. Without a
// preview the function pointer is null, which makes PDM_PREVIEW an unhandled message.
PresetDialogSpec MakeSpec(bool withPreview, bool modeFromWParam) {
    return PresetDialogSpec{
        MakePresetTable(kPairPresets),
        BlockAdapter<PairParams>::Validate<ValidatePair>,
        BlockAdapter<PairParams>::Control<ShowPair>,
        BlockAdapter<PairParams>::Control<ReadPair>,
        kPairControls,
        2,
        withPreview ? PreviewPair : nullptr,
        modeFromWParam,
    };
}

// Global because a dialog procedure's signature leaves no room for a spec. Tests may replace it
// while the window exists, since PairDlgProc looks it up on every message; SetUp puts the usual
// one back.
PresetDialogSpec g_spec = MakeSpec(true, false);

// WM_INITDIALOG is answered here because it arrives while the window is still being created,
// before SetUp has stored the record in DWL_USER.
INT_PTR CALLBACK PairDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return TRUE;
    return HandlePresetMessage(g_spec, window, message, wParam, lParam);
}

// A hidden dialog with the two edits, its record in DWL_USER.
class PairDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        g_spec = MakeSpec(true, false);
        g_probe = PreviewProbe{};
        // An in-memory dialog template: the header followed directly by three zero words, meaning
        // no menu, the standard dialog class and an empty title. Windows requires the template to
        // be DWORD aligned. The item count stays 0, so the edits are created by hand below.
        struct alignas(4) Template {
            DLGTEMPLATE t;
            WORD menu, cls, title;
        } tpl{};
        tpl.t.style = WS_POPUP;
        tpl.t.cx = 100;
        tpl.t.cy = 40;
        window_ =
            CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &tpl.t, nullptr, PairDlgProc, 0);
        ASSERT_NE(window_, nullptr);
        for (int id : kPairControls) {
            // For a child window the menu argument carries the control id, which is how
            // GetDlgItemInt and SetDlgItemInt find these edits.
            CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 60, 12, window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleA(nullptr), nullptr);
        }
        std::memset(&info_, 0, sizeof info_);
        std::strcpy(info_.presetName, "previous");
        info_.previewFile = reinterpret_cast<SoundFile*>(&previewStandIn_);
        // The record's address is stored in a LONG, which ties this fixture to 32-bit Windows.
        SetWindowLongA(window_, DWL_USER, reinterpret_cast<LONG>(&info_));
        // Known starting texts: later tests look for "55" to prove that a message left the
        // controls alone.
        SetEdits("55", "2");
    }
    void TearDown() override { DestroyWindow(window_); }

    // Sends a message straight to the dialog procedure: whether it was handled, and the result.
    struct Answer {
        BOOL handled;
        LONG result;
    };
    // Calls the procedure directly because SendMessage would give back only the result, not
    // whether the message was handled. The 12345 planted first shows whether a result was written
    // at all.
    Answer Send(UINT message, WPARAM wParam, PairParams* block) {
        SetWindowLongA(window_, DWL_MSGRESULT, 12345);
        const BOOL handled = static_cast<BOOL>(
            PairDlgProc(window_, message, wParam, reinterpret_cast<LPARAM>(block)));
        return {handled, GetWindowLongA(window_, DWL_MSGRESULT)};
    }
    void SetEdits(const char* level, const char* mode) {
        SetDlgItemTextA(window_, kLevelEdit, level);
        SetDlgItemTextA(window_, kModeEdit, mode);
    }
    std::string Edit(int id) {
        char text[32] = {};
        GetDlgItemTextA(window_, id, text, sizeof text);
        return text;
    }

    HWND window_ = nullptr;
    PresetDialogInfo info_;
    // Zeroed storage that only lends its address to previewFile, so no document has to be opened.
    uint8_t previewStandIn_[2048] = {};
};

// The low word is taken as a signed 16-bit index: 0x10001 gives row 1, 0xFFFE gives -2 and 0x8000
// gives -32768. The block starts at {77, 66}, values found in no row, so an untouched block can be
// told from a loaded one.
TEST_F(PairDialog, GetParamsLoadsPresetRowsByLowWordIndex) {
    struct Case {
        WPARAM wParam;
        LONG result;
        PairParams block;
        const char* name;
    };
    // Must outlive the case table, which keeps only a pointer to its text.
    const std::string truncated(kLongName, kPresetNameMax);
    const Case cases[] = {
        {0x0000, 1, {10, 1}, "previous"}, // row 0 has no name: presetName unchanged
        {0x0001, 1, {20, 2}, "Short"},     {0x0002, 1, {30, 3}, truncated.c_str()},
        {0x10001, 1, {20, 2}, "Short"},    // the high word is not part of the index
        {0x0003, 0, {77, 66}, "previous"}, // beyond the table: nothing changes
        {0xFFFE, 0, {77, 66}, "previous"}, // negative, but not -1
        {0x8000, 0, {77, 66}, "previous"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wParam 0x" << std::hex << c.wParam);
        std::strcpy(info_.presetName, "previous");
        PairParams block{77, 66};
        const Answer a = Send(PDM_GETPARAMS, c.wParam, &block);
        EXPECT_TRUE(a.handled);
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(block.level, c.block.level);
        EXPECT_EQ(block.mode, c.block.mode);
        EXPECT_STREQ(info_.presetName, c.name);
        EXPECT_EQ(Edit(kLevelEdit), "55") << "loading a preset must not touch the controls";
    }
}

// Filling the whole name with 'x' leaves no terminator, so every byte written shows. The name ends
// at index kPresetNameMax, and the byte after it must still be 'x'.
TEST_F(PairDialog, LongPresetNameIsBoundedAndTheRestOfTheRecordKept) {
    std::memset(info_.presetName, 'x', sizeof info_.presetName);
    PairParams block{};
    Send(PDM_GETPARAMS, 2, &block);
    EXPECT_EQ(std::strlen(info_.presetName), static_cast<size_t>(kPresetNameMax));
    EXPECT_EQ(info_.presetName[kPresetNameMax + 1], 'x');
}

// Both wParam values have the low word 0xFFFF, which is -1. The edits hold 250 and -4, which are
// read and then clamped to 100 and 0; the initial {1, 1} must not survive.
TEST_F(PairDialog, GetParamsMinusOneReadsEveryControlThenValidates) {
    for (WPARAM wParam : {WPARAM{0xFFFF}, WPARAM{0x2FFFF}}) {
        SetEdits("250", "-4");
        PairParams block{1, 1};
        const Answer a = Send(PDM_GETPARAMS, wParam, &block);
        EXPECT_TRUE(a.handled);
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(block.level, 100);
        EXPECT_EQ(block.mode, 0);
    }
    SetEdits("-999", "1"); // what the validator refuses: its 0 is the answer
    PairParams block{};
    EXPECT_EQ(Send(PDM_GETPARAMS, 0xFFFF, &block).result, 0);
}

TEST_F(PairDialog, SetParamsClampsThenShowsOnlyAValidBlock) {
    PairParams block{150, 7};
    Answer a = Send(PDM_SETPARAMS, 0, &block);
    EXPECT_TRUE(a.handled);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(block.level, 100);
    EXPECT_EQ(block.mode, 3);
    EXPECT_EQ(Edit(kLevelEdit), "100");
    EXPECT_EQ(Edit(kModeEdit), "3");

    // Mode 2 differs from the 3 now on show, so displaying this block by mistake would be noticed.
    PairParams rejected{kRejected, 2};
    a = Send(PDM_SETPARAMS, 0, &rejected);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(Edit(kLevelEdit), "100") << "an invalid block is not shown";
    EXPECT_EQ(Edit(kModeEdit), "3");
}

TEST_F(PairDialog, ValidateClampsWithoutShowing) {
    PairParams block{-5, 9};
    const Answer a = Send(PDM_VALIDATE, 0, &block);
    EXPECT_TRUE(a.handled);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(block.level, 0);
    EXPECT_EQ(block.mode, 3);
    EXPECT_EQ(Edit(kLevelEdit), "55");

    PairParams rejected{kRejected, 0};
    EXPECT_EQ(Send(PDM_VALIDATE, 0, &rejected).result, 0);
}

// Only outcome 0 counts as success; negative and positive outcomes both turn into the answer 0.
// For {150, 1} the processing must already see level 100.
TEST_F(PairDialog, PreviewProcessesTheValidatedBlockAndAnswersByOutcome) {
    struct Case {
        PairParams block;
        int outcome;
        LONG result;
        int calls;
    };
    const Case cases[] = {
        {{150, 1}, 0, 1, 1},  // processed: 1, and the processing saw the clamped block
        {{50, 1}, -20, 0, 1}, // cancelled or failed processing: 0
        {{50, 1}, 5, 0, 1},
        {{kRejected, 1}, 0, 0, 0}, // invalid block: 0 without processing
    };
    for (const Case& c : cases) {
        g_probe = PreviewProbe{};
        g_probe.answer = c.outcome;
        PairParams block = c.block;
        const Answer a = Send(PDM_PREVIEW, 0, &block);
        EXPECT_TRUE(a.handled);
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(g_probe.calls, c.calls);
        if (c.calls) {
            EXPECT_EQ(g_probe.seen.level, Clamp(c.block.level, 0, 100));
            EXPECT_EQ(g_probe.info, &info_);
        }
    }
}

// The mode is 0x11 only when the spec takes it from wParam and wParam is 1; otherwise it is 0x12.
// Comparing the whole log also checks the order and that nothing else was called.
TEST_F(PairDialog, PreviewBracketsTheProcessingWithItsProgressMode) {
    struct Case {
        bool modeFromWParam;
        WPARAM wParam;
        const char* prepare;
    };
    const Case cases[] = {
        {false, 0, "ProgressPrepare(window, 0x12)"},
        {false, 1, "ProgressPrepare(window, 0x12)"},
        {true, 0, "ProgressPrepare(window, 0x12)"},
        {true, 1, "ProgressPrepare(window, 0x11)"},
    };
    for (const Case& c : cases) {
        g_spec = MakeSpec(true, c.modeFromWParam);
        HostCallLog log;
        PairParams block{50, 1};
        Send(PDM_PREVIEW, c.wParam, &block);
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{c.prepare, "ProgressUnprepare"}));
    }
}

TEST_F(PairDialog, MessagesOutsideTheSharedSetAreNotHandled) {
    g_spec = MakeSpec(false, false); // a dialog without a preview
    PairParams block{50, 1};
    for (UINT message : {UINT{PDM_PREVIEW}, UINT{0x603}, UINT{0x606}, UINT{PDM_GETPREVIEWSOURCE},
                         UINT{PDM_GETPLAYRANGE}, UINT{WM_USER}}) {
        const Answer a = Send(message, 0, &block);
        EXPECT_FALSE(a.handled) << "message 0x" << std::hex << message;
        // The planted value is still there, so an unhandled message writes no result.
        EXPECT_EQ(a.result, 12345);
    }
    EXPECT_EQ(block.level, 50);
}

// Here the real dialog manager turns the stored DWL_MSGRESULT into SendMessage's return value. Row
// 1 exists and gives 1; row 9 is past the three rows and gives 0.
TEST_F(PairDialog, ResultsReachTheSenderThroughTheDialogManager) {
    PairParams block{};
    EXPECT_EQ(SendMessageA(window_, PDM_GETPARAMS, 1, reinterpret_cast<LPARAM>(&block)), 1);
    EXPECT_EQ(SendMessageA(window_, PDM_GETPARAMS, 9, reinterpret_cast<LPARAM>(&block)), 0);
}

TEST(PresetTable, DefaultsComeFromRowZero) {
    // Starts outside both ranges, so each field has to be overwritten for the test to pass.
    PairParams block{-1, -1};
    LoadDefaultPreset(MakePresetTable(kPairPresets), &block);
    EXPECT_EQ(block.level, 10);
    EXPECT_EQ(block.mode, 1);
}

TEST(RunPresetDialog, BuildsTheRecordAndPassesTheAnswerOn) {
    g_hInstance = GetModuleHandleA(nullptr);
    // Zeroed, aligned bytes take the place of an open document; only the owner window is filled
    // in.
    alignas(4) uint8_t sfBytes[sizeof(SoundFile)] = {};
    auto* sf = reinterpret_cast<SoundFile*>(sfBytes);
    sf->hwndOwner = reinterpret_cast<HWND>(0x1234);
    PairParams block{1, 2};
    for (int answer : {0, 3, -1, -7}) {
        HostCallLog log;
        // The fake ends the dialog at once with the chosen answer, and RunPresetDialog must return
        // it unchanged, negative values included.
        calllog::DialogFake() = [answer](PresetDialogInfo*) { return answer; };
        const int r = RunPresetDialog(sf, 104, "Pair", PairDlgProc, "%d%d", 2999, &block,
                                      sizeof block, 0x8000008);
        EXPECT_EQ(r, answer);
        const PresetDialogInfo& rec = calllog::LastDialogRecord();
        EXPECT_EQ(rec.cbSize, 396u);
        EXPECT_EQ(rec.flags, 0x8000008u);
        EXPECT_EQ(rec.hInstance, g_hInstance);
        EXPECT_EQ(rec.dialogId, 104u);
        EXPECT_EQ(rec.dialogProc, PairDlgProc);
        EXPECT_EQ(rec.soundFile, sf);
        EXPECT_EQ(rec.paramsSize, sizeof block);
        // The record points at the caller's own block, not at a copy.
        EXPECT_EQ(rec.params, &block);
        EXPECT_EQ(rec.previewFile, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(rec.zero36, rec.zero36 + 16), std::vector<uint8_t>(16, 0));
        EXPECT_STREQ(rec.format, "%d%d");
        EXPECT_STREQ(rec.moduleKey, "zelafx");
        EXPECT_STREQ(rec.title, "Pair");
        EXPECT_EQ(rec.zero64, 0u);
        EXPECT_EQ(rec.helpContext, 2999u);
        EXPECT_EQ(rec.presetName[0], '\0');
    }
}

// Bit 0 of fileFlags adds 0x8000000 to the flags passed in, which are otherwise kept: 1 with 8
// gives 0x8000008. The 0x200 bit has no effect, alone or beside bit 0.
TEST(RunPresetDialog, FlagsGainTheFileFlagBit) {
    alignas(4) uint8_t sfBytes[sizeof(SoundFile)] = {};
    auto* sf = reinterpret_cast<SoundFile*>(sfBytes);
    const struct {
        uint32_t fileFlags, flags, expected;
    } cases[] = {{0, 8, 8}, {1, 8, 0x8000008}, {0x201, 0, 0x8000000}, {0x200, 9, 9}};
    for (const auto& c : cases) {
        sf->fileFlags = c.fileFlags;
        EXPECT_EQ(DialogFlagsFor(sf, c.flags), c.expected)
            << "fileFlags 0x" << std::hex << c.fileFlags;
    }
}

} // namespace
