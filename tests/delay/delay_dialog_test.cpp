// The Delay/Echo parameters, presets, template 103 and dialog procedure, driven for real with
// messages, and the command procedure through the scripted preset dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "delay/delay.h"
#include "delay/delay_ids.h"
#include "folder_doc.h"
#include "insert.h"
#include "peaks.h"
#include "plugin.h"
#include "preset_dialog.h"
#include "test_doc.h"
#include "undo_progress.h"
#include "zelkrn32_ext.h"
#include "zelusr32_ext.h"

namespace {

// Returns only the first character of the locale setting, and the fallback when the call fails or
// yields an empty string. GetLocaleInfoA returns 0 on failure, which includes a setting too long
// for the 8-byte buffer.
char Mark(LCTYPE type, char fallback) {
    char text[8] = {};
    return GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text) > 0 && text[0] ? text[0]
                                                                                       : fallback;
}
// Works on its own copy and swaps each point for the user's decimal separator, so "0.5" becomes
// "0,5" under a comma locale. Typed and expected texts both pass through here, which keeps the
// tests independent of the machine's settings.
std::string Localized(std::string text) {
    for (char& c : text)
        if (c == '.') c = Mark(LOCALE_SDECIMAL, '.');
    return text;
}

// Compares raw bytes, which equals a field-by-field comparison only while DelayParams has no
// padding and no pointers to follow.
bool SameBlock(const DelayParams& a, const DelayParams& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(DelayParams, ValidationClampsEveryFieldButMultiple) {
    struct Case {
        DelayParams in, out;
    };
    // Values are in the order preDelay, multiple, delayTime, decayTime, delayOut, dryOut. Times
    // count units of 10 microseconds, so 500000 is 5 s and 2000000 is 20 s. In the second row 2
    // becomes 1, both times drop to their maximum, the level 10 drops to 0 and -1000 rises to
    // -800, while multiple stays 5. The last row lies on or just inside the limits and must come
    // back unchanged.
    const Case cases[] = {
        {{0, 0, 0, 0, -1000, 10}, {0, 0, 1, 1, -800, 0}},
        {{2, 5, 600000, 3000000, 10, -1000}, {1, 5, 500000, 2000000, 0, -800}},
        {{-1, -3, -5, -5, -800, 0}, {0, -3, 1, 1, -800, 0}},
        {{1, 1, 500000, 2000000, -1, -799}, {1, 1, 500000, 2000000, -1, -799}},
    };
    for (const Case& c : cases) {
        DelayParams block = c.in;
        // The result is 1 even when fields had to be clamped; the corrections show only in the
        // block, which is changed in place.
        EXPECT_EQ(1, ValidateDelayParams(nullptr, &block));
        EXPECT_TRUE(SameBlock(c.out, block)) << block.preDelay << " " << block.delayTime;
    }
    // A preset outside the limits would be altered by validation, so the user would get other
    // values than the table holds.
    for (const DelayPresetRow& row : g_delayPresets) {
        DelayParams block = row.values;
        ValidateDelayParams(nullptr, &block);
        EXPECT_TRUE(SameBlock(row.values, block)) << "preset " << (row.name ? row.name : "0");
    }
}

TEST(DelayParams, PresetNamesAsTheUserSeesThem) {
    EXPECT_EQ(nullptr, g_delayPresets[0].name);
    EXPECT_STREQ("Shift selection forwards  (select one channel only)", g_delayPresets[5].name);
    EXPECT_STREQ("Shift selection backwards (select one channel only)", g_delayPresets[6].name);
    for (const DelayPresetRow& row : g_delayPresets) {
        // Row 0 has a null name, which strlen must not be given.
        if (row.name) {
            EXPECT_LE(std::strlen(row.name), size_t(kPresetNameMax)) << row.name;
        }
    }
}

// ---- Template 103 ----

struct TemplateItem {
    // Held as an int and compared with the template's unsigned WORD, so a control without an id of
    // its own reads as 0xFFFF (65535), not -1.
    int id;
    std::string className;
    std::string text;
    int x, y, w, h;
    DWORD style;
};

// Reads a string-or-ordinal of a dialog template: an ordinal becomes "#n" (or the predefined
// class name for 0x80..0x85).
std::string ReadSzOrOrd(const WORD*& p) {
    // Takes the pointer by reference and leaves it just behind the element, so consecutive calls
    // walk the template. An ordinal takes two words, the 0xFFFF mark and the value; a string takes
    // its characters and a terminator.
    if (*p == 0xFFFF) {
        const WORD ord = p[1];
        p += 2;
        static const char* const kClasses[] = {"BUTTON",  "EDIT",      "STATIC",
                                               "LISTBOX", "SCROLLBAR", "COMBOBOX"};
        // For example 0x82 gives index 2, "STATIC". The table order therefore has to follow the
        // predefined class numbers.
        if (ord >= 0x80 && ord <= 0x85) return kClasses[ord - 0x80];
        return "#" + std::to_string(ord);
    }
    std::string s;
    // An empty string, such as an absent menu, is a single zero word: the loop does not run and
    // only the terminator is skipped. Each UTF-16 unit is cut to its low byte, which is enough for
    // the ASCII texts expected here.
    while (*p)
        s += char(*p++);
    ++p;
    return s;
}

TEST(DelayTemplate, HoldsTheControlsAsTabled) {
    // The type is written as an ordinal because RT_DIALOG changes between wide and narrow with the
    // UNICODE setting, while FindResourceA takes the narrow form.
    HRSRC res = FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_DELAY),
                              MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    ASSERT_NE(nullptr, res);
    const auto* base = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, res)));
    const auto* tmpl = reinterpret_cast<const DLGTEMPLATE*>(base);
    // The style includes DS_SETFONT (0x40), which is why a point size and a typeface follow the
    // caption further down.
    EXPECT_EQ(0x80C800C4u, tmpl->style);
    EXPECT_EQ(198, tmpl->cx);
    EXPECT_EQ(137, tmpl->cy);
    // Menu, class and caption have variable length and follow the fixed header directly, so they
    // must be read in this order even where the value is ignored; otherwise the pointer would not
    // reach the font and the items.
    const WORD* p = reinterpret_cast<const WORD*>(tmpl + 1);
    ReadSzOrOrd(p);                                 // menu
    ReadSzOrOrd(p);                                 // class
    EXPECT_EQ("Simple Delay/Echo", ReadSzOrOrd(p)); // caption
    EXPECT_EQ(8, *p++);
    EXPECT_EQ("MS Sans Serif", ReadSzOrOrd(p));

    // Rows stand in template order, which is also the tab order. It matters for the mnemonics: Alt
    // plus the letter of a static text moves the focus to the next control that accepts it, so a
    // caption has to precede its fader or edit.
    const TemplateItem expected[] = {
        {0xFFFF, "STATIC", "Dr&y out\n(-Inf. to 0 dB)", 1, 74, 46, 16, 0x50020001},
        {105, "ZmFader", "", 20, 23, 10, 50, 0x50011083},
        {106, "STATIC", "", 9, 6, 34, 16, 0x50020001},
        {0xFFFF, "STATIC", "&Delay out\n(-Inf. to 0 dB)", 51, 74, 46, 16, 0x50020001},
        {103, "ZmFader", "", 67, 23, 10, 50, 0x50011083},
        {104, "STATIC", "", 56, 6, 34, 16, 0x50020001},
        {120, "BUTTON", "&Multiple delays/echoes", 100, 23, 88, 10, 0x50010003},
        {121, "BUTTON", "P&re-delay/echo", 100, 36, 88, 10, 0x50010003},
        {0xFFFF, "STATIC", "De&lay time (0.00001 to 5.0 seconds):", 6, 99, 129, 8, 0x50000000},
        {100, "EDIT", "", 139, 97, 42, 12, 0x50810000},
        {110, "ZmSpinner", "", 188, 97, 7, 12, 0x50004013},
        {107, "STATIC", "De&cay time (0.00001 to 20.0 seconds):", 6, 119, 129, 8, 0x50000000},
        {101, "EDIT", "", 139, 117, 42, 12, 0x50810000},
        {111, "ZmSpinner", "", 188, 117, 7, 12, 0x50004013},
    };
    // This has to be fatal: the loop below is driven by the expected rows and would read beyond
    // the last item if the template held fewer.
    ASSERT_EQ(std::size(expected), size_t(tmpl->cdit));
    for (const TemplateItem& e : expected) {
        // Items are DWORD aligned.
        p = reinterpret_cast<const WORD*>((reinterpret_cast<UINT_PTR>(p) + 3) & ~UINT_PTR(3));
        const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(p);
        p = reinterpret_cast<const WORD*>(item + 1);
        const std::string cls = ReadSzOrOrd(p);
        const std::string text = ReadSzOrOrd(p);
        const WORD extra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
        // Several static texts share the id 0xFFFF, so the failure message needs the text to tell
        // them apart.
        SCOPED_TRACE(e.text + " / " + std::to_string(e.id));
        EXPECT_EQ(e.id, item->id);
        // Window class names are case-insensitive in Windows, so a difference in case is not an
        // error.
        EXPECT_STRCASEEQ(e.className.c_str(), cls.c_str());
        EXPECT_EQ(e.text, text);
        EXPECT_EQ(e.x, item->x);
        EXPECT_EQ(e.y, item->y);
        EXPECT_EQ(e.w, item->cx);
        EXPECT_EQ(e.h, item->cy);
        EXPECT_EQ(e.style, item->style);
    }
}

