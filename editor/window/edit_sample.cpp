// Special > Edit Sample: the sampler loops and the cue points of the document, the data Crossfade
// Loop works on. The dialog edits a copy; OK records one undo entry ("Edit Sample": the kernel's
// entry keeps the loops and cues from before and after) and puts the copy into the document,
// which the save then writes like any loop or cue it loaded.
//
// Loops are kept in their order (the first is the sustaining loop, the second the release loop);
// a loop the user keeps keeps its id, type, fraction and play count, and the sampler chunk keeps
// its header and any sampler-specific data after the loops.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/wav.h"
#include "run/program_name.h"
#include "undo_progress.h"
#include "window/window_ids.h"
#include "window/window_state.h"
#include "zelkrn32_ext.h"
#include "zelusr32.h"

namespace zm {
namespace {

// Holds a working copy of the document's loops and cues in g_edit, lets the dialog's handlers
// change it, and on OK builds a sampler chunk and cue list from it for the kernel.
// EditSampleDialog must call ReadDocument before the dialog opens, since WM_INITDIALOG and the
// handlers work on g_edit alone. An edit changes a vector, sets the changed flag and calls
// FillLists, which keeps list rows equal to vector indexes. Until Apply runs, the document's loops
// and cues stay as they were.
constexpr size_t kSamplerHeader = 36, kLoopBytes = 24;

// Kept as raw bytes so that fields the dialog does not show survive unaltered. Each field is 4
// bytes: id at 0, type at 4, start at 8, end at 12, fraction at 16, play count at 20. Start and
// end are frames, and the end frame belongs to the loop.
struct LoopRecord {
    uint8_t bytes[kLoopBytes]; // id, type, start, end, fraction, play count
    int32_t Start() const { return Field(8); }
    int32_t End() const { return Field(12); }
    void Set(int32_t start, int32_t end) {
        std::memcpy(bytes + 8, &start, 4);
        std::memcpy(bytes + 12, &end, 4);
    }
    // Copies the bytes out because a byte array promises no alignment for a 32-bit read. The
    // offset may be at most 20.
    int32_t Field(int at) const {
        int32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    }
};

struct SampleEdit {
    SoundFile* sf = nullptr;
    // Must hold 36 bytes before SamplerChunk runs, which writes the loop count at offset 28
    // without checking; both branches of ReadDocument see to that.
    std::vector<uint8_t> header; // the chunk's 36 bytes
    std::vector<uint8_t> tail;   // sampler-specific data after the loops
    std::vector<LoopRecord> loops;
    std::vector<ZkCue> cues;
    // Cleared only by ReadDocument. While it is false, OK closes the dialog without an undo entry.
    bool changed = false;
};

SampleEdit g_edit;

void ReadDocument(SoundFile* sf) {
    g_edit = SampleEdit{};
    g_edit.sf = sf;
    const void* data = nullptr;
    const uint32_t size = ZkGetSamplerChunk(sf, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A chunk shorter than its fixed header is treated like no chunk at all.
    if (size >= kSamplerHeader && bytes) {
        g_edit.header.assign(bytes, bytes + kSamplerHeader);
        uint32_t count;
        std::memcpy(&count, bytes + 28, 4);
        size_t at = kSamplerHeader;
        // The count comes from the chunk itself, so the size bounds the loop too: a 60-byte chunk
        // claiming 5 loops yields one, because a second would need 84 bytes.
        for (uint32_t i = 0; i < count && at + kLoopBytes <= size; ++i, at += kLoopBytes) {
            LoopRecord r;
            std::memcpy(r.bytes, bytes + at, kLoopBytes);
            g_edit.loops.push_back(r);
        }
        // Whatever follows the last loop read is kept: with one loop in a 70-byte chunk, the 10
        // bytes from offset 60.
        g_edit.tail.assign(bytes + at, bytes + size);
    } else {
        // A new chunk: the sample period in nanoseconds, middle C as the unity note.
        g_edit.header.assign(kSamplerHeader, 0);
        // Whole nanoseconds, rounded down: 44100 Hz gives 22675. A rate of 0 gives 0 instead of a
        // division by zero.
        const uint32_t period = sf->samplesPerSec > 0 ? 1000000000u / sf->samplesPerSec : 0;
        const uint32_t unity = 60;
        std::memcpy(g_edit.header.data() + 8, &period, 4);
        std::memcpy(g_edit.header.data() + 12, &unity, 4);
    }
    // The first call, without a buffer, only asks for the number of cues; the second fills the
    // vector sized from it.
    const int32_t n = ZkGetCues(sf, nullptr, 0);
    g_edit.cues.resize(static_cast<size_t>(std::max(0, n)));
    if (n > 0) ZkGetCues(sf, g_edit.cues.data(), n);
}

// Header, loops, then tail, with only the count at offset 28 rewritten. Two loops and no tail make
// 36 + 48 = 84 bytes.
std::vector<uint8_t> SamplerChunk() {
    std::vector<uint8_t> out = g_edit.header;
    const uint32_t count = static_cast<uint32_t>(g_edit.loops.size());
    std::memcpy(out.data() + 28, &count, 4);
    for (const LoopRecord& r : g_edit.loops)
        out.insert(out.end(), r.bytes, r.bytes + kLoopBytes);
    out.insert(out.end(), g_edit.tail.begin(), g_edit.tail.end());
    return out;
}

// A position in the view's time format, to the frame: hh:mm:ss and seconds with six decimals
// (a microsecond is less than half a frame at any rate up to 384 kHz, so the text reads back as
// the same frame), samples as they are. The view's own texts round to milliseconds.
std::string ExactTime(int32_t frames) {
    const int32_t rate = g_edit.sf ? g_edit.sf->samplesPerSec : 0;
    char text[48];
    if (g_editor.timeFormat == TimeFormat::Samples || rate <= 0 || frames < 0) {
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(frames));
        return text;
    }
    const int64_t us = (int64_t{frames} * 1000000 + rate / 2) / rate;
    const int64_t seconds = us / 1000000, micros = us % 1000000;
    if (g_editor.timeFormat == TimeFormat::Seconds)
        std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(seconds),
                      static_cast<long long>(micros));
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%06lld",
                      static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60), static_cast<long long>(micros));
    return text;
}

