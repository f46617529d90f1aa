// The undo store of a document: a stack of entries to undo and one of entries to redo.
//
// An entry is what one command recorded through AddUndoOperation, opened by code 1:
//   1   opens the entry and snapshots the document's facts: channels, bitsPerSample, length,
//       dataLength, selection, cursor, channel choice, the sampler chunk and the cue points.
//   2   copies samples [value1, value1 + value2) of the data into the undo file.
//   3   value2 samples will be inserted at sample value1 (the same insertion as a matching 4).
//   4   value2 frames will be inserted at frame value1.
//   5   the length or format will change: the whole data is saved (unless code 2 already
//       saved all of it) and undo brings back the channel count and the length with it.
//   6   value2 is the bitsPerSample to restore.
//   15  the cursor is part of the entry (the snapshot of code 1 restores it).
// Every record describes the document before the command changes it, so undo first removes
// the recorded insertions (newest first, and only as far as the document did grow: a failed
// insertion removes nothing), then writes the saved samples back where they were, then
// restores the facts of code 1 and code 6.
//
// Before undoing, the entry keeps the "after" state for redo: the same ranges when the layout
// does not change, the whole document otherwise. The sample data of both lives in one undo
// file beside the data file, deleted with the document.
//
// An entry that could not be completed is dropped (HandleUndoError), and when a command goes
// on without undo data the older entries no longer describe the document and are dropped too.
#include <algorithm>
#include <cstdint>
//
// The store is bounded in bytes (the option "undo-limit-mb", default 2048): when a new entry
// begins, the oldest entries go until the saved data of the rest fits; the newest entry always
// stays. The undo file only grows while entries are recorded, so once the data of dropped
// entries outweighs the data still in use the file is rewritten with the live data alone.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document.h"
#include "undo_progress.h"

namespace zk {

namespace {

struct SavedRange {
    int64_t first = 0; // sample index in the data
    int64_t count = 0;
    int64_t offset = 0; // byte offset in the undo file
};

// What a document looked like at one moment, as far as an entry needs it.
struct Snapshot {
    int32_t channels = 0, bitsPerSample = 0, lengthSamples = 0, dataLength = 0;
    int32_t selStart = 0, selEnd = 0, cursorPos = 0, channelSelect = 0, viewChannel = 0;
    std::vector<uint8_t> sampler;
    std::vector<ZkCue> cues;
    std::vector<SavedRange> ranges;
    bool whole = false; // ranges hold the whole data of `lengthSamples` x `channels`
};

struct Insertion {
    int32_t frame, frames;
};

// One step of a host editing operation (edit.cpp), in the order it was made: frames removed at
// `frame` (their samples in `before`), frames inserted there, or frames overwritten in place
// (their old samples in `before`). `after` holds what an insertion or an overwrite wrote, saved
// when the entry is undone, for redo.
struct EditStep {
    EditStepKind kind;
    int32_t frame, frames;
    SavedRange before, after;
};

struct Entry {
    uint32_t id = 0; // ZkUndoEntryId: unique in the store, so a view can tell entries apart
    std::string text, description;
    Snapshot before;
    Snapshot after; // filled when the entry is undone
    std::vector<Insertion> insertions;
    bool formatChange = false;
    bool cursorRecorded = false;
    // An entry of the host's editing operations: undone and redone step by step (below), so
    // neither copies the parts of the sound the operation did not touch.
    bool edit = false;
    std::vector<EditStep> steps;
};

} // namespace

struct UndoStore {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string path;
    int64_t fileEnd = 0;
    std::vector<std::unique_ptr<Entry>> undo, redo;
    bool open = false;          // the newest undo entry takes records
    bool editRecording = false; // the editing operation under way records its steps
    uint32_t lastId = 0;
};

namespace {

constexpr int32_t kUndoErrorFile = -3;
constexpr int32_t kUndoErrorRange = -4;
constexpr int32_t kUndoErrorNoEntry = -5;

UndoStore* StoreOf(Document* doc) {
    if (doc->undo == nullptr) doc->undo = new UndoStore();
    return doc->undo;
}

bool OpenUndoFile(Document* doc, UndoStore* store) {
    if (store->file != INVALID_HANDLE_VALUE) return true;
    std::string path = doc->sf.dataPath;
    const size_t dot = path.rfind('.');
    path = (dot == std::string::npos ? path : path.substr(0, dot)) + ".undo";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        SetLastErrorText("cannot create the undo file %s (error %lu)", path.c_str(),
                         GetLastError());
        return false;
    }
    store->file = h;
    store->path = path;
    store->fileEnd = 0;
    return true;
}

bool FileIo(HANDLE file, int64_t offset, void* data, int64_t bytes, bool write) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
    auto* p = static_cast<uint8_t*>(data);
    while (bytes > 0) {
        const DWORD want = bytes > (1 << 30) ? (1 << 30) : DWORD(bytes);
        DWORD done = 0;
        const BOOL ok = write ? WriteFile(file, p, want, &done, nullptr)
                              : ReadFile(file, p, want, &done, nullptr);
        if (!ok || done != want) return false;
        p += done;
        bytes -= done;
    }
    return true;
}