// ---- The dialog procedure ----

// The dialog made from template 103 with the record in DWL_USER before WM_INITDIALOG reaches
// the procedure, as the host's frame does.
INT_PTR CALLBACK HostedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Windows sends some messages, WM_SETFONT among them, before WM_INITDIALOG, so the procedure
    // can be called while DWL_USER is still 0. Storing the pointer as a LONG works only in a
    // 32-bit build.
    if (message == WM_INITDIALOG) SetWindowLongA(window, DWL_USER, LONG(lParam));
    return DelayEchoDlgProc(window, message, wParam, lParam);
}

// Gives each test a new modeless dialog and a fresh parameter block. SendMessage to a window of
// the same thread calls its procedure directly, so the tests need no message loop.
class DelayDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        g_hInstance = GetModuleHandleA(nullptr);
        ZuSetProgressDisplay(0);
        // The record has no initializer of its own; clearing it leaves every field that a test
        // does not fill, such as the sound files, at zero.
        std::memset(&info_, 0, sizeof info_);
        info_.cbSize = sizeof info_;
        info_.params = &live_;
        info_.paramsSize = sizeof live_;
        // The record and the block must be ready before the dialog is created, because
        // WM_INITDIALOG arrives inside CreateDialogParamA.
        live_ = g_delayPresets[0].values;
        window_ = CreateDialogParamA(g_hInstance, MAKEINTRESOURCEA(IDD_DELAY), nullptr, HostedProc,
                                     reinterpret_cast<LPARAM>(&info_));
        ASSERT_NE(nullptr, window_);
    }
    void TearDown() override {
        // TearDown also runs after a fatal failure in SetUp, when there may be no window.
        if (window_) DestroyWindow(window_);
    }

    // Sends a preset message and returns the stored result. The 0x5A5A put there first is neither
    // 0 nor 1, so a message that stores no answer fails the comparison instead of passing on a
    // leftover. The block is passed by address and may come back changed.
    LRESULT Pdm(UINT message, WPARAM wParam, DelayParams* block) {
        // A dialog's SendMessage answers what the procedure stored in DWL_MSGRESULT.
        SetWindowLongA(window_, DWL_MSGRESULT, 0x5A5A);
        SendMessageA(window_, message, wParam, reinterpret_cast<LPARAM>(block));
        return GetWindowLongA(window_, DWL_MSGRESULT);
    }
    // The buffer starts zeroed, so a control that is absent or empty gives an empty string; text
    // beyond 63 characters is cut.
    std::string Text(int id) {
        char text[64] = {};
        GetDlgItemTextA(window_, id, text, sizeof text);
        return text;
    }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(window_, id)) != 0; }

    PresetDialogInfo info_;
    // The record points here, so this block has to outlive the window; TearDown destroys the
    // window before the members go.
    DelayParams live_;
    HWND window_ = nullptr;
};