void Say(HWND dialog, const std::string& text) {
    SetDlgItemTextW(dialog, IDC_SAMPLE_STATUS, Widen(text).c_str());
}

void FillLists(HWND dialog, int loopSel, int cueSel) {
    HWND loops = GetDlgItem(dialog, IDC_LOOP_LIST), cues = GetDlgItem(dialog, IDC_CUE_LIST);
    SendMessageW(loops, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < g_edit.loops.size(); ++i) {
        const LoopRecord& r = g_edit.loops[i];
        const char* role = i == 0 ? "sustain" : i == 1 ? "release" : "loop";
        const std::string line = std::to_string(i + 1) + " (" + role +
                                 "): " + ExactTime(r.Start()) + " - " + ExactTime(r.End());
        SendMessageW(loops, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(line).c_str()));
    }
    SendMessageW(cues, LB_RESETCONTENT, 0, 0);
    for (const ZkCue& c : g_edit.cues) {
        const std::string line = "Cue " + std::to_string(c.id) + ": " + ExactTime(c.position);
        SendMessageW(cues, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(line).c_str()));
    }
    SendMessageW(loops, LB_SETCURSEL, static_cast<WPARAM>(loopSel), 0);
    SendMessageW(cues, LB_SETCURSEL, static_cast<WPARAM>(cueSel), 0);
    const bool haveLoop = loopSel >= 0 && loopSel < static_cast<int>(g_edit.loops.size());
    SetDlgItemTextW(dialog, IDC_LOOP_START,
                    haveLoop ? Widen(ExactTime(g_edit.loops[loopSel].Start())).c_str() : L"");
    SetDlgItemTextW(dialog, IDC_LOOP_END,
                    haveLoop ? Widen(ExactTime(g_edit.loops[loopSel].End())).c_str() : L"");
}

// LB_GETCURSEL answers LB_ERR, which is -1, when no row is selected; the handlers test for a
// negative index.
int Selected(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageW(dialog, id, LB_GETCURSEL, 0, 0));
}

// Writes to frames only when the text parses, so a failure leaves the caller's value alone.
bool ParseTime(HWND dialog, int id, int32_t* frames) {
    wchar_t text[64] = L"";
    GetDlgItemTextW(dialog, id, text, 64);
    ZmPosFormat fmt{};
    pcmFillPosFmt(g_edit.sf, &fmt);
    fmt.kind = static_cast<int32_t>(g_editor.timeFormat);
    int samples = 0;
    if (ParsePositionStringEx(Narrow(text).c_str(), &fmt, &samples, 1) != 0) return false;
    *frames = samples;
    return true;
}