// Copies samples [first, first + count) of the data to the end of the undo file. Progress
// counts blocks of the cache buffer's size; the copy moves several blocks at a time.
int32_t SaveRange(Document* doc, int64_t first, int64_t count, SavedRange* out,
                  ZmProgressCallback callback) {
    UndoStore* store = StoreOf(doc);
    if (!OpenUndoFile(doc, store)) return kUndoErrorFile;
    const int64_t perBlock = std::max<int64_t>(doc->sf.blockSize / 2, 2);
    const int64_t blocks = (count + perBlock - 1) / perBlock;
    const int64_t perPiece = std::max<int64_t>(kIoSamples / perBlock, 1) * perBlock;
    std::vector<int16_t> piece(
        static_cast<size_t>(std::min(perPiece, std::max<int64_t>(count, 1))));
    out->first = first;
    out->count = count;
    out->offset = store->fileEnd;
    if (!Continue(callback, 0, int(blocks))) return -20;
    int64_t reported = 0; // blocks
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(perPiece, count - done);
        if (!ReadSamples(doc, first + done, n, piece.data())) return kUndoErrorFile;
        if (!FileIo(store->file, out->offset + done * 2, piece.data(), n * 2, true)) {
            SetLastErrorText("cannot write the undo file (error %lu)", GetLastError());
            return kUndoErrorFile;
        }
        done += n;
        const int64_t upTo = done == count ? blocks : done / perBlock;
        while (reported < upTo)
            if (!Continue(callback, 1, int(++reported))) return -20;
    }
    store->fileEnd += count * 2;
    return 0;
}

bool LoadRange(Document* doc, const SavedRange& range) {
    UndoStore* store = doc->undo;
    std::vector<int16_t> piece(
        static_cast<size_t>(std::min(kIoSamples, std::max<int64_t>(range.count, 1))));
    for (int64_t done = 0; done < range.count;) {
        const int64_t n = std::min(kIoSamples, range.count - done);
        if (!FileIo(store->file, range.offset + done * 2, piece.data(), n * 2, false)) {
            SetLastErrorText("cannot read the undo file back (error %lu)", GetLastError());
            return false;
        }
        if (!WriteSamples(doc, range.first + done, n, piece.data())) return false;
        done += n;
    }
    return true;
}

void TakeFacts(const Document* doc, Snapshot* s) {
    const SoundFile& sf = doc->sf;
    s->channels = sf.channels;
    s->bitsPerSample = sf.bitsPerSample;
    s->lengthSamples = sf.lengthSamples;
    s->dataLength = sf.dataLength;
    s->selStart = sf.selStart;
    s->selEnd = sf.selEnd;
    s->cursorPos = sf.cursorPos;
    s->channelSelect = sf.channelSelect;
    s->viewChannel = sf.viewChannel;
    s->sampler = doc->sampler;
    s->cues = doc->cues;
}

void PutFacts(Document* doc, const Snapshot& s) {
    SoundFile& sf = doc->sf;
    sf.bitsPerSample = s.bitsPerSample;
    sf.dataLength = s.dataLength;
    sf.selStart = s.selStart;
    sf.selEnd = s.selEnd;
    sf.cursorPos = s.cursorPos;
    sf.channelSelect = s.channelSelect;
    sf.viewChannel = s.viewChannel;
    doc->sampler = s.sampler;
    SyncSampler(doc);
    doc->cues = s.cues;
}

