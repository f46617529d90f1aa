// PresetDialogBox: the host's frame around a command's own dialog template.
//
// The command's template carries only its controls; the frame adds what the protocol leaves to
// the host: the preset list (built-in presets, loaded through the dialog's PDM_GETPARAMS, and
// the user's stored presets), OK, Cancel, Preview and Help. The command's dialog procedure sees
// the PresetDialogInfo in DWL_USER before its first message: the dialog is created with a small
// forwarding procedure that stores the record and passes every message on unchanged.
//
// Two ways to run:
// - the real modal frame (ZuDialogScript.interactive), with the command's dialog as a child;
// - the scripted mode (the command line's default, preset_script.cpp): the same dialog made
//   hidden and played through the same messages as a user's choices would send.
// Result: 0 when confirmed (the chosen block in info->params), -1 when cancelled or when the
// dialog could not be made or played.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "frame_internal.h"
#include "zelkrn32_ext.h"
#include "zelusr32.h"

namespace {

PresetDialogInfo* g_pendingInfo;  // the record of the dialog being created
std::vector<uint8_t> g_confirmed; // the block of the last confirmed dialog
std::vector<int32_t> g_given;     // what the last script's preset and params gave
std::vector<int32_t> g_shown;     // that block as the dialog's controls gave it back

ZuDialogScript g_script;
bool g_haveScript;
int g_outcome;
char g_outcomeError[256];
ZuPreviewOutcome g_preview;

// The record of each command dialog alive, kept in this process rather than on the window: the
// forwarding procedure looks it up for every message, and a window property would cost a call
// to the window server each time. Few dialogs live at once (one, or one inside a frame).
struct DialogRecord {
    HWND window;
    PresetDialogInfo* info;
};
std::mutex g_recordsLock;
std::vector<DialogRecord> g_records;

PresetDialogInfo* RecordOf(HWND window) {
    std::lock_guard<std::mutex> lock(g_recordsLock);
    for (const DialogRecord& r : g_records)
        if (r.window == window) return r.info;
    return nullptr;
}

void Remember(HWND window, PresetDialogInfo* info) {
    std::lock_guard<std::mutex> lock(g_recordsLock);
    g_records.push_back({window, info});
}

void Forget(HWND window) {
    std::lock_guard<std::mutex> lock(g_recordsLock);
    for (size_t i = 0; i < g_records.size(); ++i)
        if (g_records[i].window == window) {
            g_records.erase(g_records.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

INT_PTR CALLBACK ForwardingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* info = RecordOf(window);
    if (info == nullptr) {
        info = g_pendingInfo;
        if (info == nullptr) return FALSE;
        Remember(window, info);
        SetWindowLongA(window, DWL_USER, reinterpret_cast<LONG>(info));
    }
    if (message == WM_INITDIALOG) lParam = reinterpret_cast<LPARAM>(info);
    const INT_PTR r = info->dialogProc(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) Forget(window);
    return r;
}

// The template as a writable, DWORD-aligned copy.
bool CopyTemplate(HINSTANCE instance, uint32_t id, std::vector<DWORD>* out, std::string* error) {
    HRSRC res = FindResourceA(instance, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5) /*RT_DIALOG*/);
    HGLOBAL loaded = res ? LoadResource(instance, res) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = res ? SizeofResource(instance, res) : 0;
    if (data == nullptr || size < 18 || size > (1u << 20)) {
        *error = "dialog template " + std::to_string(id) + " was not found";
        return false;
    }
    out->assign((size + 3) / 4, 0);
    memcpy(out->data(), data, size);
    return true;
}

} // namespace

HWND CreateCommandDialog(PresetDialogInfo* info, HWND parent, bool asChild, std::string* error,
                         bool visible) {
    std::vector<DWORD> tmpl;
    if (!CopyTemplate(info->hInstance, info->dialogId, &tmpl, error)) return nullptr;
    auto* words = reinterpret_cast<WORD*>(tmpl.data());
    const bool extended = words[0] == 1 && words[1] == 0xFFFF;
    DWORD* style = extended ? &tmpl[3] : &tmpl[0];
    DWORD* exStyle = extended ? &tmpl[2] : &tmpl[1];
    if (asChild) {
        *style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                    WS_MAXIMIZEBOX | DS_MODALFRAME | DS_CENTER | DS_SYSMODAL | DS_ABSALIGN);
        *style |= WS_CHILD | DS_CONTROL | (visible ? WS_VISIBLE : 0);
        *exStyle = (*exStyle & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE)) | WS_EX_CONTROLPARENT;
    } else {
        *style &= ~WS_VISIBLE;
    }
    PresetDialogInfo* outer = g_pendingInfo; // a dialog may open another one while it starts
    g_pendingInfo = info;
    HWND dialog =
        CreateDialogIndirectParamA(info->hInstance, reinterpret_cast<LPCDLGTEMPLATEA>(tmpl.data()),
                                   parent, ForwardingProc, reinterpret_cast<LPARAM>(info));
    g_pendingInfo = outer;
    if (dialog == nullptr) {
        const DWORD code = GetLastError();
        *error = "dialog " + std::to_string(info->dialogId) + " could not be created (error " +
                 std::to_string(code) + ")";
        // Under Wine this is what a process without a graphics driver gets for every window.
        if (code == ERROR_INVALID_WINDOW_HANDLE)
            *error += ": Wine loaded no graphics driver; give the Wine prefix the drivers "
                      "\"x11,null\" (HKCU\\Software\\Wine\\Drivers, Graphics), as the "
                      "prefix that zfx makes has them";
        return nullptr;
    }
    if (asChild && visible) SetWindowLongA(dialog, GWL_ID, kFrameChild);
    return dialog;
}

