// The real modal frame of PresetDialogBox.
//
//   Preset: [ combo box: built-in and stored presets ] [Save] [Delete]
//   +------------------------------------------+
//   |  the command's own dialog, as a child     |
//   +------------------------------------------+
//   [Preview] [Help]                     [OK] [Cancel]
//   status text, as many lines as it needs
//
// Choosing a preset loads it (PDM_GETPARAMS i or the stored values) into the live block and
// shows it (PDM_SETPARAMS). Save stores the controls' values (PDM_GETPARAMS -1) under the name
// typed into the combo box; Delete removes a stored preset. Preview processes a copy of the
// document with the controls' values and plays the range the dialog asks for. OK reads the
// controls and validates them; an invalid block beeps and keeps the dialog open.
#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame_internal.h"
#include "zelkrn32_ext.h"

// Runs a command's dialog inside a modal frame that is built entirely at run time: RunFrameDialog
// passes an empty template, and on WM_INITDIALOG InitFrame creates the child dialog, the preset
// list and the buttons. Later commands go through FrameProc to the handlers, which find their
// state through DWL_USER. Values travel between the child and the record's live block as PDM
// messages; saving, previewing and confirming read the controls into a scratch copy first, so a
// refused read leaves the live block alone. Playback state is module-wide, and StopPreviewPlayback
// has to run before the playing buffer or document copy is replaced.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// The linker places __ImageBase at the start of the module, so its address is the module handle,
// with no need to keep the one given to DllMain.
HINSTANCE ThisModule() {
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

// Each list item's data is a tag plus an index: built-in preset 3 is 0x10003, stored preset 1 is
// 0x20001. Built-in indexes must stay below 0x10000, or they would read as stored ones.
enum : LPARAM { kBuiltinTag = 0x10000, kStoredTag = 0x20000 };
const char kDefaultLabel[] = "(Default)"; // row 0, the command's defaults

// Made by InitFrame and deleted at WM_NCDESTROY; `info` belongs to the caller. The item data of
// the combo box holds indexes into `stored`, so the vector and the list must be refilled together.
struct FrameState {
    PresetDialogInfo* info;
    HWND child;
    std::vector<BuiltinPreset> builtins;
    std::vector<StoredPreset> stored;
};

// Null until InitFrame has stored the state and again after WM_NCDESTROY.
FrameState* StateOf(HWND frame) {
    return reinterpret_cast<FrameState*>(GetWindowLongA(frame, DWL_USER));
}

// Keeps `frame` (of size w x h) wholly inside the work area of its monitor, moved as little as
// possible.
POINT InsideWorkArea(const RECT& work, int x, int y, int w, int h) {
    // Right and bottom are corrected first, left and top last, so a frame larger than the work
    // area keeps its top left corner visible. With a work area of 0 to 1000, a 400 wide frame at
    // 700 moves to 600; a 1200 wide one goes to -200 and then back to 0.
    if (x > work.right - w) x = work.right - w;
    if (y > work.bottom - h) y = work.bottom - h;
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    return POINT{x, y};
}

// `fallback` picks the monitor when the window is null or lies on none. If the monitor cannot be
// queried, the primary monitor's work area is used.
RECT WorkAreaFor(HWND window, DWORD fallback) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoA(MonitorFromWindow(window, fallback), &mi)) return mi.rcWork;
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Centred on the owner when the user sees it, else on the screen; never beyond the work area
// (the editor's command line owns its dialogs with a hidden window that may be anywhere).
void PlaceFrame(HWND frame, int w, int h) {
    HWND owner = GetWindow(frame, GW_OWNER);
    // A minimized window still counts as visible, but its rectangle lies far off the screen, hence
    // the separate IsIconic test.
    const bool seen = owner && IsWindowVisible(owner) && !IsIconic(owner);
    const RECT work = seen ? WorkAreaFor(owner, MONITOR_DEFAULTTONEAREST)
                           : WorkAreaFor(nullptr, MONITOR_DEFAULTTOPRIMARY);
    RECT around = work;
    if (seen) GetWindowRect(owner, &around);
    const POINT at = InsideWorkArea(work, around.left + (around.right - around.left - w) / 2,
                                    around.top + (around.bottom - around.top - h) / 2, w, h);
    SetWindowPos(frame, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The status line wraps its text (a word longer than the line breaks too) and grows, with the
// frame, until every line shows.
const UINT kStatusFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

// Measures the text at the line's present width and adds the missing height to both the status
// control and the frame. It only grows: a shorter text later leaves the height as it is. If three
// lines need 39 pixels and the control has 26, both gain 13.
void FitStatus(HWND frame) {
    HWND status = GetDlgItem(frame, kFrameStatus);
    if (status == nullptr) return;
    char text[1024] = "";
    GetWindowTextA(status, text, sizeof text);
    RECT client;
    GetClientRect(status, &client);
    RECT need{0, 0, client.right, 0};
    HDC dc = GetDC(status);
    // A fresh DC carries the system font, so the control's own font must be selected or the
    // measured height would not match what is drawn.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(status, WM_GETFONT, 0, 0)));
    DrawTextA(dc, text, -1, &need, kStatusFormat | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(status, dc);
    const int grow = need.bottom - client.bottom;
    if (grow <= 0) return;
    RECT r;
    GetWindowRect(status, &r);
    SetWindowPos(status, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(frame, &r);
    const int w = r.right - r.left, h = r.bottom - r.top + grow;
    // The top left corner stays put unless the taller frame would pass the bottom of the work
    // area; then it moves up.
    const POINT at =
        InsideWorkArea(WorkAreaFor(frame, MONITOR_DEFAULTTONEAREST), r.left, r.top, w, h);
    SetWindowPos(frame, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The text is set first because FitStatus reads it back from the control. Usable only once
// InitFrame has made the status control; before that nothing would show.
void SetStatus(HWND frame, const std::string& text) {
    SetDlgItemTextA(frame, kFrameStatus, text.c_str());
    FitStatus(frame);
}

// The width a name of the preset list needs in the box or the dropped-down list: the longest
// one's, with the borders, the margins and the arrow or scroll bar.
int PresetListWidth(HWND combo) {
    HDC dc = GetDC(combo);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(combo, WM_GETFONT, 0, 0)));
    int longest = 0;
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, i, 0);
        // Skips empty names and the negative error result, which must not reach the size
        // calculation below.
        if (length <= 0) continue;
        // One more character than the reported length, for the terminator that CB_GETLBTEXT
        // writes.
        std::string item(static_cast<size_t>(length) + 1, '\0');
        SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
        SIZE extent{};
        GetTextExtentPoint32A(dc, item.c_str(), static_cast<int>(length), &extent);
        if (extent.cx > longest) longest = extent.cx;
    }
    SelectObject(dc, old);
    ReleaseDC(combo, dc);
    return longest + GetSystemMetrics(SM_CXVSCROLL) + 4 * GetSystemMetrics(SM_CXEDGE) + 8;
}

// The drop-down list as wide as its longest name, at least as wide as the box: Channel
// Converter's names differ only at their ends.
void FitPresetList(HWND combo) {
    RECT box;
    GetWindowRect(combo, &box);
    // With a 150 pixel box, a list needing 180 drops down 180 wide, and one needing 90 still gets
    // 150.
    int width = PresetListWidth(combo);
    if (width < box.right - box.left) width = box.right - box.left;
    SendMessageA(combo, CB_SETDROPPEDWIDTH, width, 0);
}

// A scratch copy of the live block. Callers let the dialog or the parser write into it and decide
// afterwards whether the result may be used.
std::vector<int32_t> BlockCopy(const PresetDialogInfo* info) {
    std::vector<int32_t> block(info->paramsSize / 4);
    memcpy(block.data(), info->params, info->paramsSize);
    return block;
}

// Shows `name` in the box when the list has it (nothing for an empty name).
void SelectPresetName(HWND combo, const std::string& name) {
    if (name.empty()) return;
    // The search covers the whole list and ignores case. CB_SETCURSEL sends no CBN_SELCHANGE, so
    // showing a name here does not load the preset again.
    const LRESULT i = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(name.c_str()));
    if (i >= 0) SendMessageA(combo, CB_SETCURSEL, i, 0);
}

// Rebuilds list and vectors in one go: old items go first, since their data index the old
// `stored`. The built-in presets are asked from the child again each time, so the child must exist
// before the first call.
void FillPresetList(HWND frame, const std::string& select) {
    FrameState* st = StateOf(frame);
    HWND combo = GetDlgItem(frame, kFramePresetList);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    st->builtins = ListBuiltinPresets(st->child, st->info);
    st->stored = ListStoredPresets(st->info);
    for (const BuiltinPreset& p : st->builtins) {
        const std::string label = p.name.empty() ? kDefaultLabel : p.name;
        const LRESULT i =
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
        SendMessageA(combo, CB_SETITEMDATA, i, kBuiltinTag + p.index);
    }
    for (size_t k = 0; k < st->stored.size(); ++k) {
        const LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0,
                                       reinterpret_cast<LPARAM>(st->stored[k].name.c_str()));
        SendMessageA(combo, CB_SETITEMDATA, i, kStoredTag + static_cast<LPARAM>(k));
    }
    SelectPresetName(combo, select);
    FitPresetList(combo);
}

