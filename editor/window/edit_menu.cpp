// The window's editing operations: Cut, Copy, Paste, Paste Mix, Delete, Crop and Insert File in
// the Edit menu, New, Save Selection As and Close in the File menu, and the clipboard. Every
// edit goes through the run layer's ApplyHostEdit (run/host_ops.h), the same function the
// command line's Delete, Crop, Insert File and Paste Mix steps use, so both faces make the same
// undo entry and move loops and cues alike.
//
// The clipboard: Copy and Cut keep the clip as a document of its own (its samples in a working
// data file in the temp folder, never in memory) and put the standard wave format (CF_WAVE, a
// whole RIFF file) on the Windows clipboard with delayed rendering: the RIFF file is made only
// when another program asks for it, or when the editor ends while it still owns the clipboard.
// A paste takes our own clip directly; another program's CF_WAVE is written to a temporary file
// and loaded from there. The clip outlives the document: copy in one file, open another, paste.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/bytes.h"
#include "run/host_ops.h"
#include "run/program_name.h"
#include "window/window_ids.h"
#include "window/window_state.h"
#include "zelkrn32_ext.h"

namespace zm {
namespace {

std::unique_ptr<LoadedSound> g_clip; // the clip of the last Copy or Cut, or the last paste's

// A passing word in the status bar (a refusal, or what an edit did to loops and cues).
void Say(const std::string& text) {
    g_editor.statusNote = text;
    UpdateStatus();
}

bool HasSelection() {
    return Document() && g_editor.selLast >= g_editor.selFirst;
}

bool OneLane() {
    return Document() && Document()->channels == 2 && g_editor.channel != 2;
}

// A temporary file's name in the temp folder, owned by this run (swept when it was killed).
std::string TempName(const char* what) {
    char folder[MAX_PATH + 1] = "";
    const DWORD n = GetTempPathA(sizeof folder, folder);
    static int counter = 0;
    char name[96];
    std::snprintf(name, sizeof name, "zelmar%s_%s%d.wav", ZkOwnerTag(), what, ++counter);
    return (n > 0 && n <= MAX_PATH ? std::string(folder) : std::string(".\\")) + name;
}

// The clip as a whole RIFF file in global memory (null when it cannot be made).
HGLOBAL RenderClip() {
    if (!g_clip || !g_clip->sf) return nullptr;
    const std::string path = TempName("clip");
    std::string why;
    HGLOBAL memory = nullptr;
    if (SaveDocument(g_clip->sf, nullptr, path, &why)) {
        HANDLE file =
            CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER size{};
        if (file != INVALID_HANDLE_VALUE && GetFileSizeEx(file, &size) &&
            size.QuadPart < (1u << 31))
            memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size.QuadPart));
        void* bytes = memory ? GlobalLock(memory) : nullptr;
        DWORD got = 0;
        const bool read = bytes &&
                          ReadFile(file, bytes, static_cast<DWORD>(size.QuadPart), &got, nullptr) &&
                          got == size.QuadPart;
        if (bytes) GlobalUnlock(memory);
        if (!read && memory) memory = GlobalFree(memory);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    DeleteFileA(path.c_str());
    return memory;
}

// Makes `clip` the clipboard's content: ours, and CF_WAVE for other programs when they ask.
void TakeClip(SoundFile* clip) {
    if (!OpenClipboard(g_editor.main)) {
        ZkCloseDocument(clip);
        Say("The clipboard is in use by another program");
        return;
    }
    EmptyClipboard(); // tells the owner before (perhaps us) to let go of its clip
    g_clip = std::make_unique<LoadedSound>();
    g_clip->sf = clip;
    SetClipboardData(CF_WAVE, nullptr);
    CloseClipboard();
}

// The clip a paste takes: ours, or another program's CF_WAVE loaded into a document of its
// own. Null (with a word) when there is none.
SoundFile* ClipToPaste() {
    if (g_clip && GetClipboardOwner() == g_editor.main) return g_clip->sf;
    if (!IsClipboardFormatAvailable(CF_WAVE) || !OpenClipboard(g_editor.main)) {
        // Our clip when nobody took the clipboard since (a program that emptied it has no wave).
        if (g_clip) return g_clip->sf;
        Say("There is no sound on the clipboard");
        return nullptr;
    }
    HANDLE data = GetClipboardData(CF_WAVE);
    const std::string path = TempName("paste");
    bool written = false;
    if (const void* bytes = data ? GlobalLock(data) : nullptr) {
        HANDLE file =
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD done = 0;
        const DWORD size = static_cast<DWORD>(GlobalSize(data));
        written = file != INVALID_HANDLE_VALUE && WriteFile(file, bytes, size, &done, nullptr) &&
                  done == size;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        GlobalUnlock(data);
    }
    CloseClipboard();
    auto sound = std::make_unique<LoadedSound>();
    std::string why;
    const bool loaded =
        written && ScanInput(path, sound.get(), &why) && LoadDocument(sound.get(), 0, &why);
    sound->file.reset(); // the samples are in the clip's own data file now
    DeleteFileA(path.c_str());
    if (!loaded) {
        Say("The clipboard's sound could not be read" + (why.empty() ? "" : ": " + why));
        return nullptr;
    }
    g_clip = std::move(sound);
    return g_clip->sf;
}

// What an edit did: a new undo entry, the peaks, the selection and cursor the kernel set, and
// the notes on loops and cues (or the reason it failed).
void AfterEdit(int32_t depth, int status, const std::string& why,
               const std::vector<std::string>& notes) {
    SoundFile* sf = Document();
    MarkNewEntries(depth, status == kExitOk);
    if (status != kExitOk) {
        MessageBoxW(g_editor.main, Widen(why).c_str(), L"Zelmar", MB_OK | MB_ICONERROR);
        UpdateStatus();
        return;
    }
    OnDocumentChanged(kUpdateLength, 0, sf->lengthSamples - 1);
    SetSelection(sf->selStart, sf->selEnd, sf->channelSelect);
    SetCursor(sf->cursorPos);
    std::string note;
    for (const std::string& n : notes)
        note += (note.empty() ? "" : "; ") + n;
    Say(note);
    UpdateTitle();
}

int Edit(const HostEdit& edit) {
    SoundFile* sf = Document();
    StopPlayback();
    sf->hwndOwner = g_editor.main;
    sf->channelSelect = g_editor.channel;
    const int32_t depth = ZkUndoDepth(sf);
    std::vector<std::string> notes;
    std::string why;
    const int status = ApplyHostEdit(sf, edit, &notes, &why);
    // The journal's line: the range an edit removes or replaces, where a clip goes.
    Step step;
    step.channel = edit.kind == HostEdit::Kind::ReplaceLane || edit.kind == HostEdit::Kind::Mix
                       ? edit.channel
                       : 2;
    const bool ranged = edit.kind == HostEdit::Kind::Delete || edit.kind == HostEdit::Kind::Crop ||
                        (edit.kind == HostEdit::Kind::Insert && edit.frames > 0);
    step.hasSelect = ranged;
    step.selFirst = ranged && edit.kind == HostEdit::Kind::Insert ? edit.at : edit.first;
    step.selLast = step.selFirst + edit.frames - 1;
    step.cursor = ranged ? step.selFirst : edit.at;
    Journal(edit.undoText, step, false, "", status == kExitOk ? "ok" : "failed: " + why);
    AfterEdit(depth, status, why, notes);
    return status;
}

// The selection as an edit's range; false (with the reason in the status bar) when there is
// none or it lies in one lane of a stereo sound, which Delete, Cut and Crop refuse.
bool BothLanesSelected(const char* what) {
    if (!HasSelection()) {
        Say(std::string(what) + " needs a selection");
        return false;
    }
    if (OneLane()) {
        Say(std::string(what) + " works on both channels: they must keep one length");
        MessageBeep(MB_ICONWARNING);
        return false;
    }
    return true;
}

HostEdit RangeEdit(HostEdit::Kind kind, const char* text) {
    HostEdit edit;
    edit.kind = kind;
    edit.first = g_editor.selFirst;
    edit.frames = g_editor.selLast - g_editor.selFirst + 1;
    edit.undoText = text;
    return edit;
}

bool Copy() {
    if (!HasSelection()) return Say("Copy needs a selection"), false;
    SoundFile* sf = Document();
    SoundFile* clip = ZkCopyFrames(sf, g_editor.selFirst, g_editor.selLast - g_editor.selFirst + 1,
                                   OneLane() ? g_editor.channel : 2, nullptr);
    if (!clip) {
        MessageBoxW(g_editor.main, Widen(KernelError()).c_str(), L"Zelmar", MB_OK | MB_ICONERROR);
        return false;
    }
    TakeClip(clip);
    Say("Copied " + FormatTime(clip->lengthSamples) +
        (clip->channels == 1 && sf->channels == 2 ? " of one channel" : ""));
    return true;
}

void Cut() {
    if (BothLanesSelected("Cut") && Copy()) Edit(RangeEdit(HostEdit::Kind::Delete, "Cut"));
}

void Paste() {
    SoundFile* clip = ClipToPaste();
    if (!clip) return;
    SoundFile* sf = Document();
    HostEdit edit;
    edit.clip = clip;
    edit.undoText = "Paste";
    if (clip->channels == 1 && sf->channels == 2 && OneLane()) {
        // A mono clip into one lane replaces samples there; the length stays.
        edit.kind = HostEdit::Kind::ReplaceLane;
        edit.channel = g_editor.channel;
        edit.at = HasSelection() ? g_editor.selFirst : g_editor.cursor;
    } else if (OneLane() && HasSelection()) {
        // Replacing a selection of one lane by a stereo clip would change both channels' length.
        Say("A stereo clip replaces a selection of both channels, not of one");
        MessageBeep(MB_ICONWARNING);
        return;
    } else {
        edit.kind = HostEdit::Kind::Insert;
        edit.at = HasSelection() ? g_editor.selFirst : g_editor.cursor;
        edit.frames = HasSelection() ? g_editor.selLast - g_editor.selFirst + 1 : 0;
    }
    Edit(edit);
}

// The level in hundredths of a dB typed into a control; false when it is not a number in
// -100..+40 dB.
bool ReadLevel(HWND dialog, int id, int32_t* centi) {
    wchar_t text[32] = L"";
    GetDlgItemTextW(dialog, id, text, 32);
    wchar_t* end = nullptr;
    const double db = std::wcstod(text, &end);
    if (end == text || *end != 0 || !(db >= -100 && db <= 40)) return false;
    *centi = static_cast<int32_t>(std::lround(db * 100));
    return true;
}

int32_t g_mixLevels[2] = {0, 0}; // the last levels, offered again

// Ends a dialog with OK or Cancel; the message was handled.
INT_PTR Close(HWND dialog, int id) {
    EndDialog(dialog, id);
    return TRUE;
}

INT_PTR CALLBACK PasteMixProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        for (int c = 0; c < 2; ++c) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", g_mixLevels[c] / 100.0);
            SetDlgItemTextA(dialog, c ? IDC_MIX_RIGHT : IDC_MIX_LEFT, text);
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            int32_t levels[2];
            if (!ReadLevel(dialog, IDC_MIX_LEFT, &levels[0]) ||
                !ReadLevel(dialog, IDC_MIX_RIGHT, &levels[1])) {
                MessageBoxW(dialog, L"A level is a number of dB from -100 to 40.", L"Paste Mix",
                            MB_OK | MB_ICONEXCLAMATION);
                return TRUE;
            }
            g_mixLevels[0] = levels[0];
            g_mixLevels[1] = levels[1];
            return Close(dialog, IDOK);
        }
        return LOWORD(wParam) == IDCANCEL ? Close(dialog, IDCANCEL) : FALSE;
    default:
        return FALSE;
    }
}

