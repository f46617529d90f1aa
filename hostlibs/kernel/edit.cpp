// The host's own editing operations: delete, crop, insertion of a clip (paste, insert file),
// mixing a clip in, replacing one lane, and copying a range out as a clip of its own.
//
// Each operation is one undo entry of the document's store, recorded step by step (undo.cpp):
// a removal saves the frames it takes, an overwrite the samples it replaces, an insertion
// nothing (what it wrote is saved when it is undone). So deleting a second from an hour-long
// sound saves one second, and its undo and redo move the tail of the data file as the delete
// did, in pieces, never holding the sound in memory.
//
// Loops and cue points follow the sound: after a removal every point behind it moves back by
// its length; a cue inside it goes; a loop cut through keeps what is left of it (its end moves
// to the cut, or its start to where the cut closed up), a loop wholly inside goes. An insertion
// moves them as FixListsAndLoops does for the commands.
//
// Faults from the plan: "edit-write=N" fails the Nth write of the data file an operation makes
// (counted from 1 within one operation), so the tests reach the roll-back of a half-done edit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "document.h"
#include "insert.h"

namespace zk {
namespace {

// The selection's end marker of an empty selection at frame f is f - 1.
void SelectFrames(SoundFile& sf, int32_t first, int32_t count, int32_t cursor) {
    sf.selStart = first;
    sf.selEnd = first + count - 1;
    sf.cursorPos = cursor;
}

uint32_t LoopCount(const std::vector<uint8_t>& smpl) {
    if (smpl.size() < 36) return 0;
    uint32_t loops = 0;
    std::memcpy(&loops, smpl.data() + 28, 4);
    return std::min<uint32_t>(loops, uint32_t((smpl.size() - 36) / 24));
}

// Cues and loops after frames [first, first + count) were removed.
void FixForRemoval(Document* doc, int32_t first, int32_t count, ZkEditReport* report) {
    const int64_t end = int64_t(first) + count; // first frame behind the removed range
    auto& cues = doc->cues;
    for (size_t i = 0; i < cues.size();) {
        ZkCue& cue = cues[i];
        if (cue.position >= end) {
            cue.position -= count;
        } else if (cue.position >= first) {
            cues.erase(cues.begin() + std::ptrdiff_t(i));
            ++report->cuesRemoved;
            continue;
        }
        ++i;
    }
    std::vector<uint8_t>& smpl = doc->sampler;
    uint32_t loops = LoopCount(smpl);
    for (uint32_t i = 0; i < loops;) {
        uint8_t* record = smpl.data() + 36 + size_t(i) * 24;
        uint32_t start = 0, last = 0; // the loop's first and last frame
        std::memcpy(&start, record + 8, 4);
        std::memcpy(&last, record + 12, 4);
        const int64_t s = start, e = last;
        int64_t ns = s, ne = e;
        if (s >= first && e < end) { // wholly inside: it goes
            smpl.erase(smpl.begin() + 36 + std::ptrdiff_t(i) * 24,
                       smpl.begin() + 36 + std::ptrdiff_t(i + 1) * 24);
            --loops;
            std::memcpy(smpl.data() + 28, &loops, 4);
            ++report->loopsRemoved;
            continue;
        }
        if (s >= end)
            ns = s - count;
        else if (s >= first)
            ns = first;
        if (e >= end)
            ne = e - count;
        else if (e >= first)
            ne = first - 1;
        if ((ne - ns) != (e - s)) ++report->loopsShortened;
        start = uint32_t(ns);
        last = uint32_t(ne);
        std::memcpy(record + 8, &start, 4);
        std::memcpy(record + 12, &last, 4);
        ++i;
    }
    SyncSampler(doc);
}

// Writes of the data file an operation made, for the fault plan.
int32_t g_writes = 0;

// True when the plan fails this write.
bool WriteFaults() {
    int32_t failAt = 0;
    if (!Fault("edit-write", &failAt) || ++g_writes != failAt) return false;
    SetLastErrorText("the data file could not be written (a fault on purpose)");
    return true;
}

bool WriteFrames(Document* doc, int32_t frame, int32_t frames, const int16_t* in) {
    if (WriteFaults()) return false;
    const int32_t ch = doc->sf.channels;
    return WriteSamples(doc, int64_t(frame) * ch, int64_t(frames) * ch, in);
}

// The document of a record, with a word when it is not one.
Document* Doc(SoundFile* sf) {
    Document* doc = DocOf(sf);
    if (doc == nullptr) SetLastErrorText("not a document");
    return doc;
}

bool CheckRange(const SoundFile& sf, int32_t first, int32_t frames) {
    if (first < 0 || frames < 0 || first > sf.lengthSamples - frames) {
        SetLastErrorText("frames %d..%d are not inside the sound (%d frames)", first,
                         first + frames, sf.lengthSamples);
        return false;
    }
    return true;
}

// A clip whose frames can go into `sf`: the same rate, and the same channel count unless
// `convert` allows a mono clip into a stereo sound (both lanes) or a stereo clip into a mono
// sound (the lanes' mean).
Document* ClipFor(const SoundFile& sf, SoundFile* clipSf, uint32_t flags) {
    Document* clip = DocOf(clipSf);
    if (clip == nullptr || clipSf == &sf) {
        SetLastErrorText("the clip is not a document of its own");
        return nullptr;
    }
    if (clipSf->samplesPerSec != sf.samplesPerSec) {
        SetLastErrorText("the clip is at %d Hz and the sound at %d Hz: it would play at the "
                         "wrong speed",
                         clipSf->samplesPerSec, sf.samplesPerSec);
        return nullptr;
    }
    if (clipSf->channels != sf.channels && !(flags & kZkEditConvertChannels)) {
        SetLastErrorText("the clip is %s and the sound %s",
                         clipSf->channels == 1 ? "mono" : "stereo",
                         sf.channels == 1 ? "mono" : "stereo");
        return nullptr;
    }
    return clip;
}

// Frames [first, first + frames) of the clip as frames of `channels` channels.
bool ReadClip(Document* clip, int32_t first, int32_t frames, int32_t channels,
              std::vector<int16_t>* out) {
    const int32_t from = clip->sf.channels;
    std::vector<int16_t> raw(size_t(frames) * from);
    if (!ReadSamples(clip, int64_t(first) * from, int64_t(frames) * from, raw.data())) return false;
    if (from == channels) {
        out->swap(raw);
        return true;
    }
    out->resize(size_t(frames) * channels);
    for (int32_t f = 0; f < frames; ++f) {
        if (from == 1) {
            (*out)[size_t(f) * 2] = (*out)[size_t(f) * 2 + 1] = raw[size_t(f)];
        } else {
            const int sum = raw[size_t(f) * 2] + raw[size_t(f) * 2 + 1];
            // Half-way rounds away from zero.
            (*out)[size_t(f)] = int16_t(sum >= 0 ? (sum + 1) / 2 : (sum - 1) / 2);
        }
    }
    return true;
}

// Frames moved per read and write of a clip.
constexpr int32_t kPieceFrames = 1 << 18;

// Writes clip frames [0, frames) at `at` of the document.
bool CopyClipIn(Document* doc, Document* clip, int32_t at, int32_t frames) {
    std::vector<int16_t> piece;
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(kPieceFrames, frames - done);
        if (!ReadClip(clip, done, n, doc->sf.channels, &piece) ||
            !WriteFrames(doc, at + done, n, piece.data()))
            return false;
        done += n;
    }
    return true;
}

// The clip's cues and loops, moved to `at`, join the document's (a cue whose id the document
// uses already gets the next free one).
void TakeClipMarkers(Document* doc, const Document* clip, int32_t at) {
    uint32_t nextId = 1;
    for (const ZkCue& cue : doc->cues)
        nextId = std::max(nextId, cue.id + 1);
    for (ZkCue cue : clip->cues) {
        const bool taken = std::any_of(doc->cues.begin(), doc->cues.end(),
                                       [&](const ZkCue& c) { return c.id == cue.id; });
        if (taken) cue.id = nextId++;
        cue.position += at;
        doc->cues.push_back(cue);
    }
    const uint32_t clipLoops = LoopCount(clip->sampler);
    if (clipLoops == 0) return;
    std::vector<uint8_t>& smpl = doc->sampler;
    if (smpl.size() < 36) smpl.assign(clip->sampler.begin(), clip->sampler.begin() + 36);
    uint32_t loops = LoopCount(smpl);
    for (uint32_t i = 0; i < clipLoops; ++i) {
        uint8_t record[24];
        std::memcpy(record, clip->sampler.data() + 36 + size_t(i) * 24, 24);
        for (const size_t field : {size_t{8}, size_t{12}}) {
            uint32_t point = 0;
            std::memcpy(&point, record + field, 4);
            point += uint32_t(at);
            std::memcpy(record + field, &point, 4);
        }
        smpl.insert(smpl.begin() + 36 + std::ptrdiff_t(loops) * 24, record, record + 24);
        ++loops;
    }
    std::memcpy(smpl.data() + 28, &loops, 4);
    SyncSampler(doc);
}

// Removes frames as a step of the open operation.
bool RemoveStep(Document* doc, int32_t first, int32_t frames, ZkEditReport* report) {
    if (frames == 0) return true;
    if (WriteFaults() || !RecordEditStep(doc, EditStepKind::Remove, first, frames)) return false;
    if (!RemoveFrames(doc, first, frames)) {
        ForgetEditStep(doc); // a move that failed half-way cannot be taken back
        return false;
    }
    FixForRemoval(doc, first, frames, report);
    return true;
}

// Opens room of `frames` frames at `at` as a step of the open operation.
bool InsertStep(Document* doc, int32_t at, int32_t frames) {
    if (frames == 0) return true;
    if (!RecordEditStep(doc, EditStepKind::Insert, at, frames)) return false;
    if (!InsertFrames(doc, at, frames, nullptr, nullptr)) {
        ForgetEditStep(doc); // a failed insertion pulls its moved part back itself
        return false;
    }
    const ZmListShift shift{0, at, frames};
    FixListsAndLoops(&doc->sf, &shift, 1);
    return true;
}

// Begins an operation: 1 recording, 0 without undo, -2 when the user gave up.
int Begin(Document* doc, const char* text, int64_t saveSamples, ZkEditReport* report) {
    if (report) *report = ZkEditReport{};
    g_writes = 0;
    const int r = BeginEdit(doc, text, saveSamples);
    if (r < 0) SetLastErrorText("no undo data could be made, so nothing was changed");
    return r < 0 ? -2 : r;
}

// The end of an operation: 0, or -1 after the steps made were taken back.
int Finish(Document* doc, bool ok) {
    if (ok && FlushCache(doc)) {
        EndEdit(doc);
        return 0;
    }
    const std::string reason = ZkLastError();
    const int restored = AbortEdit(doc);
    SetLastErrorText("%s%s", reason.c_str(),
                     restored > 0    ? "; the sound is as it was"
                     : restored == 0 ? "" // no undo was kept (the command line saves nothing then)
                                     : "; the sound may be damaged");
    return -1;
}

} // namespace
} // namespace zk