// Brings the channel count and the length of a snapshot back (the data is written after).
bool PutShape(Document* doc, const Snapshot& s) {
    if (doc->sf.channels != s.channels) {
        if (!FlushCache(doc)) return false;
        // The data is rewritten in full afterwards: keep the byte length while the count changes.
        const int64_t samples = SampleCount(doc);
        doc->sf.channels = s.channels;
        doc->sf.lengthSamples = int32_t(samples / s.channels);
    }
    return doc->sf.lengthSamples == s.lengthSamples || SetLengthFrames(doc, s.lengthSamples);
}

// The whole document into `s` (facts, and all of the data as one range).
int32_t SnapshotWhole(Document* doc, Snapshot* s) {
    TakeFacts(doc, s);
    s->ranges.assign(1, SavedRange{});
    s->whole = true;
    return SaveRange(doc, 0, SampleCount(doc), &s->ranges[0], nullptr);
}

bool RestoreSnapshot(Document* doc, const Snapshot& s) {
    if (!FlushCache(doc)) return false;
    if (s.whole && !PutShape(doc, s)) return false;
    for (const SavedRange& r : s.ranges)
        if (!LoadRange(doc, r)) return false;
    PutFacts(doc, s);
    return true;
}

bool CoversWholeData(const Snapshot& s) {
    const int64_t all = int64_t(s.lengthSamples) * s.channels;
    for (const SavedRange& r : s.ranges)
        if (r.first == 0 && r.count == all) return true;
    return false;
}

// Takes the "after" state for redo, then brings the "before" state back.
bool UndoEntry(Document* doc, Entry* e) {
    if (!FlushCache(doc)) return false;
    const bool layoutChanges = e->formatChange || !e->insertions.empty() ||
                               doc->sf.channels != e->before.channels ||
                               doc->sf.lengthSamples != e->before.lengthSamples;
    e->after = Snapshot{};
    if (layoutChanges) {
        if (SnapshotWhole(doc, &e->after) != 0) return false;
    } else {
        TakeFacts(doc, &e->after);
        for (const SavedRange& r : e->before.ranges) {
            SavedRange copy;
            if (SaveRange(doc, r.first, r.count, &copy, nullptr) != 0) return false;
            e->after.ranges.push_back(copy);
        }
    }
    for (auto it = e->insertions.rbegin(); it != e->insertions.rend(); ++it) {
        const int32_t length = doc->sf.lengthSamples;
        if (length - it->frames < e->before.lengthSamples || it->frame < 0 ||
            it->frame > length - it->frames)
            continue; // this insertion did not happen
        if (!RemoveFrames(doc, it->frame, it->frames)) return false;
    }
    if (!PutShape(doc, e->before)) return false;
    for (const SavedRange& r : e->before.ranges)
        if (!LoadRange(doc, r)) return false;
    PutFacts(doc, e->before);
    return true;
}

// Takes one step of an editing operation back: an insertion is removed, removed frames come
// back with their samples, overwritten samples are written back.
bool UndoEditStep(Document* doc, const EditStep& step) {
    switch (step.kind) {
    case EditStepKind::Remove:
        return InsertFrames(doc, step.frame, step.frames, nullptr, nullptr) &&
               LoadRange(doc, step.before);
    case EditStepKind::Insert:
        return RemoveFrames(doc, step.frame, step.frames);
    case EditStepKind::Overwrite:
        return LoadRange(doc, step.before);
    }
    return false;
}

// An editing entry undone: the newest step first, each after saving what it wrote for redo.
bool UndoEdit(Document* doc, Entry* e) {
    if (!FlushCache(doc)) return false;
    e->after = Snapshot{};
    TakeFacts(doc, &e->after);
    const int32_t channels = doc->sf.channels;
    for (auto it = e->steps.rbegin(); it != e->steps.rend(); ++it) {
        if (it->kind != EditStepKind::Remove &&
            SaveRange(doc, int64_t(it->frame) * channels, int64_t(it->frames) * channels,
                      &it->after, nullptr) != 0)
            return false;
        if (!UndoEditStep(doc, *it)) return false;
    }
    PutFacts(doc, e->before);
    return true;
}