void PasteMix() {
    SoundFile* clip = ClipToPaste();
    if (!clip) return;
    if (DialogBoxParamW(g_editor.instance, MAKEINTRESOURCEW(IDD_PASTE_MIX), g_editor.main,
                        PasteMixProc, 0) != IDOK)
        return;
    HostEdit edit;
    edit.kind = HostEdit::Kind::Mix;
    edit.clip = clip;
    edit.at = HasSelection() ? g_editor.selFirst : g_editor.cursor;
    edit.channel = OneLane() ? g_editor.channel : 2;
    edit.levels[0] = g_mixLevels[0];
    edit.levels[1] = g_mixLevels[1];
    edit.undoText = "Paste Mix";
    Edit(edit);
}

void InsertFile() {
    const std::string path = ChooseFile(false, "");
    if (path.empty()) return;
    LoadedSound file;
    std::string why;
    if (!ScanInput(path, &file, &why) || !LoadOnDemand(&file, 0, &why)) {
        MessageBoxW(g_editor.main, Widen(why).c_str(), L"Zelmar", MB_OK | MB_ICONERROR);
        return;
    }
    HostEdit edit;
    edit.kind = HostEdit::Kind::Insert;
    edit.clip = file.sf;
    edit.at = g_editor.cursor;
    edit.undoText = "Insert File";
    Edit(edit);
}