using namespace zk;

ZK_API int WINAPI ZkEditDelete(SoundFile* sf, int32_t first, int32_t frames, const char* undoText,
                               ZkEditReport* report) {
    Document* doc = Doc(sf);
    if (doc == nullptr || !CheckRange(*sf, first, frames)) return -1;
    ZkEditReport local{};
    if (report == nullptr) report = &local;
    const int r =
        Begin(doc, undoText ? undoText : "Delete", int64_t(frames) * sf->channels, report);
    if (r < 0) return r;
    const bool ok = RemoveStep(doc, first, frames, report);
    if (ok) SelectFrames(*sf, first, 0, first);
    return Finish(doc, ok);
}

ZK_API int WINAPI ZkEditCrop(SoundFile* sf, int32_t first, int32_t frames, const char* undoText,
                             ZkEditReport* report) {
    Document* doc = Doc(sf);
    if (doc == nullptr || !CheckRange(*sf, first, frames)) return -1;
    ZkEditReport local{};
    if (report == nullptr) report = &local;
    const int32_t length = sf->lengthSamples;
    const int r =
        Begin(doc, undoText ? undoText : "Crop", (int64_t(length) - frames) * sf->channels, report);
    if (r < 0) return r;
    // The tail first, so the head's frames keep their numbers.
    const bool ok = RemoveStep(doc, first + frames, length - first - frames, report) &&
                    RemoveStep(doc, 0, first, report);
    if (ok) SelectFrames(*sf, 0, frames, 0);
    return Finish(doc, ok);
}

