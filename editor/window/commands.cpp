// The menu commands of the window: one small function per command, reached through
// OnMenuCommand. Undo and redo go to the kernel's undo store; the marks kept beside it tell
// whether the document still equals its file.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "document/wav.h"
#include "window/window_ids.h"
#include "window/window_state.h"
#include "zelkrn32_ext.h"

namespace zm {
namespace {

uint64_t g_currentMark = 0; // the state the document is in
uint32_t g_topEntry = 0;    // the kernel's id of the newest undo entry in that state

// The window takes the selection, cursor and channel the kernel restored.
void TakeRangeFromDocument() {
    SoundFile* sf = Document();
    g_editor.cursor = std::clamp(sf->cursorPos, 0, sf->lengthSamples);
    if (g_editor.selLast >= g_editor.selFirst || sf->selEnd - sf->selStart + 1 < sf->lengthSamples)
        SetSelection(sf->selStart, sf->selEnd, sf->channelSelect);
}

void FileOpen() {
    OpenFileDialog();
}

void FileSave() {
    SaveDocumentAs(g_editor.path.empty());
}

void FileSaveAs() {
    SaveDocumentAs(true);
}

void FileRecent(int index) {
    if (index >= static_cast<int>(g_editor.recent.size())) return;
    // A copy: opening (and a save asked for first) reorders the list the name comes from.
    const std::string path = g_editor.recent[static_cast<size_t>(index)];
    OpenFile(path);
}

void FileExit() {
    SendMessageW(g_editor.main, WM_CLOSE, 0, 0);
}

void UndoOrRedo(bool undo) {
    SoundFile* sf = Document();
    if (!sf) return;
    StopPlayback();
    const int r = undo ? ZkUndo(sf) : ZkRedo(sf);
    if (r != 0) {
        MessageBoxW(g_editor.main, Widen(KernelError()).c_str(), L"Zelmar", MB_OK | MB_ICONERROR);
        ResetMarks(false);
    } else {
        auto& from = undo ? g_editor.undoMarks : g_editor.redoMarks;
        auto& to = undo ? g_editor.redoMarks : g_editor.undoMarks;
        if (!from.empty()) {
            to.push_back(g_currentMark);
            g_currentMark = from.back();
            from.pop_back();
        }
        g_topEntry = ZkUndoEntryId(sf);
    }
    TakeRangeFromDocument();
    // What the entry changed back (undo: the newest redo entry) or again (redo: the newest undo
    // entry): a range in place, or everything.
    int32_t first = 0, last = sf->lengthSamples - 1;
    const bool inPlace = r == 0 && ZkEntrySpan(sf, undo ? 1 : 0, &first, &last);
    if (!inPlace || first <= last)
        OnDocumentChanged(inPlace ? kUpdateInPlace : kUpdateLength, first, last);
    UpdateTitle();
}

void SelectAll() {
    SoundFile* sf = Document();
    if (sf) SetSelection(0, sf->lengthSamples - 1, 2);
}

void SelectNone() {
    SetSelection(0, -1, 2);
}

void CursorTo(int32_t frame, bool extend) {
    if (extend) {
        const int32_t from =
            g_editor.selLast >= g_editor.selFirst
                ? (frame <= g_editor.selFirst ? g_editor.selLast : g_editor.selFirst)
                : g_editor.cursor;
        SetSelection(std::min(from, frame), std::max(from, frame) - (frame > from ? 1 : 0),
                     g_editor.channel);
    }
    SetCursor(frame);
}

void ZoomToSelection() {
    if (g_editor.selLast >= g_editor.selFirst)
        ZoomToFrames(g_editor.selFirst, g_editor.selLast - g_editor.selFirst + 1);
}

void SetTimeFormat(int id) {
    g_editor.timeFormat = static_cast<TimeFormat>(id - IDM_VIEW_FORMAT_HMS);
    Redraw();
    UpdateStatus();
}

void ShowText(UINT id, const std::string& arg = "") {
    std::string text = LoadString(id);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, arg);
    MessageBoxW(g_editor.main, Widen(text).c_str(), L"Zelmar", MB_OK | MB_ICONINFORMATION);
}

// Strips the access keys of a popup's items and gives each the first free letter again; the
// item at `deferred` (or none) takes its letter after all the others.
void ApplyAccessKeys(HMENU menu, int deferred = -1) {
    const int count = GetMenuItemCount(menu);
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        if (i != deferred) order.push_back(i);
    if (deferred >= 0 && deferred < count) order.push_back(deferred);
    std::vector<std::string> texts;
    std::vector<int> positions;
    for (int i : order) {
        wchar_t buffer[256] = L"";
        MENUITEMINFOW mi{sizeof mi, MIIM_FTYPE | MIIM_STRING | MIIM_SUBMENU};
        mi.dwTypeData = buffer;
        mi.cch = 255;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &mi)) continue;
        if (mi.fType & MFT_SEPARATOR) continue;
        if (mi.hSubMenu) ApplyAccessKeys(mi.hSubMenu);
        std::string text = Narrow(buffer);
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        texts.push_back(text);
        positions.push_back(i);
    }
    const std::vector<std::string> keyed = WithAccessKeys(texts);
    for (size_t k = 0; k < keyed.size(); ++k) {
        const std::wstring w = Widen(keyed[k]);
        MENUITEMINFOW mi{sizeof mi, MIIM_STRING};
        mi.dwTypeData = const_cast<wchar_t*>(w.c_str());
        SetMenuItemInfoW(menu, static_cast<UINT>(positions[k]), TRUE, &mi);
    }
}