void AddLoop(HWND dialog) {
    if (g_editor.selLast < g_editor.selFirst) {
        Say(dialog, "Select the range of the loop first.");
        return;
    }
    // The zeroed record leaves type, fraction and play count at 0: in a sampler chunk, a forward
    // loop repeated without end.
    LoopRecord r{};
    // One above the highest id in use: ids 0 and 4 give 5, and the first loop gets 0.
    uint32_t id = 0;
    for (const LoopRecord& l : g_edit.loops)
        id = std::max(id, static_cast<uint32_t>(l.Field(0)) + 1);
    std::memcpy(r.bytes, &id, 4);
    r.Set(g_editor.selFirst, g_editor.selLast);
    g_edit.loops.push_back(r);
    g_edit.changed = true;
    FillLists(dialog, static_cast<int>(g_edit.loops.size()) - 1, Selected(dialog, IDC_CUE_LIST));
    Say(dialog, "");
}

// Whether the start or end field holds other text than the chosen loop's.
bool FieldsEdited(HWND dialog) {
    const int i = Selected(dialog, IDC_LOOP_LIST);
    if (i < 0 || i >= static_cast<int>(g_edit.loops.size())) return false;
    wchar_t start[64] = L"", end[64] = L"";
    GetDlgItemTextW(dialog, IDC_LOOP_START, start, 64);
    GetDlgItemTextW(dialog, IDC_LOOP_END, end, 64);
    const LoopRecord& r = g_edit.loops[static_cast<size_t>(i)];
    return Narrow(start) != ExactTime(r.Start()) || Narrow(end) != ExactTime(r.End());
}

// True when the fields were taken (or there is no loop to take them for).
bool SetLoopRange(HWND dialog) {
    const int i = Selected(dialog, IDC_LOOP_LIST);
    if (i < 0) return true;
    int32_t start = 0, end = 0;
    if (!ParseTime(dialog, IDC_LOOP_START, &start) || !ParseTime(dialog, IDC_LOOP_END, &end)) {
        Say(dialog, "The start or the end is not a time in the view's format.");
        return false;
    }
    if (start > end || end >= g_edit.sf->lengthSamples) {
        Say(dialog, "A loop runs from its start to its end (inclusive) inside the sound.");
        return false;
    }
    g_edit.loops[static_cast<size_t>(i)].Set(start, end);
    g_edit.changed = true;
    FillLists(dialog, i, Selected(dialog, IDC_CUE_LIST));
    Say(dialog, "");
    return true;
}

void DeleteLoop(HWND dialog) {
    const int i = Selected(dialog, IDC_LOOP_LIST);
    if (i < 0) return;
    g_edit.loops.erase(g_edit.loops.begin() + i);
    g_edit.changed = true;
    // Selects the loop that moved into the gap, or the new last one: deleting row 2 of rows 0 to 2
    // selects 1, and deleting the only loop gives -1.
    FillLists(dialog, std::min(i, static_cast<int>(g_edit.loops.size()) - 1),
              Selected(dialog, IDC_CUE_LIST));
}

// Position decides the role, so moving the second loop up makes it the sustaining one. The first
// row, or no selection, does nothing.
void MoveLoopUp(HWND dialog) {
    const int i = Selected(dialog, IDC_LOOP_LIST);
    if (i <= 0) return;
    std::swap(g_edit.loops[static_cast<size_t>(i)], g_edit.loops[static_cast<size_t>(i) - 1]);
    g_edit.changed = true;
    FillLists(dialog, i - 1, Selected(dialog, IDC_CUE_LIST));
}

void AddCue(HWND dialog) {
    uint32_t id = 1;
    for (const ZkCue& c : g_edit.cues)
        id = std::max(id, c.id + 1);
    // The cursor may stand just past the last frame, so it is pulled back: 1000 in a 1000-frame
    // sound becomes 999. An empty sound gives 0.
    const int32_t at = std::min(g_editor.cursor, std::max(0, g_edit.sf->lengthSamples - 1));
    g_edit.cues.push_back({id, at});
    g_edit.changed = true;
    FillLists(dialog, Selected(dialog, IDC_LOOP_LIST), static_cast<int>(g_edit.cues.size()) - 1);
}

void DeleteCue(HWND dialog) {
    const int i = Selected(dialog, IDC_CUE_LIST);
    if (i < 0) return;
    g_edit.cues.erase(g_edit.cues.begin() + i);
    g_edit.changed = true;
    FillLists(dialog, Selected(dialog, IDC_LOOP_LIST),
              std::min(i, static_cast<int>(g_edit.cues.size()) - 1));
}