ZK_API int WINAPI ZkEditInsert(SoundFile* sf, int32_t at, int32_t replaceFrames, SoundFile* clipSf,
                               uint32_t flags, const char* undoText, ZkEditReport* report) {
    Document* doc = Doc(sf);
    if (doc == nullptr || !CheckRange(*sf, at, replaceFrames)) return -1;
    Document* clip = ClipFor(*sf, clipSf, flags);
    if (clip == nullptr) return -1;
    const int32_t frames = clipSf->lengthSamples;
    if (int64_t(sf->lengthSamples) - replaceFrames + frames > 0x7FFFFFFF / 2 / sf->channels) {
        SetLastErrorText("the sound would be too long");
        return -1;
    }
    ZkEditReport local{};
    if (report == nullptr) report = &local;
    const int r =
        Begin(doc, undoText ? undoText : "Paste", int64_t(replaceFrames) * sf->channels, report);
    if (r < 0) return r;
    const bool ok = RemoveStep(doc, at, replaceFrames, report) && InsertStep(doc, at, frames) &&
                    CopyClipIn(doc, clip, at, frames);
    if (ok && (flags & kZkEditClipMarkers)) TakeClipMarkers(doc, clip, at);
    if (ok) SelectFrames(*sf, at, frames, at + frames);
    return Finish(doc, ok);
}