// An editing entry made again from what its undo saved.
bool RedoEdit(Document* doc, const Entry& e) {
    if (!FlushCache(doc)) return false;
    for (const EditStep& step : e.steps) {
        const bool done = step.kind == EditStepKind::Remove
                              ? RemoveFrames(doc, step.frame, step.frames)
                              : (step.kind == EditStepKind::Overwrite ||
                                 InsertFrames(doc, step.frame, step.frames, nullptr, nullptr)) &&
                                    LoadRange(doc, step.after);
        if (!done) return false;
    }
    PutFacts(doc, e.after);
    return true;
}

Entry* OpenEntry(Document* doc) {
    UndoStore* store = doc->undo;
    if (store == nullptr || !store->open || store->undo.empty()) return nullptr;
    return store->undo.back().get();
}

// The newest entry cannot be trusted: drop it.
void DropOpenEntry(Document* doc) {
    UndoStore* store = doc->undo;
    if (store != nullptr && store->open && !store->undo.empty()) store->undo.pop_back();
    if (store != nullptr) store->open = false;
}

// The document changes without undo data: no older entry describes it any more.
void DropHistory(Document* doc) {
    UndoStore* store = doc->undo;
    if (store == nullptr) return;
    store->undo.clear();
    store->redo.clear();
    store->open = false;
}

// "hh:mm:ss.xxx" of a frame position.
void FormatTime(char* out, size_t size, int64_t frame, int32_t rate) {
    const int64_t ms = rate > 0 ? frame * 1000 / rate : 0;
    std::snprintf(out, size, "%02lld:%02lld:%02lld.%03lld", (long long)(ms / 3600000),
                  (long long)(ms / 60000 % 60), (long long)(ms / 1000 % 60),
                  (long long)(ms % 1000));
}

int64_t EntryBytes(const Entry& e) {
    int64_t bytes = 0;
    for (const Snapshot* s : {&e.before, &e.after})
        for (const SavedRange& r : s->ranges)
            bytes += r.count * 2;
    for (const EditStep& step : e.steps)
        bytes += (step.before.count + step.after.count) * 2;
    return bytes;
}

int64_t UndoLimitBytes() {
    const int32_t mb = ZkGetOption("undo-limit-mb");
    return (mb > 0 ? int64_t(mb) : 2048) << 20;
}

// Rewrites the undo file with the ranges still in use, in a new file beside it. False (and
// the old file kept as it is) when that cannot be done.
bool CompactUndoFile(UndoStore* store) {
    std::vector<SavedRange*> live;
    for (auto* list : {&store->undo, &store->redo})
        for (auto& e : *list) {
            for (Snapshot* s : {&e->before, &e->after})
                for (SavedRange& r : s->ranges)
                    live.push_back(&r);
            for (EditStep& step : e->steps)
                for (SavedRange* r : {&step.before, &step.after})
                    live.push_back(r);
        }
    const std::string fresh = store->path + ".new";
    HANDLE h = CreateFileA(fresh.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::vector<int64_t> offsets;
    std::vector<int16_t> piece(static_cast<size_t>(kIoSamples));
    int64_t end = 0;
    bool ok = true;
    for (SavedRange* r : live) {
        offsets.push_back(end);
        for (int64_t done = 0; ok && done < r->count;) {
            const int64_t n = std::min(kIoSamples, r->count - done);
            ok = FileIo(store->file, r->offset + done * 2, piece.data(), n * 2, false) &&
                 FileIo(h, end + done * 2, piece.data(), n * 2, true);
            done += n;
        }
        end += r->count * 2;
        if (!ok) break;
    }
    if (!ok) {
        CloseHandle(h);
        DeleteFileA(fresh.c_str());
        return false;
    }
    CloseHandle(store->file);
    store->file = h;
    if (!DeleteFileA(store->path.c_str()) ||
        !MoveFileExA(fresh.c_str(), store->path.c_str(), MOVEFILE_REPLACE_EXISTING))
        store->path = fresh; // the data is in the new file either way; it is deleted by its name
    for (size_t i = 0; i < live.size(); ++i)
        live[i]->offset = offsets[i];
    store->fileEnd = end;
    return true;
}

// Drops the oldest entries until the rest fit the bound (keeping the newest), then reclaims the
// file space of what was dropped once it outweighs what is kept.
void TrimUndo(UndoStore* store) {
    const int64_t limit = UndoLimitBytes();
    int64_t total = 0;
    for (auto* list : {&store->undo, &store->redo})
        for (auto& e : *list)
            total += EntryBytes(*e);
    while (total > limit && store->undo.size() > 1) {
        total -= EntryBytes(*store->undo.front());
        store->undo.erase(store->undo.begin());
    }
    if (store->file == INVALID_HANDLE_VALUE) return;
    if (store->undo.empty() && store->redo.empty()) {
        LARGE_INTEGER zero{};
        if (SetFilePointerEx(store->file, zero, nullptr, FILE_BEGIN) && SetEndOfFile(store->file))
            store->fileEnd = 0;
        return;
    }
    const int64_t dead = store->fileEnd - total;
    if (dead > total && dead >= (int64_t(1) << 20)) CompactUndoFile(store);
}

} // namespace

