// Files of the window: open (the dialog, a dropped file, a recent one, the command line's), save
// and save as through the document layer, the unsaved-changes question (asked here alone), and
// the recent files kept in the user's settings.
//
// The recent files live in %APPDATA%\Zelmar\editor.ini, section [recent], keys 1 to 4, beside the
// interface library's preset store; section [undo], key limit-mb, bounds the undo store.
#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>

#include "document/demo.h"
#include "document/wav.h"
#include "document/wav_file.h"
#include "run/program_name.h"
#include "window/lazy_imports.h"
#include "window/wave_lanes.h"
#include "window/window_ids.h"
#include "window/window_state.h"
#include "zelkrn32_ext.h"

namespace zm {

namespace {

std::wstring SettingsFile() {
    wchar_t env[MAX_PATH] = L"";
    const DWORD n = GetEnvironmentVariableW(L"ZELMAR_SETTINGS", env, MAX_PATH);
    if (n > 0 && n < MAX_PATH) return env;
    wchar_t folder[MAX_PATH] = L"";
    if (FAILED(lazy::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder))) return L"";
    std::wstring dir = std::wstring(folder) + L"\\Zelmar";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir + L"\\editor.ini";
}

void SaveRecentFiles() {
    const std::wstring ini = SettingsFile();
    if (ini.empty()) return;
    WritePrivateProfileStringW(L"recent", nullptr, nullptr, ini.c_str());
    for (size_t i = 0; i < g_editor.recent.size(); ++i)
        WritePrivateProfileStringW(L"recent", std::to_wstring(i + 1).c_str(),
                                   Widen(g_editor.recent[i]).c_str(), ini.c_str());
}

void RememberFile(const std::string& path) {
    auto& list = g_editor.recent;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::string& p) { return SameFile(p, path); }),
               list.end());
    list.insert(list.begin(), FullPath(path));
    if (list.size() > kRecentFiles) list.resize(kRecentFiles);
    SaveRecentFiles();
}

// A message box, and the same line on standard error for whoever started the editor from a
// terminal.
void ShowError(const std::string& text) {
    std::fprintf(stderr, "%s%s\n", MessagePrefix(), text.c_str());
    std::fflush(stderr);
    MessageBoxW(g_editor.main, Widen(text).c_str(), L"Zelmar", MB_OK | MB_ICONERROR);
}

// The input's chunks other than the samples, held in memory in their places, so the window
// keeps no handle on the file it shows: a save over it can rename onto its name, and the writer
// still copies every chunk it does not understand. Only the stored ranges can be read.
class KeptChunks : public ByteSource {
  public:
    // False when the chunks are too large to hold (the file then stays open instead).
    bool Take(ByteSource& file, const WavLayout& layout) {
        size_ = file.Size();
        uint64_t total = 0;
        if (!Keep(file, 0, std::min<uint64_t>(12, size_))) return false;
        for (const WavChunk& c : layout.chunks) {
            if (c.kind == ChunkKind::Data) continue;
            const uint64_t from = c.offset >= 8 ? c.offset - 8 : 0;
            const uint64_t to = std::min<uint64_t>(size_, c.offset + c.size + (c.size & 1));
            total += to - from;
            if (total > (64u << 20) || !Keep(file, from, to)) return false;
        }
        return true;
    }
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, uint32_t size) override {
        for (const Piece& p : pieces_)
            if (offset >= p.offset && offset + size <= p.offset + p.bytes.size()) {
                std::copy_n(p.bytes.data() + (offset - p.offset), size,
                            static_cast<uint8_t*>(buffer));
                return true;
            }
        return false;
    }

  private:
    struct Piece {
        uint64_t offset;
        std::vector<uint8_t> bytes;
    };
    bool Keep(ByteSource& file, uint64_t from, uint64_t to) {
        Piece p{from, std::vector<uint8_t>(static_cast<size_t>(to - from))};
        if (!p.bytes.empty() &&
            !file.Read(from, p.bytes.data(), static_cast<uint32_t>(p.bytes.size())))
            return false;
        pieces_.push_back(std::move(p));
        return true;
    }
    uint64_t size_ = 0;
    std::vector<Piece> pieces_;
};