TEST_F(DelayDialog, SetParamsShowsTheClampedBlock) {
    DelayParams block{2, 0, 600000, 3000000, -1000, 10};
    EXPECT_EQ(1, Pdm(PDM_SETPARAMS, 0, &block));
    EXPECT_TRUE(SameBlock(DelayParams{1, 0, 500000, 2000000, -800, 0}, block));
    EXPECT_EQ(Localized("5.00000"), Text(IDC_DELAY_TIME));
    EXPECT_EQ(Localized("20.00000"), Text(IDC_DELAY_DECAY));
    EXPECT_EQ(-800, SendDlgItemMessageA(window_, IDC_DELAY_OUT, FCM_GETPOS, 0, 0));
    EXPECT_EQ(0, SendDlgItemMessageA(window_, IDC_DELAY_DRY, FCM_GETPOS, 0, 0));
    // Spinner positions use the same units as the block: 500000 for the 5.00000 shown in the edit.
    EXPECT_EQ(500000, SendDlgItemMessageA(window_, IDC_DELAY_TIME_SPIN, FCM_GETPOS, 0, 0));
    EXPECT_FALSE(Text(IDC_DELAY_OUT_VALUE).empty());
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(window_, IDC_DELAY_PRE));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(window_, IDC_DELAY_MULTIPLE));
    // With multiple at 0 the decay has no effect, so its edit, caption and spinner are disabled
    // although the value is still shown.
    for (const int id : {IDC_DELAY_DECAY, IDC_DELAY_DECAY_CAPTION, IDC_DELAY_DECAY_SPIN}) {
        EXPECT_FALSE(Enabled(id)) << id;
    }
    block = {0, 5, 1, 10000, -60, -60};
    EXPECT_EQ(1, Pdm(PDM_SETPARAMS, 0, &block));
    EXPECT_EQ(Localized("0.00001"), Text(IDC_DELAY_TIME));
    EXPECT_EQ(Localized("0.10000"), Text(IDC_DELAY_DECAY));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(window_, IDC_DELAY_MULTIPLE)) << "5 counts as set";
    EXPECT_TRUE(Enabled(IDC_DELAY_DECAY));
}