void SaveSelectionAs() {
    if (!HasSelection()) return Say("Save Selection As needs a selection");
    SoundFile* sf = Document();
    const std::string path = ChooseFile(true, "");
    if (path.empty()) return;
    DocumentHolder part(ZkCopyFrames(sf, g_editor.selFirst,
                                     g_editor.selLast - g_editor.selFirst + 1,
                                     OneLane() ? g_editor.channel : 2, nullptr));
    std::string why = part.sf ? "" : KernelError();
    if (!part.sf || !CheckOutputPath(path, &why) || !SaveDocument(part.sf, nullptr, path, &why)) {
        MessageBoxW(g_editor.main, Widen(why).c_str(), L"Zelmar", MB_OK | MB_ICONERROR);
        return;
    }
    Say("Saved the selection as " + path);
}

// An empty document of the format given (44100 Hz, stereo, 16-bit by default; the format of the
// document shown when there is one).
std::unique_ptr<LoadedSound> EmptyDocument(int32_t rate, int32_t channels, int32_t bits) {
    auto sound = std::make_unique<LoadedSound>();
    const ZkDocumentSetup setup{rate, channels, bits, kEditorBlockSize, nullptr};
    sound->sf = ZkCreateDocument(&setup, nullptr, 0);
    if (!sound->sf) return nullptr;
    return sound;
}

