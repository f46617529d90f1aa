// The editor window's state, in one struct, and the functions its files share.
//
// The window is the second face of the editor: it holds one document (document/), runs every
// command through the run layer's RunStep (run/job.h) exactly as the command line does, and
// saves through the document layer's SaveDocument. Nothing here copies their logic; the files of
// this folder only add what a person at a window needs: the view, the mouse and keys, menus,
// the unsaved-changes question, the recent files.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/document_io.h"
#include "run/job.h"
#include "window/peaks.h"
#include "window/view_math.h"

namespace zm {

struct EditorState {
    HINSTANCE instance = nullptr;
    HWND main = nullptr;   // the frame: menu bar, title, status bar
    HWND wave = nullptr;   // the view: waveform, ruler and horizontal scroll bar
    HWND status = nullptr; // the status bar
    HACCEL keys = nullptr;

    std::unique_ptr<LoadedSound> sound;
    std::string path;      // where the document is saved; empty for the demo sound until Save As
    bool untitled = false; // a document made by New or left by Close, not the demo sound

    ViewRange view;       // the visible frames and the zoom
    int32_t cursor = 0;   // a frame, 0 to the length
    int32_t selFirst = 0; // the selection, inclusive; none when selLast < selFirst
    int32_t selLast = -1;
    int32_t channel = 2; // channelSelect of the selection: 0 left, 1 right, 2 both
    TimeFormat timeFormat = TimeFormat::Hms;

    // Which undo entry the document stands at, to tell whether it differs from the saved file:
    // one mark per entry, pushed when a command records one and moved between the stacks by undo
    // and redo. The document equals its file while the top mark is the one it was saved at.
    std::vector<uint64_t> undoMarks, redoMarks;
    uint64_t savedMark = 0, nextMark = 1;

    // Repeat Last Command: the command's index in the plug-in's table and the block the user
    // confirmed in its dialog (empty for a command without one).
    int lastCommand = -1;
    std::vector<uint8_t> lastBlock;

    std::vector<std::string> recent; // newest first, at most kRecentFiles

    // The mouse: a drag from `anchor` in lane `dragLane` (-1 when no drag is going on).
    int32_t anchor = 0;
    int dragLane = -1;
    bool dragMoved = false;

    std::string statusNote; // a passing word in the status bar's last part
};

extern EditorState g_editor;

constexpr int kRecentFiles = 4;

// ---- main_window.cpp ----
int RunEditorWindow(const std::string& file);
void UpdateTitle();
// The document now equals its file (after a save): the title loses its mark.
void MarkSaved();
void UpdateStatus();
void Redraw(); // the view, wholly
void SetSelection(int32_t first, int32_t last, int32_t channel);
void SetCursor(int32_t frame);
std::string FormatTime(int32_t frames); // in the chosen time format
std::string LoadString(UINT id);
SoundFile* Document(); // null while there is none

// ---- commands.cpp ----
void OnMenuCommand(int id);
void UpdateMenus();
bool IsDirty();
// After anything that may have recorded undo; `changed`: the document changed (a command that
// was cancelled or failed changed it only if it left an entry).
void MarkNewEntries(int32_t depthBefore, bool changed = true);
void ResetMarks(bool saved);

// ---- files.cpp ----
bool OpenFile(const std::string& path); // asks about unsaved changes first
bool OpenFileDialog();
bool SaveDocumentAs(bool askName);
// The open or save dialog for a WAV file; `proposed` is the name a save starts from. Empty when
// cancelled.
std::string ChooseFile(bool save, const std::string& proposed);
// Makes `sound` the window's document (saved at `path`, empty for none). `peaks` were built
// while it loaded; null builds them from the document.
void ShowDocument(std::unique_ptr<LoadedSound> sound, const std::string& path,
                  std::unique_ptr<PeakPyramid> peaks);
bool AskSaveChanges(); // true: go on (saved, or changes dropped)
void LoadRecentFiles();
void LoadUndoLimit(); // the undo store's bound in the user's settings, when set there
// Says on standard error what removing killed runs' temporary files freed (over 1 MB).
void SayStaleFilesFreed(uint64_t bytes);
void OpenDroppedFiles(HDROP drop);
std::string DocumentName(); // the file's name, or "Demo"

// ---- edit_menu.cpp: Cut, Copy, Paste, Delete, Crop, Insert File, Paste Mix, Save Selection As,
// New, Close, and the clipboard ----
bool IsEditOperationId(int id);
void RunEditOperation(int id);
// The clipboard's messages to its owner (WM_RENDERFORMAT, WM_RENDERALLFORMATS,
// WM_DESTROYCLIPBOARD).
void OnClipboardMessage(UINT message, WPARAM wParam);
// Whether there is something to paste (ours or another program's CF_WAVE).
bool CanPaste();

// ---- effects.cpp ----
// The line of a command or an edit in the journal (ZELMAR_JOURNAL), as the command line takes it.
void Journal(const std::string& name, const Step& step, bool withParams, const std::string& values,
             const std::string& outcome);
void BuildEffectsMenu(HMENU bar);
void RunEffect(int index);
void RepeatLastEffect();
bool IsEffectId(int id);
int EffectIndexOf(int id);

// ---- wave_view.cpp ----
LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ZoomBy(double factor, int aroundX);
void ZoomToFrames(int32_t first, int32_t count);
void ScrollToShow(int32_t frame);
void GoToDialog(); // View > Go To...: the cursor to a position typed in the time format
void OnDocumentChanged(uint32_t updateFlags, int32_t first, int32_t last);

// ---- edit_sample.cpp ----
void EditSampleDialog();
// Centred on the main window, as the command dialogs are, and wholly inside the work area.
void CentreOnMain(HWND dialog);

// ---- playback (player.h when present) ----
void TogglePlay(bool looped);
void StopPlayback();

} // namespace zm