int BeginEdit(Document* doc, const char* text, int64_t sampleCount) {
    const int answer = CheckUndoOK(&doc->sf, int(std::min<int64_t>(sampleCount, 0x7FFFFFFF)));
    if (answer == 2) return -1;
    UndoStore* store = StoreOf(doc);
    store->editRecording = false;
    if (answer == 1) return 0; // CheckUndoOK dropped the history
    if (!FlushCache(doc)) return -1;
    store->redo.clear();
    TrimUndo(store);
    auto entry = std::make_unique<Entry>();
    entry->id = ++store->lastId;
    entry->edit = true;
    entry->text = text ? text : "";
    TakeFacts(doc, &entry->before);
    store->undo.push_back(std::move(entry));
    store->editRecording = true;
    return 1;
}

bool RecordEditStep(Document* doc, EditStepKind kind, int32_t frame, int32_t frames) {
    UndoStore* store = doc->undo;
    if (store == nullptr || !store->editRecording || store->undo.empty()) return true;
    EditStep step{kind, frame, frames, {}, {}};
    if (kind != EditStepKind::Insert) {
        const int32_t channels = doc->sf.channels;
        if (!FlushCache(doc) || SaveRange(doc, int64_t(frame) * channels,
                                          int64_t(frames) * channels, &step.before, nullptr) != 0)
            return false;
    }
    store->undo.back()->steps.push_back(step);
    return true;
}

void ForgetEditStep(Document* doc) {
    UndoStore* store = doc->undo;
    if (store != nullptr && store->editRecording && !store->undo.empty() &&
        !store->undo.back()->steps.empty())
        store->undo.back()->steps.pop_back();
}

void EndEdit(Document* doc) {
    if (doc->undo != nullptr) doc->undo->editRecording = false;
}

int AbortEdit(Document* doc) {
    UndoStore* store = doc->undo;
    if (store == nullptr || !store->editRecording || store->undo.empty()) {
        DropHistory(doc); // nothing describes the document any more
        return 0;
    }
    store->editRecording = false;
    std::unique_ptr<Entry> e = std::move(store->undo.back());
    store->undo.pop_back();
    bool ok = FlushCache(doc);
    for (auto it = e->steps.rbegin(); ok && it != e->steps.rend(); ++it)
        ok = UndoEditStep(doc, *it);
    if (!ok) {
        DropHistory(doc);
        return -1;
    }
    PutFacts(doc, e->before);
    return 1;
}

void DestroyUndo(Document* doc) {
    UndoStore* store = doc->undo;
    if (store == nullptr) return;
    if (store->file != INVALID_HANDLE_VALUE) {
        CloseHandle(store->file);
        DeleteFileA(store->path.c_str());
    }
    delete store;
    doc->undo = nullptr;
}

} // namespace zk

using namespace zk;

namespace {

// 0 when the undo file's disk has room for a copy of `sampleCount` samples; otherwise the
// user's answer to going on without undo (1) or giving up (2).
int AskWithoutRoom(SoundFile* sf, int sampleCount) {
    std::string dir = sf->dataPath;
    const size_t slash = dir.find_last_of("\\/");
    dir = slash == std::string::npos ? std::string(".\\") : dir.substr(0, slash + 1);
    ULARGE_INTEGER freeBytes{};
    if (!GetDiskFreeSpaceExA(dir.c_str(), &freeBytes, nullptr, nullptr) ||
        freeBytes.QuadPart >= uint64_t(std::max(sampleCount, 0)) * 2 + 65536)
        return 0;
    return ZmMsgBox(sf->hwndOwner, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2,
                    "There is not enough disk space for undo data.\n"
                    "Continue without undo?") == IDYES
               ? 1
               : 2;
}

} // namespace