ZK_API int WINAPI ZkEditMix(SoundFile* sf, int32_t at, SoundFile* clipSf, const int32_t* levels,
                            uint32_t flags, const char* undoText, ZkEditReport* report) {
    Document* doc = Doc(sf);
    if (doc == nullptr || at < 0 || at > sf->lengthSamples) {
        if (doc != nullptr) SetLastErrorText("frame %d is not inside the sound", at);
        return -1;
    }
    Document* clip = ClipFor(*sf, clipSf, flags);
    if (clip == nullptr) return -1;
    const int32_t frames = clipSf->lengthSamples;
    if (int64_t(at) + frames > 0x7FFFFFFF / 2 / sf->channels) {
        SetLastErrorText("the sound would be too long");
        return -1;
    }
    // The gain of each lane: 10^(dB / 20), exactly 1 at 0 dB; a lane at kZkLevelOff is kept.
    const int32_t channels = sf->channels;
    double gain[2] = {1.0, 1.0};
    bool on[2] = {true, true};
    for (int c = 0; c < 2; ++c) {
        const int32_t level = levels ? levels[c] : 0;
        on[c] = level != kZkLevelOff;
        gain[c] = level == 0 ? 1.0 : std::pow(10.0, level / 2000.0);
    }
    ZkEditReport local{};
    if (report == nullptr) report = &local;
    const int32_t inside = std::min(frames, sf->lengthSamples - at);
    const int r = Begin(doc, undoText ? undoText : "Paste Mix", int64_t(inside) * channels, report);
    if (r < 0) return r;
    // A clip that runs past the end makes the sound longer by silence first.
    bool ok = InsertStep(doc, sf->lengthSamples, frames - inside) &&
              RecordEditStep(doc, EditStepKind::Overwrite, at, frames);
    std::vector<int16_t> piece, into;
    for (int32_t done = 0; ok && done < frames;) {
        const int32_t n = std::min(kPieceFrames, frames - done);
        into.resize(size_t(n) * channels);
        ok = ReadClip(clip, done, n, channels, &piece) &&
             ReadSamples(doc, int64_t(at + done) * channels, int64_t(n) * channels, into.data());
        for (size_t i = 0; ok && i < into.size(); ++i) {
            const int c = int(i % size_t(channels));
            if (!on[c]) continue;
            const double v = into[i] + piece[i] * gain[c];
            const double rounded = v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
            into[i] = int16_t(std::clamp(rounded, -32768.0, 32767.0));
        }
        ok = ok && WriteFrames(doc, at + done, n, into.data());
        done += n;
    }
    if (ok) SelectFrames(*sf, at, frames, at);
    return Finish(doc, ok);
}

