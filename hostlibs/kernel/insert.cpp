// Changes of length in the middle and at the end of the working data file, and the fix-up of
// cue points and loops that follows them.
//
// InsertFrames opens room by moving the tail towards the end from its last block backwards, so
// every block is read before anything is written over it; if the progress callback stops it,
// the moved part is pulled back and the document is exactly as before. RemoveFrames is its
// inverse (the undo store uses it to take insertions back). The exported operations work in
// 16-bit samples of the interleaved data, as the plug-in passes them, and take their faults
// from the plan: "insert-space=N" and "add-blanks=N" make the operation fail with N.
#include "insert.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "document.h"

namespace zk {

namespace {

// Largest sample data the 32-bit byte positions of the record can address, with room for the
// data file's header.
constexpr int32_t kMaxDataBytes = INT32_MAX - 65536;

// Frames per progress report of a move: a cache block's worth, never tiny.
int32_t StepFrames(const Document* doc) {
    const int32_t channels = std::max(doc->sf.channels, 1);
    const int32_t fromBlock = static_cast<int32_t>(doc->sf.blockSize / 2) / channels;
    return std::max(fromBlock, 16384);
}

// Bytes moved per read/write at the least: big pieces keep the file calls of a long move few.
constexpr int32_t kMinPieceBytes = 1 << 20;

// Frames moved per read/write: a whole number of report steps, at least a megabyte.
int32_t PieceFrames(const Document* doc) {
    const int32_t channels = std::max(doc->sf.channels, 1);
    const int32_t step = StepFrames(doc);
    const int32_t least = kMinPieceBytes / 2 / channels;
    return (least + step - 1) / step * step;
}

// Copies frames [from, from + count) to [to, to + count) in steps of `step`, in the order that
// never overwrites a frame before it was read (ascending when moving down, descending up).
// `buffer` is grown to a step when smaller; a caller that moves many pieces keeps one buffer
// for all of them.
bool MoveFrames(Document* doc, int32_t from, int32_t to, int32_t count, int32_t step,
                std::vector<int16_t>& buffer) {
    if (count <= 0) return true;
    const int32_t channels = std::max(doc->sf.channels, 1);
    const int32_t wanted = std::min(step, count);
    if (buffer.size() < static_cast<size_t>(wanted) * channels)
        buffer.resize(static_cast<size_t>(wanted) * channels);
    for (int32_t done = 0; done < count;) {
        const int32_t n = std::min(step, count - done);
        const int32_t offset = to < from ? done : count - done - n;
        if (!ReadSamples(doc, static_cast<int64_t>(from + offset) * channels,
                         static_cast<int64_t>(n) * channels, buffer.data()) ||
            !WriteSamples(doc, static_cast<int64_t>(to + offset) * channels,
                          static_cast<int64_t>(n) * channels, buffer.data())) {
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

bool InsertFrames(Document* doc, int32_t atFrame, int32_t frames, ZmProgressCallback callback,
                  bool* cancelled) {
    if (cancelled != nullptr) *cancelled = false;
    SoundFile& sf = doc->sf;
    const int32_t oldLength = sf.lengthSamples;
    if (frames < 0 || atFrame < 0 || atFrame > oldLength) {
        SetLastErrorText("cannot insert %d frames at frame %d of %d", frames, atFrame, oldLength);
        return false;
    }
    if (frames > kMaxDataBytes / 2 / std::max(sf.channels, 1) - oldLength) {
        SetLastErrorText("inserting %d frames makes the file too long", frames);
        return false;
    }
    if (!Continue(callback, 0, 100)) {
        if (cancelled != nullptr) *cancelled = true;
        return false;
    }
    if (frames == 0) return true;
    if (!FlushCache(doc) || !SetLengthFrames(doc, oldLength + frames)) return false;

    const int32_t tail = oldLength - atFrame;
    const int32_t step = StepFrames(doc);
    const int32_t piece = PieceFrames(doc);
    const int32_t channels = std::max(sf.channels, 1);
    // Frames [end, oldLength) have moved to [end + frames, oldLength + frames). The tail moves
    // a piece at a time and is reported a step at a time, from the end down, as far as it has
    // moved.
    int32_t end = oldLength;
    int32_t reported = oldLength;
    std::vector<int16_t> buffer;
    // In a document whose samples are still in its source, the pieces land on whole chunks
    // (the top one made shorter to get there), so no piece copies a chunk in first only to
    // cover it (a piece is a whole number of chunks).
    const int64_t chunkFrames = doc->sourceRead != nullptr && doc->sourceChunk % channels == 0
                                    ? doc->sourceChunk / channels
                                    : 0;
    while (end > atFrame) {
        int32_t n = std::min(piece, end - atFrame);
        if (chunkFrames > 0 && end == oldLength) {
            const int64_t destEnd = int64_t(end) + frames;
            const int64_t start = (destEnd - n + chunkFrames - 1) / chunkFrames * chunkFrames;
            if (start < destEnd) n = int32_t(destEnd - start);
        }
        if (!MoveFrames(doc, end - n, end - n + frames, n, piece, buffer)) {
            RemoveFrames(doc, end, frames);
            return false;
        }
        end -= n;
        while (reported > end) {
            reported -= std::min(step, reported - atFrame);
            const int percent =
                static_cast<int>(static_cast<int64_t>(oldLength - reported) * 100 / tail);
            if (!Continue(callback, 1, percent)) {
                // Pull the moved part back over the gap and drop the added length.
                RemoveFrames(doc, end, frames);
                if (cancelled != nullptr) *cancelled = true;
                return false;
            }
        }
    }
    // The gap becomes silence.
    std::vector<int16_t> zeros(static_cast<size_t>(std::min(piece, frames)) * channels, 0);
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(piece, frames - done);
        if (!WriteSamples(doc, static_cast<int64_t>(atFrame + done) * channels,
                          static_cast<int64_t>(n) * channels, zeros.data())) {
            return false;
        }
        done += n;
    }
    if (tail == 0) Continue(callback, 1, 100);
    return true;
}

bool RemoveFrames(Document* doc, int32_t atFrame, int32_t frames) {
    SoundFile& sf = doc->sf;
    const int32_t length = sf.lengthSamples;
    if (atFrame < 0 || frames < 0 || atFrame > length) {
        SetLastErrorText("cannot remove %d frames at frame %d of %d", frames, atFrame, length);
        return false;
    }
    frames = std::min(frames, length - atFrame);
    if (frames == 0) return true;
    if (!FlushCache(doc)) return false;
    std::vector<int16_t> buffer;
    if (!MoveFrames(doc, atFrame + frames, atFrame, length - atFrame - frames, PieceFrames(doc),
                    buffer)) {
        return false;
    }
    return SetLengthFrames(doc, length - frames);
}

} // namespace zk

// Inserts `sampleCount` samples (whole frames) of silence before sample `firstSample`.
// 0 on success, -20 when the callback stopped it (the file is unchanged), another negative
// code on failure.
ZK_API int WINAPI InsertSpaceInTmpFile(SoundFile* sf, int firstSample, int sampleCount,
                                       ZmProgressCallback callback) {
    zk::Document* doc = zk::DocOf(sf);
    if (doc == nullptr) return -1;
    int32_t fault = 0;
    if (zk::Fault("insert-space", &fault)) return fault;
    const int32_t channels = std::max(sf->channels, 1);
    if (firstSample < 0 || sampleCount < 0 || firstSample % channels != 0 ||
        sampleCount % channels != 0) {
        zk::SetLastErrorText("insertion of %d samples at sample %d is not in whole frames",
                             sampleCount, firstSample);
        return -1;
    }
    bool cancelled = false;
    if (!zk::InsertFrames(doc, firstSample / channels, sampleCount / channels, callback,
                          &cancelled)) {
        return cancelled ? -20 : -1;
    }
    return 0;
}

// Appends `sampleCount` samples (whole frames) of silence at the end of the file.
// 0 on success, -20 when the callback stopped it before anything changed, -1 on failure.
ZK_API int WINAPI AddBlanksToTmpFile(SoundFile* sf, int sampleCount, ZmProgressCallback callback) {
    zk::Document* doc = zk::DocOf(sf);
    if (doc == nullptr) return -1;
    int32_t fault = 0;
    if (zk::Fault("add-blanks", &fault)) return fault;
    const int32_t channels = std::max(sf->channels, 1);
    if (sampleCount < 0 || sampleCount % channels != 0) {
        zk::SetLastErrorText("%d blank samples are not whole frames", sampleCount);
        return -1;
    }
    const int32_t frames = sampleCount / channels;
    if (frames > zk::kMaxDataBytes / 2 / channels - sf->lengthSamples) {
        zk::SetLastErrorText("appending %d frames makes the file too long", frames);
        return -1;
    }
    if (!zk::Continue(callback, 0, 1)) return -20;
    if (frames > 0 &&
        (!zk::FlushCache(doc) || !zk::SetLengthFrames(doc, sf->lengthSamples + frames))) {
        return -1;
    }
    zk::Continue(callback, 1, 1);
    return 0;
}

// Moves cue points and loops behind an insertion: every point at or after the insertion frame
// moves by the inserted count, so a loop that contains the insertion point grows. Cues are the
// document's cue list; loops are those of the sampler chunk (loop count at byte 28, 24-byte
// loop records from byte 36 with start and end at 8 and 12). Returns kFixCuesMoved and/or
// kFixLoopsMoved for what moved, 0 when nothing did.
ZK_API uint32_t WINAPI FixListsAndLoops(SoundFile* sf, const ZmListShift* shift, int one) {
    zk::Document* doc = zk::DocOf(sf);
    if (doc == nullptr || shift == nullptr || shift->kind != 0 || shift->count <= 0) return 0;
    const int64_t at = shift->position;
    const int64_t count = shift->count;
    uint32_t moved = 0;
    for (ZkCue& cue : doc->cues) {
        if (cue.position >= at) {
            cue.position = static_cast<int32_t>(std::min<int64_t>(cue.position + count, INT32_MAX));
            moved |= kFixCuesMoved;
        }
    }
    std::vector<uint8_t>& smpl = doc->sampler;
    if (smpl.size() >= 36) {
        uint32_t loops = 0;
        std::memcpy(&loops, smpl.data() + 28, 4);
        const size_t fit = (smpl.size() - 36) / 24;
        loops = static_cast<uint32_t>(std::min<size_t>(loops, fit));
        for (uint32_t i = 0; i < loops; ++i) {
            uint8_t* record = smpl.data() + 36 + static_cast<size_t>(i) * 24;
            for (const size_t field : {size_t{8}, size_t{12}}) {
                uint32_t point = 0;
                std::memcpy(&point, record + field, 4);
                if (static_cast<int64_t>(point) >= at) {
                    const int64_t shifted = std::min<int64_t>(point + count, UINT32_MAX);
                    point = static_cast<uint32_t>(shifted);
                    std::memcpy(record + field, &point, 4);
                    moved |= kFixLoopsMoved;
                }
            }
        }
    }
    return moved;
}