TEST_F(DelayDialog, ReadingTakesTypedSecondsAndValidates) {
    struct Case {
        const char* typed;
        int32_t field;     // after PDM_GETPARAMS(-1), validated
        const char* shown; // the edit afterwards (before the clamp)
    };
    // Seconds are turned into units by a factor of 100000, so "0.1" reads as 10000. 0.29 has no
    // exact binary form, so its row checks that no unit is lost in the conversion. The last row
    // exceeds 32 bits once scaled and must end at the maximum instead of wrapping; its text is not
    // checked.
    const Case cases[] = {
        {"0.1", 10000, "0.10000"},
        {"0.29", 29000, "0.29000"},
        {"7", 500000, "7.00000"},   // read as 700000, clamped only by the validation
        {"0.000001", 1, "0.00000"}, // reads as 0 units, validated to 1
        {"abc", 12345, "0.12345"},  // unparsable: the previous value stays
        {"99999999999999", 500000, nullptr},
    };
    for (const Case& c : cases) {
        // The unusual 12345 makes it visible whether unparsable text kept the old value or
        // replaced it with some default.
        DelayParams block{0, 1, 12345, 100000, -60, -60};
        EXPECT_EQ(1, Pdm(PDM_SETPARAMS, 0, &block));
        SetDlgItemTextA(window_, IDC_DELAY_TIME, Localized(c.typed).c_str());
        // 0xFFFF is -1 in 16 bits and asks for the contents of the controls instead of a preset
        // row.
        EXPECT_EQ(1, Pdm(PDM_GETPARAMS, 0xFFFF, &block)) << c.typed;
        EXPECT_EQ(c.field, block.delayTime) << c.typed;
        if (c.shown) {
            EXPECT_EQ(Localized(c.shown), Text(IDC_DELAY_TIME)) << c.typed;
        }
        // Reading the time back must leave the other controls' values as they were set.
        EXPECT_EQ(1, block.multiple);
        EXPECT_EQ(-60, block.delayOut);
    }
}