ZK_API int WINAPI ZkEditReplaceLane(SoundFile* sf, int32_t at, int32_t channel, SoundFile* clipSf,
                                    const char* undoText, ZkEditReport* report) {
    Document* doc = Doc(sf);
    if (doc == nullptr) return -1;
    if (sf->channels != 2 || (channel != 0 && channel != 1)) {
        SetLastErrorText("one lane is replaced only in a stereo sound, in its left or right lane");
        return -1;
    }
    Document* clip = DocOf(clipSf);
    if (clip == nullptr || clipSf->channels != 1 || clipSf->samplesPerSec != sf->samplesPerSec) {
        SetLastErrorText("a lane takes a mono clip of the sound's rate");
        return -1;
    }
    if (at < 0 || at > sf->lengthSamples) {
        SetLastErrorText("frame %d is not inside the sound", at);
        return -1;
    }
    // The length does not change: what of the clip runs past the end is not used.
    const int32_t frames = std::min(clipSf->lengthSamples, sf->lengthSamples - at);
    ZkEditReport local{};
    if (report == nullptr) report = &local;
    const int r = Begin(doc, undoText ? undoText : "Paste", int64_t(frames) * 2, report);
    if (r < 0) return r;
    report->framesLeftOut = clipSf->lengthSamples - frames;
    bool ok = RecordEditStep(doc, EditStepKind::Overwrite, at, frames);
    std::vector<int16_t> lane(size_t(std::min(kPieceFrames, std::max(frames, 1)))), into;
    for (int32_t done = 0; ok && done < frames;) {
        const int32_t n = std::min(kPieceFrames, frames - done);
        into.resize(size_t(n) * 2);
        ok = ReadSamples(clip, done, n, lane.data()) &&
             ReadSamples(doc, int64_t(at + done) * 2, int64_t(n) * 2, into.data());
        for (int32_t f = 0; ok && f < n; ++f)
            into[size_t(f) * 2 + size_t(channel)] = lane[size_t(f)];
        ok = ok && WriteFrames(doc, at + done, n, into.data());
        done += n;
    }
    if (ok) SelectFrames(*sf, at, frames, at);
    return Finish(doc, ok);
}

ZK_API SoundFile* WINAPI ZkCopyFrames(SoundFile* sf, int32_t first, int32_t frames, int32_t channel,
                                      const char* workDir) {
    Document* doc = Doc(sf);
    if (doc == nullptr || !CheckRange(*sf, first, frames) || !FlushCache(doc)) return nullptr;
    const bool lane = sf->channels == 2 && (channel == 0 || channel == 1);
    const ZkDocumentSetup setup{sf->samplesPerSec, lane ? 1 : sf->channels, sf->bitsPerSample,
                                sf->blockSize, workDir};
    SoundFile* copy = ZkCreateDocument(&setup, nullptr, 0);
    if (copy == nullptr) return nullptr;
    const int32_t ch = sf->channels;
    std::vector<int16_t> piece, out;
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(kPieceFrames, frames - done);
        piece.resize(size_t(n) * ch);
        if (!ReadSamples(doc, int64_t(first + done) * ch, int64_t(n) * ch, piece.data())) {
            ZkCloseDocument(copy);
            return nullptr;
        }
        const int16_t* in = piece.data();
        if (lane) {
            out.resize(size_t(n));
            for (int32_t f = 0; f < n; ++f)
                out[size_t(f)] = piece[size_t(f) * 2 + size_t(channel)];
            in = out.data();
        }
        if (ZkAppendFrames(copy, in, n) != 0) {
            ZkCloseDocument(copy);
            return nullptr;
        }
        done += n;
    }
    SelectFrames(*copy, 0, frames, 0);
    return copy;
}