struct NewChoice {
    int32_t rate = 44100, channels = 2, bits = 16;
    bool fromClipboard = false;
};

INT_PTR CALLBACK NewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* choice = reinterpret_cast<NewChoice*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        choice = reinterpret_cast<NewChoice*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetDlgItemInt(dialog, IDC_NEW_RATE, static_cast<UINT>(choice->rate), FALSE);
        CheckRadioButton(dialog, IDC_NEW_MONO, IDC_NEW_STEREO,
                         choice->channels == 1 ? IDC_NEW_MONO : IDC_NEW_STEREO);
        CheckRadioButton(dialog, IDC_NEW_8BIT, IDC_NEW_16BIT,
                         choice->bits == 8 ? IDC_NEW_8BIT : IDC_NEW_16BIT);
        EnableWindow(GetDlgItem(dialog, IDC_NEW_CLIPBOARD), CanPaste());
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            BOOL ok = FALSE;
            const UINT rate = GetDlgItemInt(dialog, IDC_NEW_RATE, &ok, FALSE);
            if (!ok || rate < 1000 || rate > 384000) {
                MessageBoxW(dialog, L"The sample rate is a number of Hz from 1000 to 384000.",
                            L"New", MB_OK | MB_ICONEXCLAMATION);
                return TRUE;
            }
            choice->rate = static_cast<int32_t>(rate);
            choice->channels = IsDlgButtonChecked(dialog, IDC_NEW_MONO) ? 1 : 2;
            choice->bits = IsDlgButtonChecked(dialog, IDC_NEW_8BIT) ? 8 : 16;
            choice->fromClipboard = IsDlgButtonChecked(dialog, IDC_NEW_CLIPBOARD) == BST_CHECKED;
            return Close(dialog, IDOK);
        }
        return LOWORD(wParam) == IDCANCEL ? Close(dialog, IDCANCEL) : FALSE;
    default:
        return FALSE;
    }
}