// Asked before a command records undo data for `sampleCount` samples: 0 to record, 1 to go on
// without undo data, 2 to give up. A host that will never undo (option "no-undo") answers 1 and
// spares the copy; the fault plan comes first, so tests reach every answer.
ZK_API int WINAPI CheckUndoOK(SoundFile* sf, int sampleCount) {
    Document* doc = DocOf(sf);
    if (doc == nullptr) return 2;
    // A new command begins: the entry of the previous one takes no more records.
    if (doc->undo != nullptr) doc->undo->open = false;
    int32_t answer = 0;
    if (!Fault("undo-check", &answer))
        answer = ZkGetOption("no-undo") == 1 ? 1 : AskWithoutRoom(sf, sampleCount);
    if (answer == 1) DropHistory(doc);
    return answer;
}

// Records one operation of the current command's undo entry (code 1 opens the entry). 0 or
// more on success; negative on failure (-20 when the callback stopped the copy of code 2).
ZK_API int WINAPI AddUndoOperation(SoundFile* sf, const UndoOp* op, int value,
                                   ZmProgressCallback callback) {
    (void)value;
    Document* doc = DocOf(sf);
    if (doc == nullptr || op == nullptr) return kUndoErrorNoEntry;
    int32_t fault = 0;
    if (Fault("undo-add", &fault)) {
        SetLastErrorText("undo operation %d failed on purpose", op->code);
        if (op->code == kUndoBegin) DropHistory(doc);
        return fault < 0 ? fault : kUndoErrorFile;
    }
    UndoStore* store = StoreOf(doc);
    if (op->code == kUndoBegin) {
        if (!FlushCache(doc)) {
            DropHistory(doc);
            return kUndoErrorFile;
        }
        store->redo.clear();
        TrimUndo(store);
        auto entry = std::make_unique<Entry>();
        entry->id = ++store->lastId;
        TakeFacts(doc, &entry->before);
        store->undo.push_back(std::move(entry));
        store->open = true;
        return 0;
    }
    Entry* e = OpenEntry(doc);
    if (e == nullptr) return kUndoErrorNoEntry;
    switch (op->code) {
    case kUndoSamples: {
        int64_t first = op->value1, count = op->value2;
        if (first < 0 || count < 0 || first > SampleCount(doc)) {
            SetLastErrorText("undo range %d+%d outside the data", op->value1, op->value2);
            return kUndoErrorRange;
        }
        count = std::min(count, SampleCount(doc) - first);
        if (!FlushCache(doc)) return kUndoErrorFile;
        SavedRange range;
        const int32_t r = SaveRange(doc, first, count, &range, callback);
        if (r != 0) return r;
        e->before.ranges.push_back(range);
        return 0;
    }
    case kUndoInserted: {
        const int32_t ch = e->before.channels;
        for (const Insertion& i : e->insertions)
            if (int64_t(i.frame) * ch == op->value1 && int64_t(i.frames) * ch == op->value2)
                return 0; // the code 4 of the same insertion
        if (op->value1 % ch != 0 || op->value2 % ch != 0 || op->value2 < 0) return kUndoErrorRange;
        e->insertions.push_back({op->value1 / ch, op->value2 / ch});
        return 0;
    }
    case kUndoInsertion:
        if (op->value1 < 0 || op->value2 < 0) return kUndoErrorRange;
        e->insertions.push_back({op->value1, op->value2});
        return 0;
    case kUndoDataLength:
        e->formatChange = true;
        if (!CoversWholeData(e->before)) {
            if (!FlushCache(doc)) return kUndoErrorFile;
            SavedRange range;
            const int32_t r = SaveRange(doc, 0, SampleCount(doc), &range, nullptr);
            if (r != 0) return r;
            e->before.ranges.push_back(range);
        }
        e->before.dataLength = op->value2;
        return 0;
    case kUndoBits:
        e->before.bitsPerSample = op->value2;
        return 0;
    case kUndoCursor:
        e->cursorRecorded = true;
        return 0;
    default:
        SetLastErrorText("unknown undo operation %d", op->code);
        return kUndoErrorRange;
    }
}