// Puts the edited loops and cues into the document as one undo entry.
bool Apply(HWND dialog) {
    SoundFile* sf = g_edit.sf;
    // Taken before the entry is opened, so the failure path can tell whether this call added one.
    const int32_t depth = ZkUndoDepth(sf);
    if (CheckUndoOK(sf, 0) == 0) {
        const UndoOp begin{kUndoBegin, 0, 0};
        if (AddUndoOperation(sf, &begin, 0, nullptr) >= 0) ZmSetUndoText(sf, "Edit Sample");
    }
    const std::vector<uint8_t> chunk = SamplerChunk();
    const void* had = nullptr;
    // A document without a chunk gains none when only cues were edited. An existing chunk is
    // rewritten even with its loops all deleted, with a count of 0 and its header and tail kept.
    const bool keepChunk = !g_edit.loops.empty() || ZkGetSamplerChunk(sf, &had) > 0;
    if ((keepChunk &&
         ZkSetSamplerChunk(sf, chunk.data(), static_cast<uint32_t>(chunk.size())) != 0) ||
        ZkSetCues(sf, g_edit.cues.data(), static_cast<int32_t>(g_edit.cues.size())) != 0) {
        Say(dialog, KernelError());
        // Takes back a chunk already set when the cues then failed, and drops the redo so the
        // half-made edit cannot return. The depth test spares the user's earlier entry if none was
        // opened here.
        if (ZkUndoDepth(sf) > depth) ZkUndo(sf), ZkDiscardRedo(sf);
        return false;
    }
    MarkNewEntries(depth);
    return true;
}

INT_PTR CALLBACK EditSampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        CentreOnMain(dialog);
        FillLists(dialog, g_edit.loops.empty() ? -1 : 0, g_edit.cues.empty() ? -1 : 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_LOOP_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                FillLists(dialog, Selected(dialog, IDC_LOOP_LIST), Selected(dialog, IDC_CUE_LIST));
            return TRUE;
        case IDC_LOOP_ADD:
            AddLoop(dialog);
            return TRUE;
        case IDC_LOOP_APPLY:
            SetLoopRange(dialog);
            return TRUE;
        case IDC_LOOP_DELETE:
            DeleteLoop(dialog);
            return TRUE;
        case IDC_LOOP_UP:
            MoveLoopUp(dialog);
            return TRUE;
        case IDC_CUE_ADD:
            AddCue(dialog);
            return TRUE;
        case IDC_CUE_DELETE:
            DeleteCue(dialog);
            return TRUE;
        case IDOK:
            // Start and end typed but not set yet are taken as Set Start/End would take them.
            if (FieldsEdited(dialog) && !SetLoopRange(dialog)) return TRUE;
            if (!g_edit.changed || Apply(dialog)) EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

// Centred on the main window, as the command dialogs are, and wholly inside the work area.
void CentreOnMain(HWND dialog) {
    RECT d, owner;
    GetWindowRect(dialog, &d);
    GetWindowRect(g_editor.main, &owner);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(g_editor.main, MONITOR_DEFAULTTONEAREST), &mi);
    const RECT& work = mi.rcWork;
    const int w = d.right - d.left, h = d.bottom - d.top;
    int x = owner.left + (owner.right - owner.left - w) / 2;
    int y = owner.top + (owner.bottom - owner.top - h) / 2;
    x = std::max<int>(work.left, std::min<int>(x, work.right - w));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - h));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void EditSampleDialog() {
    SoundFile* sf = Document();
    if (!sf) return;
    StopPlayback();
    ReadDocument(sf);
    const INT_PTR answer = DialogBoxParamW(g_editor.instance, MAKEINTRESOURCEW(IDD_EDIT_SAMPLE),
                                           g_editor.main, EditSampleProc, 0);
    if (answer == -1) {
        const std::string why =
            "the Edit Sample dialog could not be made: " + SystemErrorText(GetLastError());
        std::fprintf(stderr, "%s%s\n", MessagePrefix(), why.c_str());
        MessageBoxW(g_editor.main, Widen(why).c_str(), L"Zelmar", MB_OK | MB_ICONERROR);
        return;
    }
    if (answer == IDOK && g_edit.changed) {
        OnDocumentChanged(kUpdateInPlace, 0, -1);
        UpdateTitle();
    }
}

} // namespace zm
