// The tests' own command dialog (see test_dialog.h).
#include "test_dialog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "undo_progress.h"
#include "zelkrn32_ext.h"
#include "zelusr32_ext.h"

// Runs a small effect dialog for the tests, built from an in-memory template, and records what it
// is asked to do. MakeTestInfo ties a caller's TestBlock to TestDialogProc, and TestDialogModule
// supplies the module holding the dialog resource. Control messages edit the block behind
// info->params directly, while PDM messages work on the block passed in lParam, which goes through
// Validate except when a numbered preset is copied out. Calls leave their traces in g_testLog,
// shared by every dialog.
const TestBlock kTestPresets[3] = {{0, 50, 0, 300}, {-400, 10, 1, 301}, {-50, 90, 0, 300}};
static const char* const kPresetNames[3] = {nullptr, "Quiet", "Loud"};

// Nothing here clears the log, so pdm and previews build up across dialogs until a test resets it.
TestDialogLog g_testLog;

namespace {

ProgressRecord g_testProgress;

// Out-of-range fields are corrected in place and still accepted: level -900 becomes -800, amount 0
// becomes 1. Only amount 77 is refused, and by then the other fields may already have been
// changed.
int Validate(TestBlock* b) {
    if (b->level < -800) b->level = -800;
    if (b->level > 0) b->level = 0;
    if (b->amount < 1) b->amount = 1;
    if (b->amount > 100) b->amount = 100;
    if (b->enabled > 1) b->enabled = 1;
    if (b->choice != 300 && b->choice != 301) b->choice = 300;
    return b->amount == 77 ? 0 : 1;
}

// Amount's edit field and spinner follow the check box; the level fader stays usable either way.
void ShowEnabled(HWND w, const TestBlock* b) {
    CheckDlgButton(w, 120, b->enabled ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(w, 100), b->enabled != 0);
    EnableWindow(GetDlgItem(w, 110), b->enabled != 0);
}

void ShowLevel(HWND w, const TestBlock* b) {
    SetDlgItemInt(w, 200, b->level, TRUE);
    SendDlgItemMessageA(w, 202, FCM_SETPOS, 1, b->level);
}

void ShowAmount(HWND w, const TestBlock* b) {
    SetDlgItemInt(w, 100, b->amount, TRUE);
    SendDlgItemMessageA(w, 110, FCM_SETPOS, 1, b->amount);
}

void ShowAll(HWND w, const TestBlock* b) {
    ShowLevel(w, b);
    ShowAmount(w, b);
    ShowEnabled(w, b);
    CheckRadioButton(w, 300, 301, b->choice);
}

// Empty or non-numeric text leaves ok FALSE, and the block keeps the amount it came with.
void ReadAmount(HWND w, TestBlock* b) {
    BOOL ok = FALSE;
    const int v = static_cast<int>(GetDlgItemInt(w, 100, &ok, TRUE));
    if (ok) b->amount = v;
}

// The combo box has no field in TestBlock, so its choice goes to the log; with no selection
// CB_GETCURSEL is negative and the previous comboChoice stays.
void ReadAll(HWND w, TestBlock* b) {
    b->level = static_cast<int32_t>(SendDlgItemMessageA(w, 202, FCM_GETPOS, 0, 0));
    ReadAmount(w, b);
    b->enabled = IsDlgButtonChecked(w, 120) == BST_CHECKED;
    b->choice = IsDlgButtonChecked(w, 301) == BST_CHECKED ? 301 : 300;
    const LRESULT sel = SendDlgItemMessageA(w, 250, CB_GETCURSEL, 0, 0);
    if (sel >= 0)
        g_testLog.comboChoice =
            static_cast<int>(SendDlgItemMessageA(w, 250, CB_GETITEMDATA, sel, 0));
}

// A dialog procedure's return value only says whether the message was handled; the real answer
// travels in DWL_MSGRESULT. Handled with 0 therefore differs from returning FALSE.
BOOL Result(HWND w, LONG r) {
    SetWindowLongA(w, DWL_MSGRESULT, r);
    return TRUE;
}

// The preview "processing": every selected sample of the preview copy becomes the level.
int Preview(HWND w, PresetDialogInfo* info, const TestBlock* b, WPARAM wParam) {
    // Without a preview copy the result is 1, which PDM_PREVIEW reports as failure, and the
    // preview is not counted.
    SoundFile* p = info->previewFile;
    if (p == nullptr) return 1;
    ++g_testLog.previews;
    ProgressPrepare(w, &g_testProgress, 0, 0, wParam ? 0x11 : 0x12);
    // selEnd is inclusive: a selection of 10 to 20 is 11 frames, or 22 samples in stereo. The cast
    // to int16_t below loses nothing because PDM_PREVIEW validates the level first.
    const int32_t n = p->selEnd - p->selStart + 1;
    std::vector<int16_t> frames(size_t(n) * p->channels, static_cast<int16_t>(b->level));
    const int32_t done = ZkWriteFrames(p, p->selStart, n, frames.data());
    ProgressUnprepare(&g_testProgress);
    return done == n ? 0 : -1;
}

} // namespace