// Called when AddUndoOperation failed: 2 gives up the command, anything else lets it go on
// without undo. The incomplete entry is dropped either way; going on drops the older entries
// as well. A cancelled copy gives up without asking.
ZK_API int WINAPI HandleUndoError(SoundFile* sf, int error) {
    Document* doc = DocOf(sf);
    int32_t answer = 0;
    if (!Fault("undo-error", &answer)) {
        if (error == -20) {
            answer = 2;
        } else {
            answer = ZmMsgBox(sf ? sf->hwndOwner : nullptr,
                              MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2,
                              "The undo data could not be saved (error %d).\n"
                              "Continue without undo?",
                              error) == IDYES
                         ? 1
                         : 2;
        }
    }
    if (doc != nullptr) {
        DropOpenEntry(doc);
        if (answer != 2) DropHistory(doc);
    }
    return answer;
}

ZK_API void WINAPI ZmSetUndoText(SoundFile* sf, const char* text) {
    Document* doc = DocOf(sf);
    if (doc == nullptr) return;
    if (Entry* e = OpenEntry(doc)) {
        e->text = text ? text : "";
        e->description.clear();
    }
}

// "<name>: <frames> samples at <time>" into a buffer of 128 bytes.
ZK_API void WINAPI ZmUndoMakeDescription(SoundFile* sf, char* description, const char* name,
                                         int position, int frames) {
    if (description == nullptr) return;
    char time[32];
    FormatTime(time, sizeof time, position, sf ? sf->samplesPerSec : 0);
    std::snprintf(description, 128, "%s: %d samples at %s", name ? name : "", frames, time);
}

ZK_API void WINAPI ZmSetUndoTextExt(SoundFile* sf, const char* name, const char* description) {
    Document* doc = DocOf(sf);
    if (doc == nullptr) return;
    if (Entry* e = OpenEntry(doc)) {
        e->text = name ? name : "";
        e->description = description ? description : "";
    }
}

ZK_API int32_t WINAPI ZkUndoDepth(SoundFile* sf) {
    Document* doc = DocOf(sf);
    return doc && doc->undo ? int32_t(doc->undo->undo.size()) : 0;
}

ZK_API uint32_t WINAPI ZkUndoEntryId(SoundFile* sf) {
    Document* doc = DocOf(sf);
    return doc && doc->undo && !doc->undo->undo.empty() ? doc->undo->undo.back()->id : 0;
}

ZK_API int32_t WINAPI ZkRedoDepth(SoundFile* sf) {
    Document* doc = DocOf(sf);
    return doc && doc->undo ? int32_t(doc->undo->redo.size()) : 0;
}

ZK_API int WINAPI ZkUndo(SoundFile* sf) {
    Document* doc = DocOf(sf);
    if (doc == nullptr || doc->undo == nullptr || doc->undo->undo.empty()) {
        SetLastErrorText("nothing to undo");
        return -1;
    }
    UndoStore* store = doc->undo;
    store->open = false;
    std::unique_ptr<Entry> e = std::move(store->undo.back());
    store->undo.pop_back();
    if (!(e->edit ? UndoEdit(doc, e.get()) : UndoEntry(doc, e.get()))) {
        // The document may be half restored: no entry describes it any more.
        DropHistory(doc);
        return -1;
    }
    store->redo.push_back(std::move(e));
    return 0;
}

ZK_API int WINAPI ZkRedo(SoundFile* sf) {
    Document* doc = DocOf(sf);
    if (doc == nullptr || doc->undo == nullptr || doc->undo->redo.empty()) {
        SetLastErrorText("nothing to redo");
        return -1;
    }
    UndoStore* store = doc->undo;
    store->open = false;
    std::unique_ptr<Entry> e = std::move(store->redo.back());
    store->redo.pop_back();
    if (!(e->edit ? RedoEdit(doc, *e) : RestoreSnapshot(doc, e->after))) {
        DropHistory(doc);
        return -1;
    }
    store->undo.push_back(std::move(e));
    return 0;
}