// Acts on the selected item rather than the typed text. The live block is written first and then
// shown through PDM_SETPARAMS; a preset that cannot be read returns before that step and leaves
// the controls as they were.
void LoadChosenPreset(HWND frame) {
    FrameState* st = StateOf(frame);
    HWND combo = GetDlgItem(frame, kFramePresetList);
    const LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (sel < 0) return;
    const LPARAM data = SendMessageA(combo, CB_GETITEMDATA, sel, 0);
    PresetDialogInfo* info = st->info;
    // The stored tag is the larger one, so a single comparison separates the kinds: 0x20001 gives
    // stored[1], while 0x10003 falls to the other branch and asks the dialog for preset 3.
    if (data >= kStoredTag) {
        const StoredPreset& p = st->stored[data - kStoredTag];
        std::vector<int32_t> block = BlockCopy(info);
        std::string why;
        // Parsed into a copy, so values that fail halfway do not leave the live block partly
        // overwritten.
        if (!ParseValues(info->format, p.values.c_str(), block.data(), info->paramsSize, &why)) {
            SetStatus(frame, "Preset \"" + p.name + "\" does not fit: " + why);
            return;
        }
        memcpy(info->params, block.data(), info->paramsSize);
    } else if (SendPdm(st->child, PDM_GETPARAMS, static_cast<WORD>(data - kBuiltinTag),
                       info->params) == 0) {
        return;
    }
    SendPdm(st->child, PDM_SETPARAMS, 0, info->params);
    SetStatus(frame, "");
}