INT_PTR CALLBACK TestDialogProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* info = reinterpret_cast<PresetDialogInfo*>(GetWindowLongA(w, DWL_USER));
    // A new window handle marks the first message of another dialog. This must run before the null
    // check below, or a missing info pointer would never be recorded.
    if (w != g_testLog.window) {
        g_testLog.window = w;
        g_testLog.infoBeforeFirstMessage = info != nullptr;
    }
    if (info == nullptr) return FALSE;
    auto* live = static_cast<TestBlock*>(info->params);
    // Holds a TestBlock only for some PDM messages; for others lParam is a range, a window handle
    // or something else, so block must not be dereferenced there.
    auto* block = reinterpret_cast<TestBlock*>(lParam);
    // Logged before handling, so refused and unanswered requests appear too.
    if (message >= PDM_GETPARAMS && message <= PDM_GETPLAYRANGE) g_testLog.pdm.push_back(message);
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(w, 202, FCM_SETMIN, 0, -800);
        SendDlgItemMessageA(w, 202, FCM_SETMAX, 0, 0);
        SendDlgItemMessageA(w, 110, FCM_SETMIN, 0, 1);
        SendDlgItemMessageA(w, 110, FCM_SETMAX, 0, 100);
        SendDlgItemMessageA(w, 110, FCM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(w, 100)), 9);
        // The list is unsorted, so i is also the index of the string just added, and its item data
        // equals its position.
        for (int i = 0; i < 2; ++i) {
            const char* items[] = {"Once", "Looped"};
            SendDlgItemMessageA(w, 250, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
            SendDlgItemMessageA(w, 250, CB_SETITEMDATA, i, i);
        }
        SendDlgItemMessageA(w, 250, CB_SETCURSEL, 0, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == 120) {
            // The automatic check box has already toggled when its command arrives, so this reads
            // the new state.
            live->enabled = IsDlgButtonChecked(w, 120) == BST_CHECKED;
            ShowEnabled(w, live);
            return TRUE;
        }
        if (LOWORD(wParam) == 300 || LOWORD(wParam) == 301) {
            live->choice = LOWORD(wParam);
            return TRUE;
        }
        return FALSE;
    case WM_VSCROLL: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (id == 202) {
            const int v = Fader_DefScrollProc(WM_VSCROLL, wParam, lParam, 1, 10);
            if (v != live->level) {
                live->level = v;
                ShowLevel(w, live);
            }
        } else if (id == 110) {
            const int code = LOWORD(wParam);
            // WM_COMMAND ignores edit 100, so a typed number is picked up here. If 40 was typed
            // over 50, the spinner starts from 40.
            if (code == kSpinTakeOverUp || code == kSpinTakeOverDown) ReadAmount(w, live);
            const int v = Spinner_DefScrollProc(WM_VSCROLL, wParam, lParam, 1, 10, live->amount);
            if (v != live->amount) {
                live->amount = v;
                ShowAmount(w, live);
            }
        }
        return TRUE;
    }
    case PDM_GETPARAMS: {
        // The cast turns the word 0xFFFF into -1, the request for the current control values;
        // unsigned, it would be 65535 and miss that test.
        const short index = static_cast<short>(LOWORD(wParam));
        if (index == -1) {
            ReadAll(w, block);
            return Result(w, Validate(block));
        }
        if (index < 0 || index > 2) return Result(w, 0);
        *block = kTestPresets[index];
        // Preset 0 has no name, so presetName keeps its former content.
        if (kPresetNames[index]) lstrcpyA(info->presetName, kPresetNames[index]);
        return Result(w, 1);
    }
    case PDM_SETPARAMS: {
        const int r = Validate(block);
        // A refused block leaves the controls as they were.
        if (r) ShowAll(w, block);
        return Result(w, r);
    }
    case PDM_VALIDATE:
        return Result(w, Validate(block));
    case PDM_PREVIEW: {
        if (!Validate(block)) return Result(w, 0);
        return Result(w, Preview(w, info, block, wParam) == 0 ? 1 : 0);
    }
    case PDM_GETPREVIEWSOURCE: {
        if (!g_testLog.answerPreviewSource) return FALSE;
        auto* r = reinterpret_cast<PreviewRange*>(lParam);
        *r = {0, info->soundFile->lengthSamples - 1, info->soundFile->channels == 2 ? 2 : 0, 3};
        return Result(w, 1);
    }
    case PDM_GETPLAYRANGE: {
        if (!g_testLog.answerPlayRange) return FALSE;
        // The incoming channelSelect is read back into the answer, so the caller must have filled
        // it.
        auto* r = reinterpret_cast<PreviewRange*>(lParam);
        *r = {10, 20, r->channelSelect, -1};
        return Result(w, 1);
    }
    }
    return FALSE;
}