void SetItemText(HMENU menu, UINT id, const std::string& text, bool enabled) {
    const std::wstring w = Widen(text);
    MENUITEMINFOW mi{sizeof mi, MIIM_STRING | MIIM_STATE};
    mi.dwTypeData = const_cast<wchar_t*>(w.c_str());
    mi.fState = enabled ? MFS_ENABLED : MFS_DISABLED;
    SetMenuItemInfoW(menu, id, FALSE, &mi);
}

// The File menu's recent files: numbered items between Close and Exit.
void UpdateRecentItems(HMENU file) {
    for (int i = 0; i < kRecentFiles; ++i)
        DeleteMenu(file, IDM_FILE_RECENT + i, MF_BYCOMMAND);
    // Items: New ... Close, separator, [recent..., separator,] Exit. A second separator stands
    // after the recent files while there are any.
    int first = 0; // the first item after the first separator
    while (first < GetMenuItemCount(file) &&
           !(GetMenuState(file, first, MF_BYPOSITION) & MF_SEPARATOR))
        ++first;
    ++first;
    if (GetMenuState(file, first, MF_BYPOSITION) & MF_SEPARATOR)
        DeleteMenu(file, first, MF_BYPOSITION); // the old second separator
    if (g_editor.recent.empty()) return;
    int at = first;
    for (size_t i = 0; i < g_editor.recent.size(); ++i) {
        const std::wstring w = Widen(std::to_string(i + 1) + " " + g_editor.recent[i]);
        InsertMenuW(file, static_cast<UINT>(at++), MF_BYPOSITION | MF_STRING, IDM_FILE_RECENT + i,
                    w.c_str());
    }
    InsertMenuW(file, static_cast<UINT>(at), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

} // namespace

void ResetMarks(bool saved) {
    g_editor.undoMarks.assign(static_cast<size_t>(Document() ? ZkUndoDepth(Document()) : 0), 0);
    for (uint64_t& m : g_editor.undoMarks)
        m = g_editor.nextMark++;
    g_editor.redoMarks.clear();
    g_currentMark = g_editor.nextMark++;
    if (saved) g_editor.savedMark = g_currentMark;
    g_topEntry = Document() ? ZkUndoEntryId(Document()) : 0;
}

bool IsDirty() {
    return Document() && g_currentMark != g_editor.savedMark;
}

void MarkNewEntries(int32_t depthBefore, bool changed) {
    SoundFile* sf = Document();
    const int32_t depth = ZkUndoDepth(sf);
    // A new entry is told by its id, not by the depth: with the store full, the oldest entry
    // goes as the new one comes and the depth stays the same.
    const uint32_t top = ZkUndoEntryId(sf);
    const bool newEntry = depth > 0 && top != g_topEntry;
    if (newEntry) {
        g_editor.undoMarks.push_back(g_currentMark);
        g_editor.redoMarks.clear();
    } else if (depth < depthBefore ||
               ZkRedoDepth(sf) < static_cast<int32_t>(g_editor.redoMarks.size())) {
        // The kernel dropped history (a command went on without undo): the rest is new.
        g_editor.redoMarks.clear();
    }
    // A command that was cancelled or failed without an entry left the document as it was.
    if (changed || newEntry) g_currentMark = g_editor.nextMark++;
    g_topEntry = top;
    // The oldest entries go first when the store is full.
    while (static_cast<int32_t>(g_editor.undoMarks.size()) > depth)
        g_editor.undoMarks.erase(g_editor.undoMarks.begin());
    UpdateTitle();
}

void MarkSaved() {
    g_editor.savedMark = g_currentMark;
    UpdateTitle();
}

void UpdateMenus() {
    HMENU bar = GetMenu(g_editor.main);
    SoundFile* sf = Document();
    char undo[256] = "", redo[256] = "";
    if (sf) {
        ZkUndoText(sf, undo, sizeof undo);
        ZkRedoText(sf, redo, sizeof redo);
    }
    const bool canUndo = sf && ZkUndoDepth(sf) > 0, canRedo = sf && ZkRedoDepth(sf) > 0;
    HMENU edit = GetSubMenu(bar, 1);
    SetItemText(edit, IDM_EDIT_UNDO,
                LoadString(IDS_UNDO) + (canUndo && undo[0] ? std::string(" ") + undo : "") +
                    "\tCtrl+Z",
                canUndo);
    SetItemText(edit, IDM_EDIT_REDO,
                LoadString(IDS_REDO) + (canRedo && redo[0] ? std::string(" ") + redo : "") +
                    "\tCtrl+Y",
                canRedo);
    const bool selected = sf && g_editor.selLast >= g_editor.selFirst;
    for (const UINT id : {IDM_EDIT_CUT, IDM_EDIT_COPY, IDM_EDIT_DELETE, IDM_EDIT_CROP})
        EnableMenuItem(edit, id, MF_BYCOMMAND | (selected ? MF_ENABLED : MF_GRAYED));
    for (const UINT id : {IDM_EDIT_PASTE, IDM_EDIT_PASTE_MIX})
        EnableMenuItem(edit, id, MF_BYCOMMAND | (sf && CanPaste() ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(GetSubMenu(bar, 0), IDM_FILE_SAVE_SELECTION,
                   MF_BYCOMMAND | (selected ? MF_ENABLED : MF_GRAYED));
    HMENU view = GetSubMenu(bar, 2);
    CheckMenuRadioItem(view, IDM_VIEW_FORMAT_HMS, IDM_VIEW_FORMAT_SECONDS,
                       IDM_VIEW_FORMAT_HMS + static_cast<int>(g_editor.timeFormat), MF_BYCOMMAND);
    EnableMenuItem(GetSubMenu(bar, 3), IDM_EFFECT_REPEAT,
                   MF_BYCOMMAND | (g_editor.lastCommand >= 0 ? MF_ENABLED : MF_GRAYED));
    HMENU file = GetSubMenu(bar, 0);
    UpdateRecentItems(file);
    for (int i = 0; i < 6; ++i)
        ApplyAccessKeys(GetSubMenu(bar, i), i == 3 ? 0 : -1);
}

void OnMenuCommand(int id) {
    if (IsEditOperationId(id)) {
        RunEditOperation(id);
        return;
    }
    if (IsEffectId(id)) {
        RunEffect(EffectIndexOf(id));
        return;
    }
    if (id >= IDM_FILE_RECENT && id < IDM_FILE_RECENT + kRecentFiles) {
        FileRecent(id - IDM_FILE_RECENT);
        return;
    }
    SoundFile* sf = Document();
    const int32_t length = sf ? sf->lengthSamples : 0;
    switch (id) {
    case IDM_FILE_OPEN:
        FileOpen();
        break;
    case IDM_FILE_SAVE:
        FileSave();
        break;
    case IDM_FILE_SAVE_AS:
        FileSaveAs();
        break;
    case IDM_FILE_EXIT:
        FileExit();
        break;
    case IDM_EDIT_UNDO:
        UndoOrRedo(true);
        break;
    case IDM_EDIT_REDO:
        UndoOrRedo(false);
        break;
    case IDM_EDIT_SELECT_ALL:
        SelectAll();
        break;
    case IDM_EDIT_SELECT_NONE:
        SelectNone();
        break;
    case IDK_CURSOR_HOME:
        CursorTo(0, false);
        break;
    case IDK_CURSOR_END:
        CursorTo(length, false);
        break;
    case IDK_EXTEND_HOME:
        CursorTo(0, true);
        break;
    case IDK_EXTEND_END:
        CursorTo(length, true);
        break;
    case IDM_VIEW_ZOOM_IN:
        ZoomBy(0.5, -1);
        break;
    case IDM_VIEW_ZOOM_OUT:
        ZoomBy(2.0, -1);
        break;
    case IDM_VIEW_ZOOM_ALL:
        ZoomToFrames(0, length);
        break;
    case IDM_VIEW_GO_TO:
        GoToDialog();
        break;
    case IDM_VIEW_ZOOM_SELECTION:
        ZoomToSelection();
        break;
    case IDM_VIEW_FORMAT_HMS:
    case IDM_VIEW_FORMAT_SAMPLES:
    case IDM_VIEW_FORMAT_SECONDS:
        SetTimeFormat(id);
        break;
    case IDM_VIEW_PLAY:
        TogglePlay(false);
        break;
    case IDM_VIEW_PLAY_LOOPED:
        TogglePlay(true);
        break;
    case IDM_EFFECT_REPEAT:
        RepeatLastEffect();
        break;
    case IDM_SPECIAL_EDIT_SAMPLE:
        EditSampleDialog();
        break;
    case IDM_HELP_KEYS:
        ShowText(IDS_KEYS);
        break;
    case IDM_HELP_ABOUT: {
        std::string why;
        const Plugin* plugin = ThePlugin(&why);
        ShowText(IDS_ABOUT, plugin ? plugin->name : why);
        break;
    }
    default:
        break;
    }
}

} // namespace zm