// Reads the edit part of the box, so it also returns a typed name that is not in the list. At most
// 127 characters.
std::string ComboText(HWND frame) {
    char text[128] = "";
    GetDlgItemTextA(frame, kFramePresetList, text, sizeof text);
    return text;
}

void SavePreset(HWND frame) {
    FrameState* st = StateOf(frame);
    // An unfit name comes back empty. The loop below then matches nothing, and StorePreset refuses
    // the name with the reason to show.
    const std::string name = CleanPresetName(ComboText(frame));
    for (const BuiltinPreset& p : st->builtins) {
        // Compared by the label shown in the list and without case, so "(default)" is refused as
        // well as the named built-in presets.
        const std::string label = p.name.empty() ? kDefaultLabel : p.name;
        if (!name.empty() && lstrcmpiA(label.c_str(), name.c_str()) == 0) {
            SetStatus(frame, "A built-in preset has that name.");
            return;
        }
    }
    std::vector<int32_t> block = BlockCopy(st->info);
    // 0xFFFF is -1 as a 16-bit index: the dialog answers with the values in its controls instead
    // of a preset's.
    if (SendPdm(st->child, PDM_GETPARAMS, 0xFFFF, block.data()) == 0) {
        MessageBeep(0);
        return;
    }
    std::string error;
    if (!StorePreset(st->info, name, block.data(), &error)) {
        SetStatus(frame, error);
        return;
    }
    // The refill picks up the new entry and selects it, which needs the preset to be in the store
    // already.
    FillPresetList(frame, name);
    SetStatus(frame, "Stored \"" + name + "\".");
}