// The block is held by pointer and edited while the dialog runs, so it must outlive the dialog.
// previewFile starts null.
PresetDialogInfo MakeTestInfo(TestBlock* block, uint32_t flags, SoundFile* sf) {
    PresetDialogInfo info{};
    info.cbSize = sizeof info;
    info.flags = flags;
    info.hInstance = TestDialogModule();
    info.dialogId = kTestDialogId;
    info.dialogProc = TestDialogProc;
    info.soundFile = sf;
    info.paramsSize = sizeof *block;
    info.params = block;
    info.format = kTestFormat;
    info.moduleKey = "zelafx";
    info.title = "Test Effect";
    info.helpContext = 4242;
    return info;
}

DialogTemplate::DialogTemplate(const char* caption, DWORD style, short cx, short cy) {
    data_.resize(sizeof(DLGTEMPLATE) / 2);
    // This pointer is good only until the first push_back, which may move the buffer, so the
    // header is filled in first.
    auto* d = reinterpret_cast<DLGTEMPLATE*>(data_.data());
    d->style = style | DS_SETFONT;
    d->cx = cx;
    d->cy = cy;
    data_.push_back(0); // menu
    data_.push_back(0); // class
    String(caption);
    // DS_SETFONT makes Windows expect a point size and a face name right after the caption.
    data_.push_back(8);
    String("MS Sans Serif");
}

// Item headers must start on a DWORD boundary; data_ counts 16-bit words, so an odd count needs
// one word of padding.
void DialogTemplate::Align() {
    if (data_.size() % 2) data_.push_back(0);
}

void DialogTemplate::String(const char* s) {
    for (; *s; ++s)
        data_.push_back(static_cast<WORD>(static_cast<unsigned char>(*s)));
    data_.push_back(0);
}

void DialogTemplate::Add(const char* cls, const char* text, int id, DWORD style, short x, short y,
                         short cx, short cy) {
    Align();
    const size_t at = data_.size();
    data_.resize(at + sizeof(DLGITEMTEMPLATE) / 2);
    DLGITEMTEMPLATE item{};
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = static_cast<WORD>(id);
    memcpy(&data_[at], &item, sizeof item);
    // "#129" becomes 0xFFFF followed by 129, the predefined ordinal for an edit control; other
    // names are stored as strings.
    if (cls[0] == '#') {
        data_.push_back(0xFFFF);
        data_.push_back(static_cast<WORD>(atoi(cls + 1)));
    } else {
        String(cls);
    }
    String(text);
    data_.push_back(0); // no creation data
    // Fetched afresh because the pushes above may have moved the buffer.
    reinterpret_cast<DLGTEMPLATE*>(data_.data())->cdit++;
}

HINSTANCE TestDialogModule() {
    static HINSTANCE module;
    if (module) return module;
    DialogTemplate t("Test Effect", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 180, 110);
    t.Add("STATIC", "", 200, SS_CENTER, 10, 4, 40, 10);
    t.Add("ZmFader", "", 202, WS_TABSTOP, 25, 16, 10, 80);
    t.Add("#129", "", 100, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 60, 16, 40, 12);
    t.Add("ZmSpinner", "", 110, 0, 101, 16, 7, 12);
    t.Add("#128", "&Enabled", 120, BS_AUTOCHECKBOX | WS_TABSTOP, 60, 34, 60, 10);
    // WS_GROUP here and on the combo box encloses 300 and 301, so checking one clears the other.
    t.Add("#128", "&First", 300, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 60, 50, 50, 10);
    t.Add("#128", "&Second", 301, BS_AUTORADIOBUTTON, 60, 62, 50, 10);
    t.Add("#133", "", 250, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 60, 80, 100, 40);

    // A resource-only copy of the interface library, holding just template 900.
    char dir[MAX_PATH], path[MAX_PATH], source[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // The process id keeps test programs running side by side from overwriting each other's copy.
    snprintf(path, sizeof path, "%szu_test_dialog_%lu.dll", dir, GetCurrentProcessId());
    GetModuleFileNameA(GetModuleHandleA("ZELUSR32.dll"), source, MAX_PATH);
    EXPECT_TRUE(CopyFileA(source, path, FALSE));
    // TRUE drops the resources the copy brought along.
    HANDLE update = BeginUpdateResourceA(path, TRUE);
    EXPECT_NE(update, nullptr);
    const std::vector<WORD>& bytes = t.data();
    EXPECT_TRUE(UpdateResourceA(update, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(kTestDialogId),
                                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                const_cast<WORD*>(bytes.data()), DWORD(bytes.size() * 2)));
    // FALSE commits the update; the file must be complete before it is loaded below.
    EXPECT_TRUE(EndUpdateResourceA(update, FALSE));
    module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(module, nullptr);
    return module;
}