// What killed runs left beside a file the window opens or saves (a save's temporary file), as
// the command line does for its outputs' folders.
void SweepBeside(const std::string& path) {
    SayStaleFilesFreed(RemoveStaleFilesBeside(path));
}

// Lets go of the input file once its samples are in the document.
void ReleaseInput(LoadedSound* sound) {
    if (!sound->fromFile || !sound->file) return;
    auto kept = std::make_unique<KeptChunks>();
    if (kept->Take(*sound->file, sound->layout)) sound->file = std::move(kept);
}

// Loads `path` (the demo sound when empty) into a new document; the current one stays until
// the new one is complete.
bool LoadInto(const std::string& path) {
    auto sound = std::make_unique<LoadedSound>();
    std::string why;
    if (!path.empty() && !ScanInput(path, sound.get(), &why)) {
        // Wider samples than the editor works on: asked, as the command line's --bits 16 says
        // it (the window lets go of the input once loaded, so it has no --keep-format).
        std::string what;
        if (!sound->layout.needsChoice || TakenAsItIs(sound->layout.storage, &what)) {
            ShowError(why);
            return false;
        }
        const std::string ask = ShownInput(path) + " is " + what +
                                "; the editor works on 16-bit samples.\n\nOpen it converted to "
                                "16 bits (with triangular dither)? A save writes a 16-bit file.";
        if (MessageBoxW(g_editor.main, Widen(ask).c_str(), L"Zelmar",
                        MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1) != IDOK)
            return false;
        sound = std::make_unique<LoadedSound>();
        if (!ScanInput(path, sound.get(), &why, WideFormat::Dither)) {
            ShowError(why);
            return false;
        }
    }
    if (!path.empty()) SweepBeside(path);
    FrameObserver observer;
    // The file's length sizes the pyramid once (0 for the demo sound and a pipe: it grows).
    auto peaks = StartPeaks(sound->fromFile ? sound->layout.format.channels : kDemoChannels,
                            sound->fromFile ? sound->layout.frames : 0, &observer);
    if (!LoadDocument(sound.get(), 0, &why, observer)) {
        ShowError(why);
        return false;
    }
    ReleaseInput(sound.get());
    ShowDocument(std::move(sound), path, std::move(peaks));
    return true;
}

} // namespace

void ShowDocument(std::unique_ptr<LoadedSound> sound, const std::string& path,
                  std::unique_ptr<PeakPyramid> peaks) {
    StopPlayback();
    const bool built = peaks != nullptr;
    if (!built) {
        FrameObserver none;
        peaks = StartPeaks(sound->sf->channels, sound->sf->lengthSamples, &none);
    }
    g_editor.sound = std::move(sound);
    TakePeaks(std::move(peaks));
    g_editor.path = path;
    g_editor.untitled = path.empty() && !built;
    g_editor.cursor = 0;
    g_editor.selFirst = 0;
    g_editor.selLast = -1;
    g_editor.channel = 2;
    g_editor.lastCommand = -1;
    ResetMarks(built);
    // A document made here (New, Close) has its peaks built from its data.
    if (built)
        OnDocumentChanged(0, 0, -1); // the peaks are new
    else
        OnDocumentChanged(kUpdateLength, 0, Document()->lengthSamples - 1);
    ZoomToFrames(0, Document()->lengthSamples);
    if (!path.empty()) RememberFile(path);
    UpdateTitle();
    UpdateStatus();
}

namespace {} // namespace