// Looks for the box's text among the stored presets, ignoring case. A built-in or unknown name
// matches none and reaches the last message; nothing is removed until the question is answered
// with Yes.
void DeletePreset(HWND frame) {
    FrameState* st = StateOf(frame);
    const std::string name = ComboText(frame);
    for (const StoredPreset& p : st->stored) {
        if (lstrcmpiA(p.name.c_str(), name.c_str()) != 0) continue;
        const std::string question = "Delete the preset \"" + p.name + "\"?";
        if (MessageBoxA(frame, question.c_str(), st->info->title, MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
            return;
        DeleteStoredPreset(st->info, p.name);
        FillPresetList(frame, "");
        SetDlgItemTextA(frame, kFramePresetList, "");
        SetStatus(frame, "Deleted \"" + p.name + "\".");
        return;
    }
    SetStatus(frame, "Only stored presets can be deleted.");
}

// ---- Playing a preview ----

using PlaySoundFn = BOOL(WINAPI*)(LPCSTR, HMODULE, DWORD);
// Asynchronous playback reads this memory after PlaySound has returned, so it must outlive the
// call and may be replaced or cleared only once the sound is stopped.
std::vector<char> g_playing; // the WAV image being played
// Read by both playback routes. When it is off, a preview is still processed, just not heard.
bool g_playbackEnabled = true;
ZuPreviewPlayer g_player{};        // the host's player; play null: PlaySound
// Owned here while set: StopPreviewPlayback closes it, and null means that the host's player holds
// no copy.
SoundFile* g_playerCopy = nullptr; // the preview copy the host's player is reading

// Looked up once, and a failure is remembered too: the entry then stays null and Play returns
// false. The library is never freed, which keeps the pointer valid.
PlaySoundFn PlaySoundEntry() {
    static PlaySoundFn entry;
    static bool looked;
    if (!looked) {
        looked = true;
        if (HMODULE winmm = LoadLibraryA("winmm.dll"))
            entry = reinterpret_cast<PlaySoundFn>(GetProcAddress(winmm, "PlaySoundA"));
    }
    return entry;
}

// Writes the low `bytes` bytes of the value, lowest first, as WAV headers need: 44100 (0xAC44) in
// four bytes becomes 44 AC 00 00. The vector must already be long enough.
void PutLE(std::vector<char>& v, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        v[at + i] = static_cast<char>(value >> (8 * i));
}

// Plays the selection of `copy` (one channel when a stereo copy has one selected), looped when
// the dialog asked for it. Longer ranges are cut at 64 MB of sound.
bool Play(SoundFile* copy, bool looped) {
    PlaySoundFn play = PlaySoundEntry();
    if (play == nullptr || !g_playbackEnabled) return false;
    // Has to come before g_playing changes, because a running sound still reads from it.
    StopPreviewPlayback();
    const int32_t first = copy->selStart;
    // selEnd is the last frame included, hence the + 1: a selection from 100 to 199 is 100 frames.
    int32_t count = copy->selEnd - copy->selStart + 1;
    const int channels = copy->channels;
    // A channelSelect of 2 means both channels; 0 or 1 on a stereo copy makes the output mono.
    const int outChannels = channels == 2 && copy->channelSelect != 2 ? 1 : channels;
    // The limit counts the 16-bit samples read, with all channels: 67108864 bytes allow 16777216
    // stereo frames or 33554432 mono ones.
    const int32_t maxFrames = (64 << 20) / (2 * channels);
    if (count > maxFrames) count = maxFrames;
    if (count <= 0) return false;
    std::vector<int16_t> frames(static_cast<size_t>(count) * channels);
    const int32_t got = ZkReadFrames(copy, first, count, frames.data());
    if (got <= 0) return false;
    // All sizes follow the frames really read, which may be fewer than asked for, so the header
    // never announces more sound than there is.
    const uint32_t dataBytes = static_cast<uint32_t>(got) * outChannels * 2;
    std::vector<char> wav(44 + dataBytes);
    memcpy(&wav[0], "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 + dataBytes - 8.
    PutLE(wav, 4, 36 + dataBytes, 4);
    memcpy(&wav[8], "WAVEfmt ", 8);
    PutLE(wav, 16, 16, 4);
    PutLE(wav, 20, 1, 2);
    PutLE(wav, 22, outChannels, 2);
    PutLE(wav, 24, copy->samplesPerSec, 4);
    // Bytes per second: 44100 Hz in 16-bit stereo gives 44100 * 2 * 2 = 176400.
    PutLE(wav, 28, copy->samplesPerSec * outChannels * 2, 4);
    PutLE(wav, 32, outChannels * 2, 2);
    PutLE(wav, 34, 16, 2);
    memcpy(&wav[36], "data", 4);
    PutLE(wav, 40, dataBytes, 4);
    auto* out = reinterpret_cast<int16_t*>(&wav[44]);
    for (int32_t f = 0; f < got; ++f) {
        if (outChannels == channels) {
            for (int c = 0; c < channels; ++c)
                out[f * channels + c] = frames[f * channels + c];
        } else {
            // Samples are interleaved, so with channelSelect 1 frame 3 is taken from sample 3 * 2
            // + 1 = 7.
            out[f] = frames[f * 2 + copy->channelSelect];
        }
    }
    // The image moves into the global before PlaySound gets its address, so the pointer does not
    // refer to the local vector that ends with this function.
    g_playing.swap(wav);
    return play(g_playing.data(), nullptr,
                SND_MEMORY | SND_ASYNC | SND_NODEFAULT | (looped ? SND_LOOP : 0)) != 0;
}

// Processes a clone with the controls' present values, so neither the document nor the live block
// is written here. The clone is closed at the end unless the host's player has taken it over.
void Preview(HWND frame) {
    FrameState* st = StateOf(frame);
    PresetDialogInfo* info = st->info;
    std::vector<int32_t> block = BlockCopy(info);
    if (SendPdm(st->child, PDM_GETPARAMS, 0xFFFF, block.data()) == 0) {
        MessageBeep(0);
        return;
    }
    SoundFile* copy = info->soundFile ? ZkCloneDocument(info->soundFile) : nullptr;
    if (copy == nullptr) {
        SetStatus(frame, "No preview copy could be made.");
        return;
    }
    SetStatus(frame, "Processing the preview...");
    HCURSOR old = SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
    const int done = RunPreview(st->child, info, copy, block.data());
    SetCursor(old);
    // RunPreview fills the outcome record, so this is read after it; -1 in the fourth play value
    // asks for a loop.
    const bool looped = PreviewOutcome().play[3] == -1;
    if (!done) {
        SetStatus(frame, "The preview was not processed.");
    } else if (g_player.play != nullptr) {
        // The host's player reads the copy while it plays: it stays open until stopped.
        StopPreviewPlayback();
        const int played = g_playbackEnabled ? g_player.play(g_player.context, copy, copy->selStart,
                                                             copy->selEnd - copy->selStart + 1,
                                                             copy->channelSelect, looped)
                                             : 0;
        // Only a result of 1 means that the player is reading the copy. Clearing `copy` hands it
        // to g_playerCopy and keeps the close below from pulling it away during playback.
        if (played == 1) {
            g_playerCopy = copy;
            copy = nullptr;
        }
        SetStatus(frame, played == 1    ? "Playing the preview."
                         : played == -1 ? "Preview processed; there is no audio device."
                                        : "Preview processed.");
    } else {
        // Play copies the samples into its own WAV image, so on this route the document copy can
        // be closed at once.
        SetStatus(frame, Play(copy, looped) ? "Playing the preview." : "Preview processed.");
    }
    if (copy) ZkCloseDocument(copy);
}

void Confirm(HWND frame) {
    FrameState* st = StateOf(frame);
    std::vector<int32_t> block = BlockCopy(st->info);
    // The controls are read first and validated only if that worked. Either refusal keeps the
    // frame open with the live block unchanged.
    if (SendPdm(st->child, PDM_GETPARAMS, 0xFFFF, block.data()) == 0 ||
        SendPdm(st->child, PDM_VALIDATE, 0, block.data()) == 0) {
        MessageBeep(0);
        return;
    }
    memcpy(st->info->params, block.data(), st->info->paramsSize);
    // Replaces the outcome 2 that RunFrameDialog set in advance; the 0 given to EndDialog becomes
    // the function's success result.
    SetOutcome(1, "");
    EndDialog(frame, 0);
}

HWND AddControl(HWND frame, const char* cls, const char* text, DWORD style, int id, RECT r) {
    HWND c =
        CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, frame,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), nullptr);
    // Windows made with CreateWindowEx start with the system font, so each control is given the
    // frame's dialog font.
    SendMessageA(c, WM_SETFONT, SendMessageA(frame, WM_GETFONT, 0, 0), FALSE);
    return c;
}

// Converts dialog units to pixels for the frame's font. With x and y 0, the right and bottom of
// the result are simply the width and height, which InitFrame uses for its margins and button
// sizes.
RECT Dlu(HWND frame, int x, int y, int w, int h) {
    RECT r{x, y, x + w, y + h};
    MapDialogRect(frame, &r);
    return r;
}

// The access letters the command's own controls take (the letter after a single '&' in each
// caption), upper case.
BOOL CALLBACK CollectAccessKey(HWND control, LPARAM out) {
    char text[256] = "";
    GetWindowTextA(control, text, sizeof text);
    for (const char* p = text; *p; ++p) {
        if (*p != '&') continue;
        if (p[1] == '&') {
            ++p;
            continue;
        }
        if (p[1])
            reinterpret_cast<std::string*>(out)->push_back(
                static_cast<char>(reinterpret_cast<UINT_PTR>(CharUpperA(
                    reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(static_cast<BYTE>(p[1])))))));
        break;
    }
    return TRUE;
}