ZK_API int WINAPI ZkUndoText(SoundFile* sf, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return -1;
    buffer[0] = 0;
    Document* doc = DocOf(sf);
    if (doc == nullptr || doc->undo == nullptr || doc->undo->undo.empty()) return 0;
    std::snprintf(buffer, size_t(size), "%s", doc->undo->undo.back()->text.c_str());
    return 0;
}

ZK_API int WINAPI ZkUndoDescription(SoundFile* sf, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return -1;
    buffer[0] = 0;
    Document* doc = DocOf(sf);
    if (doc == nullptr || doc->undo == nullptr || doc->undo->undo.empty()) return 0;
    std::snprintf(buffer, size_t(size), "%s", doc->undo->undo.back()->description.c_str());
    return 0;
}

ZK_API int WINAPI ZkDiscardUndo(SoundFile* sf) {
    Document* doc = DocOf(sf);
    if (doc == nullptr || doc->undo == nullptr || doc->undo->undo.empty()) return -1;
    doc->undo->undo.pop_back();
    doc->undo->open = false;
    return 0;
}

ZK_API int WINAPI ZkEntrySpan(SoundFile* sf, int32_t redo, int32_t* first, int32_t* last) {
    Document* doc = DocOf(sf);
    if (doc == nullptr || doc->undo == nullptr || first == nullptr || last == nullptr) return 0;
    const auto& entries = redo ? doc->undo->redo : doc->undo->undo;
    if (entries.empty()) return 0;
    const Entry& e = *entries.back();
    const int32_t channels = doc->sf.channels;
    if (e.edit) {
        // Only overwrites keep the layout; their frames are the span.
        int32_t from = INT32_MAX, to = -1;
        for (const EditStep& step : e.steps) {
            if (step.kind != EditStepKind::Overwrite) return 0;
            if (step.frames <= 0) continue;
            from = std::min(from, step.frame);
            to = std::max(to, step.frame + step.frames - 1);
        }
        *first = to < 0 ? 0 : from;
        *last = to;
        return 1;
    }
    if (e.formatChange || !e.insertions.empty() || e.before.whole ||
        e.before.channels != channels || e.before.lengthSamples != doc->sf.lengthSamples ||
        e.before.bitsPerSample != doc->sf.bitsPerSample || channels <= 0)
        return 0;
    int64_t from = INT64_MAX, to = -1;
    for (const SavedRange& r : e.before.ranges) {
        if (r.count <= 0) continue;
        from = std::min(from, r.first / channels);
        to = std::max(to, (r.first + r.count - 1) / channels);
    }
    *first = to < 0 ? 0 : int32_t(from);
    *last = to < 0 ? -1 : int32_t(to);
    return 1;
}

ZK_API int WINAPI ZkEntryInsertions(SoundFile* sf, int32_t* pairs, int32_t max) {
    Document* doc = DocOf(sf);
    if (doc == nullptr || doc->undo == nullptr || doc->undo->undo.empty()) return 0;
    const Entry& e = *doc->undo->undo.back();
    if (e.edit) return 0;
    const int32_t n = static_cast<int32_t>(e.insertions.size());
    for (int32_t i = 0; i < n && i < max && pairs != nullptr; ++i) {
        pairs[2 * i] = e.insertions[static_cast<size_t>(i)].frame;
        pairs[2 * i + 1] = e.insertions[static_cast<size_t>(i)].frames;
    }
    return n;
}

ZK_API int WINAPI ZkRedoText(SoundFile* sf, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return -1;
    buffer[0] = 0;
    Document* doc = DocOf(sf);
    if (doc == nullptr || doc->undo == nullptr || doc->undo->redo.empty()) return 0;
    std::snprintf(buffer, size_t(size), "%s", doc->undo->redo.back()->text.c_str());
    return 0;
}

ZK_API int WINAPI ZkDiscardRedo(SoundFile* sf) {
    Document* doc = DocOf(sf);
    if (doc == nullptr || doc->undo == nullptr || doc->undo->redo.empty()) return -1;
    doc->undo->redo.pop_back();
    return 0;
}

ZK_API int64_t WINAPI ZkUndoFileBytes(SoundFile* sf) {
    Document* doc = DocOf(sf);
    if (doc == nullptr || doc->undo == nullptr || doc->undo->file == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER size{};
    return GetFileSizeEx(doc->undo->file, &size) ? size.QuadPart : 0;
}