void NewDocument() {
    NewChoice choice;
    if (SoundFile* sf = Document()) {
        choice.rate = sf->samplesPerSec;
        choice.channels = sf->channels;
        choice.bits = sf->bitsPerSample;
    }
    if (DialogBoxParamW(g_editor.instance, MAKEINTRESOURCEW(IDD_NEW), g_editor.main, NewProc,
                        reinterpret_cast<LPARAM>(&choice)) != IDOK ||
        !AskSaveChanges())
        return;
    SoundFile* clip = choice.fromClipboard ? ClipToPaste() : nullptr;
    if (choice.fromClipboard && !clip) return;
    // The clipboard's document in its own format; the clip itself stays on the clipboard.
    std::unique_ptr<LoadedSound> sound =
        clip ? EmptyDocument(clip->samplesPerSec, clip->channels, clip->bitsPerSample)
             : EmptyDocument(choice.rate, choice.channels, choice.bits);
    if (!sound) {
        MessageBoxW(g_editor.main, Widen(KernelError()).c_str(), L"Zelmar", MB_OK | MB_ICONERROR);
        return;
    }
    if (clip) {
        DocumentHolder whole(ZkCopyFrames(clip, 0, clip->lengthSamples, 2, nullptr));
        if (!whole.sf) {
            MessageBoxW(g_editor.main, Widen(KernelError()).c_str(), L"Zelmar",
                        MB_OK | MB_ICONERROR);
            return;
        }
        ZkCloseDocument(sound->sf);
        sound->sf = whole.sf;
        whole.sf = nullptr;
    }
    ShowDocument(std::move(sound), "", nullptr);
}

// Closes the document: the window shows an empty one of the same format ("Untitled").
void CloseDocument() {
    SoundFile* sf = Document();
    if (!sf || !AskSaveChanges()) return;
    std::unique_ptr<LoadedSound> empty =
        EmptyDocument(sf->samplesPerSec, sf->channels, sf->bitsPerSample);
    if (empty) ShowDocument(std::move(empty), "", nullptr);
}

} // namespace

bool IsEditOperationId(int id) {
    return (id >= IDM_EDIT_CUT && id <= IDM_EDIT_PASTE_MIX) || id == IDM_FILE_NEW ||
           id == IDM_FILE_CLOSE || id == IDM_FILE_SAVE_SELECTION;
}

bool CanPaste() {
    return (g_clip && g_clip->sf) || IsClipboardFormatAvailable(CF_WAVE);
}

void RunEditOperation(int id) {
    if (!Document()) return;
    switch (id) {
    case IDM_EDIT_CUT:
        Cut();
        break;
    case IDM_EDIT_COPY:
        Copy();
        break;
    case IDM_EDIT_PASTE:
        Paste();
        break;
    case IDM_EDIT_PASTE_MIX:
        PasteMix();
        break;
    case IDM_EDIT_DELETE:
        if (BothLanesSelected("Delete")) Edit(RangeEdit(HostEdit::Kind::Delete, "Delete"));
        break;
    case IDM_EDIT_CROP:
        if (BothLanesSelected("Crop")) Edit(RangeEdit(HostEdit::Kind::Crop, "Crop"));
        break;
    case IDM_EDIT_INSERT_FILE:
        InsertFile();
        break;
    case IDM_FILE_SAVE_SELECTION:
        SaveSelectionAs();
        break;
    case IDM_FILE_NEW:
        NewDocument();
        break;
    case IDM_FILE_CLOSE:
        CloseDocument();
        break;
    default:
        break;
    }
}

void OnClipboardMessage(UINT message, WPARAM wParam) {
    switch (message) {
    case WM_RENDERFORMAT:
        if (wParam == CF_WAVE)
            if (HGLOBAL memory = RenderClip()) SetClipboardData(CF_WAVE, memory);
        break;
    case WM_RENDERALLFORMATS:
        // The editor ends while it owns the clipboard: the clip stays for other programs.
        if (OpenClipboard(g_editor.main)) {
            if (GetClipboardOwner() == g_editor.main)
                if (HGLOBAL memory = RenderClip()) SetClipboardData(CF_WAVE, memory);
            CloseClipboard();
        }
        break;
    case WM_DESTROYCLIPBOARD:
        // Another program took the clipboard; our clip stays until the next paste asks.
        break;
    default:
        break;
    }
}

} // namespace zm