// `caption` (its preferred access letter marked with '&') with the '&' before the preferred
// letter when no control so far takes it, else before the first of its other letters that is
// free (`taken` grows by the one chosen): the frame's buttons never steal a letter of the
// command's template. Without a free letter the caption has none.
std::string WithAccessKey(const char* caption, std::string* taken) {
    std::string text = caption;
    const size_t marked = text.find('&');
    if (marked != std::string::npos) text.erase(marked, 1);
    auto upper = [](char c) {
        return static_cast<char>(static_cast<UINT_PTR>(reinterpret_cast<UINT_PTR>(
            CharUpperA(reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(static_cast<BYTE>(c)))))));
    };
    std::vector<size_t> order;
    if (marked != std::string::npos) order.push_back(marked);
    for (size_t i = 0; i < text.size(); ++i)
        if (i != marked) order.push_back(i);
    for (size_t i : order) {
        if (!IsCharAlphaNumericA(text[i]) || taken->find(upper(text[i])) != std::string::npos)
            continue;
        taken->push_back(upper(text[i]));
        text.insert(i, 1, '&');
        break;
    }
    return text;
}

// What RunFrameDialog hands to WM_INITDIALOG. It lives on that function's stack, which holds for
// the whole modal loop.
struct FrameStart {
    PresetDialogInfo* info;
    const ZuDialogScript* script;
};