LRESULT SendPdm(HWND dialog, UINT message, WPARAM wParam, void* block) {
    // Cleared only when set: reading the slot is the process's own, writing it is a server call.
    if (GetWindowLongA(dialog, DWL_MSGRESULT) != 0) SetWindowLongA(dialog, DWL_MSGRESULT, 0);
    return SendMessageA(dialog, message, wParam, reinterpret_cast<LPARAM>(block));
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::string PresetNameOf(const PresetDialogInfo* info) {
    const char* name = info->presetName;
    return std::string(name, strnlen(name, sizeof info->presetName));
}

std::vector<BuiltinPreset> ListBuiltinPresets(HWND dialog, PresetDialogInfo* info) {
    std::vector<BuiltinPreset> out;
    char savedName[sizeof info->presetName];
    memcpy(savedName, info->presetName, sizeof savedName);
    std::vector<int32_t> scratch(info->paramsSize / 4 + 1);
    for (int i = 0; i < 0x7FFF; ++i) {
        memcpy(scratch.data(), info->params, info->paramsSize);
        info->presetName[0] = 0;
        if (SendPdm(dialog, PDM_GETPARAMS, static_cast<WORD>(i), scratch.data()) == 0) break;
        BuiltinPreset p;
        p.index = i;
        p.name = PresetNameOf(info);
        p.values.assign(scratch.begin(), scratch.begin() + info->paramsSize / 4);
        out.push_back(std::move(p));
    }
    memcpy(info->presetName, savedName, sizeof savedName);
    return out;
}

namespace {

// Clamps a range to the frames of `sf`; false when nothing of it is inside.
bool ApplySelection(SoundFile* sf, int32_t first, int32_t last, int32_t channelSelect) {
    if (sf->lengthSamples <= 0) return false;
    if (first < 0) first = 0;
    if (last > sf->lengthSamples - 1) last = sf->lengthSamples - 1;
    if (last < first) return false;
    sf->selStart = first;
    sf->selEnd = last;
    if (channelSelect >= 0 && channelSelect <= 2)
        sf->channelSelect = sf->channels == 1 ? 0 : channelSelect;
    return true;
}

} // namespace

// One preview on `target`, a copy of the document: the dialog may choose the copy's range
// (PDM_GETPREVIEWSOURCE), processes it (PDM_PREVIEW with `block`), and may choose what is
// played (PDM_GETPLAYRANGE). The target's selection ends as the play range.
int RunPreview(HWND dialog, PresetDialogInfo* info, SoundFile* target, void* block) {
    ZuPreviewOutcome& out = g_preview;
    out = ZuPreviewOutcome{};
    PreviewRange source{target->selStart, target->selEnd, target->channelSelect, 0};
    if (SendPdm(dialog, PDM_GETPREVIEWSOURCE, 0, &source)) {
        out.sourceAnswered = 1;
        ApplySelection(target, source.first, source.lastOrCount, source.channelSelect);
    }
    out.source[0] = target->selStart;
    out.source[1] = target->selEnd;
    out.source[2] = target->channelSelect;
    out.source[3] = source.kind;

    SoundFile* savedPreview = info->previewFile;
    info->previewFile = target;
    out.sent = 1;
    out.result = SendPdm(dialog, PDM_PREVIEW, 0, block) ? 1 : 0;
    info->previewFile = savedPreview;

    PreviewRange play{target->selStart, target->selEnd - target->selStart + 1,
                      target->channelSelect, 0};
    if (out.result && SendPdm(dialog, PDM_GETPLAYRANGE, 0, &play)) {
        out.playAnswered = 1;
        if (play.lastOrCount > 0)
            ApplySelection(target, play.first, play.first + play.lastOrCount - 1,
                           play.channelSelect);
    }
    out.play[0] = target->selStart;
    out.play[1] = target->selEnd - target->selStart + 1;
    out.play[2] = target->channelSelect;
    out.play[3] = play.kind;
    return out.result;
}

void SetOutcome(int code, const std::string& error) {
    g_outcome = code;
    lstrcpynA(g_outcomeError, error.c_str(), sizeof g_outcomeError);
}

ZuPreviewOutcome& PreviewOutcome() {
    return g_preview;
}

void KeepGivenBlock(const std::vector<int32_t>& given, const std::vector<int32_t>& shown) {
    g_given = given;
    g_shown = shown;
}

// The modal dialog of a command with parameters: negative when cancelled or failed, 0 when the
// user confirmed, with the chosen parameters in info->params.
ZU_API int WINAPI PresetDialogBox(HWND owner, PresetDialogInfo* info) {
    SetOutcome(0, "");
    g_preview = ZuPreviewOutcome{};
    if (info == nullptr || info->cbSize != sizeof(PresetDialogInfo) ||
        info->dialogProc == nullptr || info->params == nullptr || info->paramsSize == 0 ||
        info->paramsSize % 4 != 0) {
        SetOutcome(2, "the preset dialog record is not valid");
        return -1;
    }
    g_confirmed.clear();
    g_given.clear();
    g_shown.clear();
    const ZuDialogScript script = g_haveScript ? g_script : ZuDialogScript{0, nullptr, -1};
    const bool reusable = ReusableScript(script);
    const std::string key = reusable ? ReuseKey(info, script) : std::string();
    int result;
    if (reusable && ReuseConfirmed(key, info)) {
        SetOutcome(1, "");
        result = 0;
    } else {
        result = script.interactive ? RunFrameDialog(owner, info, script)
                                    : RunScriptedDialog(owner, info, script);
        if (reusable && result == 0 && g_outcome == 1 && g_outcomeError[0] == 0)
            KeepConfirmed(key, info);
    }
    // Kept for a host that makes a batch's settings on one file and applies them to the others.
    if (result >= 0) {
        const auto* bytes = static_cast<const uint8_t*>(info->params);
        g_confirmed.assign(bytes, bytes + info->paramsSize);
    }
    return result;
}

ZU_API void WINAPI ZuSetDialogScript(const ZuDialogScript* script) {
    g_haveScript = script != nullptr;
    g_script = script ? *script : ZuDialogScript{};
    if (script != nullptr) { // a new run: no dialog seen yet
        SetOutcome(0, "");
        g_preview = ZuPreviewOutcome{};
    }
}

ZU_API int WINAPI ZuLastDialogOutcome(char* error, int32_t size) {
    if (error != nullptr && size > 0) lstrcpynA(error, g_outcomeError, size);
    return g_outcome;
}

ZU_API int32_t WINAPI ZuLastConfirmedBlock(void* block, int32_t size) {
    const auto have = static_cast<int32_t>(g_confirmed.size());
    if (block != nullptr && size >= have && have > 0) memcpy(block, g_confirmed.data(), have);
    return have;
}

ZU_API int32_t WINAPI ZuLastGivenBlock(void* given, void* shown, int32_t size) {
    const auto have = static_cast<int32_t>(g_given.size() * 4);
    if (have == 0 || size < have || g_shown.size() != g_given.size()) return 0;
    if (given != nullptr) memcpy(given, g_given.data(), have);
    if (shown != nullptr) memcpy(shown, g_shown.data(), have);
    return have;
}

ZU_API void WINAPI ZuLastPreview(ZuPreviewOutcome* out) {
    if (out != nullptr) *out = g_preview;
}