TEST_F(DelayDialog, GetParamsLoadsPresetsByIndexOnly) {
    // A marker that shows whether a message wrote the name: row 0 must leave it, row 5 must
    // replace it.
    std::strcpy(info_.presetName, "before");
    DelayParams block{};
    EXPECT_EQ(1, Pdm(PDM_GETPARAMS, 0, &block));
    EXPECT_TRUE(SameBlock(g_delayPresets[0].values, block));
    EXPECT_STREQ("before", info_.presetName) << "row 0 has no name";
    EXPECT_EQ(1, Pdm(PDM_GETPARAMS, 5, &block));
    EXPECT_TRUE(SameBlock(g_delayPresets[5].values, block));
    EXPECT_STREQ(g_delayPresets[5].name, info_.presetName);
    // An index outside the table answers 0 and must not touch the block. 0xFFFE makes sure that
    // only 0xFFFF, not every negative 16-bit value, is special.
    for (const WPARAM index : {WPARAM(8), WPARAM(0xFFFE), WPARAM(100)}) {
        DelayParams untouched{9, 9, 9, 9, 9, 9};
        EXPECT_EQ(0, Pdm(PDM_GETPARAMS, index, &untouched)) << index;
        EXPECT_TRUE(SameBlock(DelayParams{9, 9, 9, 9, 9, 9}, untouched));
    }
    EXPECT_EQ(FALSE, SendMessageA(window_, 0x603, 0, 0));
}

TEST_F(DelayDialog, MultipleCheckBoxEnablesTheDecayAtOnce) {
    DelayParams block{0, 1, 10000, 123456, -60, -60};
    Pdm(PDM_SETPARAMS, 0, &block);
    // The click handler works on the live block, so it is set to the values the controls already
    // show.
    live_ = block;
    // CheckDlgButton changes the box without notifying the dialog, so the click has to be sent
    // separately, and after the new state is set.
    CheckDlgButton(window_, IDC_DELAY_MULTIPLE, BST_UNCHECKED);
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDC_DELAY_MULTIPLE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window_, IDC_DELAY_MULTIPLE)));
    EXPECT_EQ(0, live_.multiple);
    // Switching the echoes off disables the decay but keeps its value for when they are switched
    // on again.
    EXPECT_EQ(123456, live_.decayTime);
    for (const int id : {IDC_DELAY_DECAY, IDC_DELAY_DECAY_CAPTION, IDC_DELAY_DECAY_SPIN}) {
        EXPECT_FALSE(Enabled(id)) << id;
    }
    CheckDlgButton(window_, IDC_DELAY_MULTIPLE, BST_CHECKED);
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDC_DELAY_MULTIPLE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window_, IDC_DELAY_MULTIPLE)));
    // Any non-zero value counts as set, so the exact number is left open.
    EXPECT_NE(0, live_.multiple);
    EXPECT_TRUE(Enabled(IDC_DELAY_DECAY_SPIN));
}

TEST_F(DelayDialog, SpinnerTakesOverTypedTextBeforeStepping) {
    DelayParams block{0, 1, 10000, 100000, -60, -60};
    Pdm(PDM_SETPARAMS, 0, &block);
    live_ = block;
    SetDlgItemTextA(window_, IDC_DELAY_TIME, Localized("0.5").c_str());
    // The 0.5 typed above is 50000 units, and this step adds one, giving 50001. Stepping from the
    // stored 10000 without reading the edit first would give 10001 and lose what the user typed.
    SendMessageA(window_, WM_VSCROLL, MAKEWPARAM(8, 0),
                 reinterpret_cast<LPARAM>(GetDlgItem(window_, IDC_DELAY_TIME_SPIN)));
    EXPECT_EQ(50001, live_.delayTime) << "0.5 s taken over, then one step up";
    EXPECT_EQ(Localized("0.50001"), Text(IDC_DELAY_TIME));
}