BOOL InitFrame(HWND frame, const FrameStart& start) {
    PresetDialogInfo* info = start.info;
    auto* st = new FrameState{info, nullptr, {}, {}};
    SetWindowLongA(frame, DWL_USER, reinterpret_cast<LONG>(st));
    std::string error;
    st->child = CreateCommandDialog(info, frame, true, &error);
    if (st->child == nullptr) {
        SetOutcome(2, error);
        EndDialog(frame, -1);
        return TRUE;
    }
    char caption[256] = "";
    GetWindowTextA(st->child, caption, sizeof caption);
    SetWindowTextA(frame, caption[0] ? caption : (info->title ? info->title : ""));
    SendPdm(st->child, PDM_SETPARAMS, 0, info->params);

    const RECT margin = Dlu(frame, 0, 0, 7, 7), button = Dlu(frame, 0, 0, 50, 14);
    const int m = margin.right, bw = button.right, bh = button.bottom;
    RECT childRect;
    GetWindowRect(st->child, &childRect);
    const int cw = childRect.right - childRect.left, ch = childRect.bottom - childRect.top;

    // The frame's access letters: each caption's usual one, or another the template leaves free.
    std::string taken;
    EnumChildWindows(st->child, CollectAccessKey, reinterpret_cast<LPARAM>(&taken));
    const std::string presetLabel = WithAccessKey("&Preset:", &taken);
    const std::string saveLabel = WithAccessKey("&Save", &taken);
    const std::string deleteLabel = WithAccessKey("&Delete", &taken);
    const std::string previewLabel = WithAccessKey("Pre&view", &taken);
    const std::string helpLabel = WithAccessKey("&Help", &taken);

    RECT label = Dlu(frame, 7, 9, 28, 8);
    AddControl(frame, "STATIC", presetLabel.c_str(), 0, -1, label);
    RECT combo = Dlu(frame, 36, 7, 120, 120);
    HWND list =
        AddControl(frame, "COMBOBOX", "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP,
                   kFramePresetList, combo);
    SendMessageA(list, CB_LIMITTEXT, kPresetNameMax, 0);
    // The list filled once; the box as wide as the longest name it starts with (so a chosen name
    // reads whole), within half the screen.
    FillPresetList(frame, "");
    const RECT work = WorkAreaFor(frame, MONITOR_DEFAULTTOPRIMARY);
    const int widest = std::min<int>(PresetListWidth(list), (work.right - work.left) / 2);
    if (widest > combo.right - combo.left) {
        combo.right = combo.left + widest;
        SetWindowPos(list, nullptr, 0, 0, widest, combo.bottom - combo.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int x = combo.right + m / 2;
    AddControl(frame, "BUTTON", saveLabel.c_str(), BS_PUSHBUTTON | WS_TABSTOP, kFrameSave,
               RECT{x, m, x + bw, m + bh});
    x += bw + m / 2;
    AddControl(frame, "BUTTON", deleteLabel.c_str(), BS_PUSHBUTTON | WS_TABSTOP, kFrameDelete,
               RECT{x, m, x + bw, m + bh});
    const int topWidth = x + bw + m;

    const int childTop = m + bh + m;
    SetWindowPos(st->child, HWND_BOTTOM, m, childTop, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    const int rowTop = childTop + ch + m;
    int width = cw + 2 * m;
    const int bottomWidth = 4 * bw + 5 * m + bw;
    if (topWidth > width) width = topWidth;
    if (bottomWidth > width) width = bottomWidth;

    x = m;
    if (info->flags & kDialogPreview) {
        AddControl(frame, "BUTTON", previewLabel.c_str(), BS_PUSHBUTTON | WS_TABSTOP, kFramePreview,
                   RECT{x, rowTop, x + bw, rowTop + bh});
        x += bw + m / 2;
    }
    if (info->helpContext) {
        AddControl(frame, "BUTTON", helpLabel.c_str(), BS_PUSHBUTTON | WS_TABSTOP, kFrameHelp,
                   RECT{x, rowTop, x + bw, rowTop + bh});
        x += bw + m / 2;
    }
    const int okLeft = width - m - 2 * bw - m / 2;
    // Two lines to start with; FitStatus grows it for a longer text.
    const RECT line = Dlu(frame, 0, 0, 0, 8);
    const int statusTop = rowTop + bh + m / 2, statusBottom = statusTop + 2 * line.bottom;
    AddControl(frame, "STATIC", "", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kFrameStatus,
               RECT{m, statusTop, width - m, statusBottom});
    AddControl(frame, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK,
               RECT{okLeft, rowTop, okLeft + bw, rowTop + bh});
    AddControl(frame, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL,
               RECT{okLeft + bw + m / 2, rowTop, okLeft + 2 * bw + m / 2, rowTop + bh});

    RECT outer{0, 0, width, statusBottom + m / 2};
    AdjustWindowRectEx(&outer, GetWindowLongA(frame, GWL_STYLE), FALSE,
                       GetWindowLongA(frame, GWL_EXSTYLE));
    PlaceFrame(frame, outer.right - outer.left, outer.bottom - outer.top);
    // The command line's choices, when the frame was asked for with some.
    if (!PlayChoices(st->child, info, *start.script, &error)) SetStatus(frame, error);
    const std::string current = PresetNameOf(info);
    SelectPresetName(list, current.empty() ? kDefaultLabel : current);
    return TRUE;
}

INT_PTR CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return InitFrame(frame, *reinterpret_cast<const FrameStart*>(lParam));
    case WM_COMMAND: {
        FrameState* st = StateOf(frame);
        // Commands can arrive before InitFrame has finished or after it failed; then there is no
        // child to act on, and only Cancel is obeyed.
        if (st == nullptr || st->child == nullptr) {
            if (LOWORD(wParam) == IDCANCEL) EndDialog(frame, -1);
            return TRUE;
        }
        switch (LOWORD(wParam)) {
        case IDOK:
            Confirm(frame);
            return TRUE;
        case IDCANCEL:
            SetOutcome(2, "");
            EndDialog(frame, -1);
            return TRUE;
        case kFramePresetList:
            // Only picking an item loads a preset; typing a name for Save leaves the values alone.
            if (HIWORD(wParam) == CBN_SELCHANGE) LoadChosenPreset(frame);
            return TRUE;
        case kFrameSave:
            SavePreset(frame);
            return TRUE;
        case kFrameDelete:
            DeletePreset(frame);
            return TRUE;
        case kFramePreview:
            Preview(frame);
            return TRUE;
        case kFrameHelp: {
            const std::string text =
                "No help file is installed for " +
                std::string(st->info->title ? st->info->title : "this command") + " (topic " +
                std::to_string(st->info->helpContext) + ").";
            MessageBoxA(frame, text.c_str(), "Help", MB_OK | MB_ICONINFORMATION);
            return TRUE;
        }
        }
        return FALSE;
    }
    case WM_DESTROY:
        // Covers every way of closing, so no sound or document copy outlives the frame.
        StopPreviewPlayback();
        return FALSE;
    case WM_NCDESTROY:
        // WM_NCDESTROY comes after the child windows are gone, so the state stays available while
        // they are being destroyed.
        delete StateOf(frame);
        SetWindowLongA(frame, DWL_USER, 0);
        return FALSE;
    }
    return FALSE;
}

// An empty frame template: caption and controls are made in WM_INITDIALOG.
std::vector<WORD> FrameTemplate() {
    std::vector<WORD> t(sizeof(DLGTEMPLATE) / 2, 0);
    // This pointer is good only until the first push_back, which may move the vector's storage;
    // the header is therefore completed first.
    auto* d = reinterpret_cast<DLGTEMPLATE*>(t.data());
    d->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK;
    d->dwExtendedStyle = WS_EX_CONTROLPARENT;
    t.push_back(0); // menu
    t.push_back(0); // class
    t.push_back(0); // title
    t.push_back(8); // font size
    for (const char* f = "MS Sans Serif"; *f; ++f)
        t.push_back(static_cast<WORD>(*f));
    t.push_back(0);
    // Pads to a whole DWORD: 9 header words, 3 zeros, the size, 13 letters and the terminator make
    // 27, so one more is added.
    if (t.size() % 2) t.push_back(0);
    return t;
}

} // namespace