std::string ChooseFile(bool save, const std::string& proposed) {
    // The dialog proposes the file's own name in the file's own folder: a path as the editor was
    // given it ("/home/u/take.wav") is no file name to the dialog, which refuses its '/'.
    wchar_t name[MAX_PATH] = L"";
    std::wstring folder;
    if (save && !proposed.empty()) {
        const std::wstring full = Widen(FullPath(proposed));
        const size_t slash = full.find_last_of(L'\\');
        if (slash != std::wstring::npos) folder = full.substr(0, slash + 1);
        lstrcpynW(name, full.substr(slash == std::wstring::npos ? 0 : slash + 1).c_str(), MAX_PATH);
    }
    std::wstring filter = Widen(LoadString(IDS_OPEN_FILTER));
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = g_editor.main;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = name;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrDefExt = L"wav";
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY |
                (save ? OFN_OVERWRITEPROMPT | OFN_NOVALIDATE : OFN_FILEMUSTEXIST);
    const BOOL ok = save ? lazy::GetSaveFileNameW(&ofn) : lazy::GetOpenFileNameW(&ofn);
    if (!ok) return std::string();
    // The dialog puts what was typed behind the folder it shows, as it is (OFN_NOVALIDATE: it
    // would refuse the '/' of a Linux path): "Z:\music\/home/u/b.wav" is the Linux path.
    std::string chosen = Narrow(name);
    const size_t unix = chosen.find("\\/");
    if (save && unix != std::string::npos) {
        chosen.erase(0, unix + 1);
        // The dialog asked about the name it saw, not this one.
        const DWORD attributes = GetFileAttributesW(Widen(FullPath(chosen)).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            const std::wstring text =
                Widen(chosen + " already exists.\nDo you want to replace it?");
            if (MessageBoxW(g_editor.main, text.c_str(), L"Save As",
                            MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
                return std::string();
        }
    }
    return chosen;
}

void SayStaleFilesFreed(uint64_t bytes) {
    const std::string line = StaleFilesLine(bytes);
    if (line.empty()) return;
    std::fprintf(stderr, "%s%s\n", MessagePrefix(), line.c_str());
    std::fflush(stderr);
}

std::string DocumentName() {
    if (g_editor.path.empty()) return g_editor.untitled ? "Untitled" : "Demo";
    const size_t slash = g_editor.path.find_last_of("\\/");
    return slash == std::string::npos ? g_editor.path : g_editor.path.substr(slash + 1);
}

bool AskSaveChanges() {
    if (!IsDirty()) return true;
    std::string text = LoadString(IDS_SAVE_CHANGES);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, DocumentName());
    const int answer = MessageBoxW(g_editor.main, Widen(text).c_str(), L"Zelmar",
                                   MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    if (answer == IDNO) return true;
    return SaveDocumentAs(g_editor.path.empty());
}

bool OpenFile(const std::string& path) {
    if (Document() && !AskSaveChanges()) return false;
    return LoadInto(path);
}

bool OpenFileDialog() {
    if (!AskSaveChanges()) return false;
    const std::string path = ChooseFile(false, "");
    return !path.empty() && LoadInto(path);
}

void OpenDroppedFiles(HDROP drop) {
    wchar_t name[MAX_PATH] = L"";
    const UINT n = lazy::DragQueryFileW(drop, 0, name, MAX_PATH);
    lazy::DragFinish(drop);
    if (n > 0) OpenFile(Narrow(name));
}

bool SaveDocumentAs(bool askName) {
    SoundFile* sf = Document();
    if (!sf) return false;
    std::string path = g_editor.path;
    if (askName) {
        path = ChooseFile(true, g_editor.path);
        if (path.empty()) return false;
    }
    StopPlayback();
    SweepBeside(path);
    std::string why;
    if (!CheckOutputPath(path, &why) || !SaveDocument(sf, g_editor.sound.get(), path, &why)) {
        ShowError(why);
        return false;
    }
    {
        // Later saves take their chunks from the file as it now is.
        auto reloaded = std::make_unique<LoadedSound>();
        if (ScanInput(path, reloaded.get(), &why)) {
            ReleaseInput(reloaded.get());
            g_editor.sound->file = std::move(reloaded->file);
            g_editor.sound->layout = reloaded->layout;
            g_editor.sound->fromFile = true;
        }
    }
    g_editor.path = path;
    RememberFile(path);
    MarkSaved();
    return true;
}

void LoadRecentFiles() {
    const std::wstring ini = SettingsFile();
    g_editor.recent.clear();
    if (ini.empty()) return;
    for (int i = 1; i <= kRecentFiles; ++i) {
        wchar_t value[MAX_PATH] = L"";
        GetPrivateProfileStringW(L"recent", std::to_wstring(i).c_str(), L"", value, MAX_PATH,
                                 ini.c_str());
        if (value[0]) g_editor.recent.push_back(Narrow(value));
    }
}

void LoadUndoLimit() {
    const std::wstring ini = SettingsFile();
    if (ini.empty()) return;
    const int mb = static_cast<int>(GetPrivateProfileIntW(L"undo", L"limit-mb", 0, ini.c_str()));
    if (mb > 0) ZkSetOption("undo-limit-mb", mb);
}

} // namespace zm