TEST_F(DelayDialog, FaderScrollStoresAndShowsOnlyAChange) {
    for (const auto& [fader, label] : {std::pair{IDC_DELAY_OUT, IDC_DELAY_OUT_VALUE},
                                       std::pair{IDC_DELAY_DRY, IDC_DELAY_DRY_VALUE}}) {
        DelayParams block{0, 0, 10000, 100000, -100, -100};
        Pdm(PDM_SETPARAMS, 0, &block);
        live_ = block;
        // Text that the dialog would not produce itself, so any rewriting of the label can be
        // seen.
        SetDlgItemTextA(window_, label, "marker");
        const LPARAM control = reinterpret_cast<LPARAM>(GetDlgItem(window_, fader));
        SendMessageA(window_, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), control);
        EXPECT_EQ("marker", Text(label)) << "no change, nothing rewritten";
        SendMessageA(window_, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), control);
        // Each fader must change its own field; the last check of the loop makes sure the other
        // one still holds -100, which would catch swapped controls.
        const int32_t moved = fader == IDC_DELAY_OUT ? live_.delayOut : live_.dryOut;
        EXPECT_NE(-100, moved);
        EXPECT_EQ(moved, SendDlgItemMessageA(window_, fader, FCM_GETPOS, 0, 0));
        EXPECT_NE("marker", Text(label));
        EXPECT_EQ(-100, fader == IDC_DELAY_OUT ? live_.dryOut : live_.delayOut);
    }
}

TEST_F(DelayDialog, PreviewProcessesTheCopyOnly) {
    TestDoc doc(TestDoc::Setup{1, 16, 4096, 8000}, Ramp(1000, 1, 5));
    TestDoc copy(TestDoc::Setup{1, 16, 4096, 8000}, Ramp(1000, 1, 5));
    // Only the copy has a selection set. Its frame 100 moves by 80 frames to 180, and with the dry
    // signal off frame 100 itself becomes silent.
    copy.Select(100, 199);
    info_.soundFile = doc;
    info_.previewFile = copy;
    DelayParams block = g_delayPresets[5].values; // shift forwards by one second
    block.delayTime = 1000;                       // 80 frames
    EXPECT_EQ(1, Pdm(PDM_PREVIEW, 0, &block));
    EXPECT_EQ(0, copy.At(100));
    EXPECT_EQ(Ramp(1000, 1, 5)[100], copy.At(180));
    EXPECT_TRUE(SamplesEqual(Ramp(1000, 1, 5), doc.Samples()));
    block.delayTime = 1; // under one frame at 8000 Hz: nothing processed
    // One unit is 0.00001 s, at 8000 Hz only 0.08 of a frame, which truncates to 0. The message
    // then answers 0 instead of 1.
    EXPECT_EQ(0, Pdm(PDM_PREVIEW, 0, &block));
}

// ---- The command ----

using GetPeaksFn = int32_t(WINAPI*)(SoundFile*, int16_t*, int32_t);

TEST(DelayEchoProc, RunsTheDialogProcessesAndRebuildsPeaks) {
    g_hInstance = GetModuleHandleA(nullptr);
    ZuSetProgressDisplay(0);
    // GetModuleHandleA does not load anything, so the kernel DLL must already be in the process
    // for the lookup to succeed.
    const auto getPeaks = reinterpret_cast<GetPeaksFn>(
        GetProcAddress(GetModuleHandleA("ZELKRN32.dll"), "ZkGetPeaks"));
    ASSERT_NE(nullptr, getPeaks);
    struct Case {
        const char* params;
        int32_t result;
        uint32_t updateFlags;
        int32_t length;
        bool peaks;
    };
    // The parameter text lists the fields in the order of DelayParams. In the first row the
    // selection ends at frame 999, the last one, so the 80-frame delay extends the file to 1080
    // and the cue at 1000, the old end, moves along.
    const Case cases[] = {
        {"0 0 1000 5000 0 -800", 0, 7 | kFixCuesMoved, 1080, true}, // grows, moves the cue
        {"0 0 1 5000 0 -800", -2, 6, 1000, false},                  // under one frame
    };
    for (const Case& c : cases) {
        TestDoc doc(TestDoc::Setup{1, 16, 4096, 8000}, Ramp(1000, 1));
        const ZkCue cue{1, 1000};
        ZkSetCues(doc, &cue, 1);
        doc.Select(950, 999);
        // A stray bit set beforehand: the expected flags do not contain it, so the command has to
        // start from fresh flags instead of adding to the old ones.
        doc->updateFlags = 0x100;
        ZuDialogScript script{};
        script.presetIndex = -1;
        script.params = c.params;
        ZuSetDialogScript(&script);
        EXPECT_EQ(c.result, DelayEchoProc(doc)) << c.params;
        // The script is global state and has to be cleared before the local record ends. The
        // checks before this point are non-fatal, so it is reached even when one fails.
        ZuSetDialogScript(nullptr);
        EXPECT_EQ(c.updateFlags, doc->updateFlags) << c.params;
        EXPECT_EQ(c.length, doc->lengthSamples);
        EXPECT_EQ(c.peaks, getPeaks(doc, nullptr, 0) > 0) << c.params;
    }
}