// Ends either kind of playback and does nothing when none was started. The reader is stopped
// before its data goes: first the host's player and then its document copy, first PlaySound and
// then the WAV image.
void StopPreviewPlayback() {
    if (g_playerCopy != nullptr) {
        if (g_player.stop) g_player.stop(g_player.context);
        ZkCloseDocument(g_playerCopy);
        g_playerCopy = nullptr;
    }
    if (!g_playing.empty()) {
        if (PlaySoundFn play = PlaySoundEntry()) play(nullptr, nullptr, 0);
        g_playing.clear();
    }
}

bool PreviewPlaybackEnabled() {
    return g_playbackEnabled;
}

int RunFrameDialog(HWND owner, PresetDialogInfo* info, const ZuDialogScript& script) {
    // Outcome 2 stands unless Confirm replaces it, so it also holds when the dialog cannot be
    // created at all.
    SetOutcome(2, "");
    const std::vector<WORD> tmpl = FrameTemplate();
    const FrameStart start{info, &script};
    const INT_PTR r =
        DialogBoxIndirectParamA(ThisModule(), reinterpret_cast<LPCDLGTEMPLATEA>(tmpl.data()), owner,
                                FrameProc, reinterpret_cast<LPARAM>(&start));
    return r == 0 ? 0 : -1;
}

// Takes effect at the next preview; a sound that is already playing goes on.
ZU_API void WINAPI ZuSetPreviewPlayback(int32_t on) {
    g_playbackEnabled = on != 0;
}

ZU_API void WINAPI ZuSetPreviewPlayer(const ZuPreviewPlayer* player) {
    // Must come before the assignment: the copy in use has to be stopped through the player that
    // is reading it.
    StopPreviewPlayback();
    // The structure is copied, so the caller's need not stay alive, but its context must. Null
    // returns previews to PlaySound.
    g_player = player ? *player : ZuPreviewPlayer{};
}