TEST(DelayEchoProc, CancelDuringProcessingStillRebuildsPeaks) {
    g_hInstance = GetModuleHandleA(nullptr);
    ZuSetProgressDisplay(0);
    const auto getPeaks = reinterpret_cast<GetPeaksFn>(
        GetProcAddress(GetModuleHandleA("ZELKRN32.dll"), "ZkGetPeaks"));
    ASSERT_NE(nullptr, getPeaks);
    // A block of 64 bytes: the 80-frame line goes through the work file, one update per chunk.
    Doc doc(1, Ramp(1000, 1), 64);
    // The selection end plus the delay is 899 + 80 = 979, still inside the 1000 frames, so the
    // file does not grow and the flags expected below carry no moved cues.
    doc.Select(100, 899);
    ZuDialogScript script{};
    script.presetIndex = -1;
    script.params = "0 1 1000 5000 -20 -20";
    ZuSetDialogScript(&script);
    {
        // The faults apply only inside this scope. The cancel comes at the second progress update,
        // when processing is under way, and the command passes on -20.
        ScopedFaults faults("undo-check=1,cancel-at=2");
        EXPECT_EQ(-20, DelayEchoProc(doc));
    }
    ZuSetDialogScript(nullptr);
    EXPECT_EQ(7u, doc->updateFlags);
    EXPECT_GT(getPeaks(doc, nullptr, 0), 0);
}

TEST(DelayEchoProc, CancelledDialogChangesNothing) {
    g_hInstance = GetModuleHandleA(nullptr);
    TestDoc doc(TestDoc::Setup{1, 16, 4096, 8000}, Ramp(100, 1));
    doc.Select(0, 99);
    // Unlike a run that gets as far as processing, a cancelled dialog must leave this bit
    // standing, and no undo step may appear.
    doc->updateFlags = 0x100;
    ZuDialogScript script{};
    script.presetIndex = -1;
    script.cancel = 1;
    ZuSetDialogScript(&script);
    EXPECT_EQ(-1, DelayEchoProc(doc));
    ZuSetDialogScript(nullptr);
    EXPECT_EQ(0x100u, doc->updateFlags);
    EXPECT_EQ(0, ZkUndoDepth(doc));
}

} // namespace

namespace {

TEST(PeakRebuildCallback, DrivesTheProgressRecordAndNeverStops) {
    ZuSetProgressDisplay(0);
    // The callback writes to the shared progress record, so it is prepared first and released at
    // the end.
    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    EXPECT_EQ(1, PeakRebuildCallback(0, 500));
    EXPECT_EQ(500, g_progress->total);
    EXPECT_EQ(0, g_progress->position);
    EXPECT_EQ(1, PeakRebuildCallback(1, 42));
    EXPECT_EQ(42, g_progress->position);
    ZuCancelProgress(); // the user cancels: the rebuild still goes on
    EXPECT_EQ(1, PeakRebuildCallback(1, 43));
    EXPECT_EQ(43, g_progress->position);
    // A code other than 0 (start, with the total) and 1 (position) must also answer 1, since the
    // rebuild goes on only with that answer.
    EXPECT_EQ(1, PeakRebuildCallback(7, 0));
    ProgressUnprepare(g_progress);
}

} // namespace
