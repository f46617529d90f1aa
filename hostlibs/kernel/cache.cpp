// The cache window: `blockSize` bytes of the data file held in `cacheData`, loaded on demand by
// GetSampleValue16 and SetSampleValue16. A window starts on a half block and ends with the half
// block that holds the sample asked for, so a loop that reads a sample and one a little behind
// it (a delay line shorter than half a block) keeps both in one window instead of moving the
// window on every sample where an aligned block boundary falls between them.
//
// The plug-in reads and writes inside the window itself (ReadSampleFast, WriteSampleFast) and
// raises cacheDirty; a dirty window is written back when the window moves and in FlushBuffer.
// After a flush no window is in force: cacheFirst = 0x7FFFFFFF and cacheLast = -1, so every
// fast access misses and the plug-in may use cacheData as scratch. A plug-in that rewrote the
// data file itself may lower cacheDirty to keep the old window contents from being written back.
//
// A dirty window that moves onto an overlapping one writes back only the part that leaves; the
// overlap stays in memory, still unwritten ("carried"), and goes to the file with the window
// that holds it, whether the plug-in changes it again or not. A pass that walks through the data
// sample by sample, the window advancing by half a block, so writes every sample once instead
// of twice. Lowering cacheDirty drops the plug-in's later changes but not the carried samples,
// which a write-back at the move would already have put in the file.
//
// The kernel keeps its own copy of the window's place (windowFirst, windowCount) and writes
// back from it, never from the record's fields.
#include <cstring>

#include "document.h"

namespace zk {
namespace {

void DropWindow(Document* doc) {
    doc->windowCount = 0;
    doc->carriedFirst = doc->carriedEnd = 0;
    doc->sf.cacheFirst = 0x7FFFFFFF;
    doc->sf.cacheLast = -1;
    doc->sf.cacheDirty = 0;
}

// The samples of the window in force that the file does not hold yet: [*first, *end).
void Unwritten(const Document* doc, int64_t* first, int64_t* end) {
    if (doc->windowCount > 0 && doc->sf.cacheDirty != 0) {
        *first = doc->windowFirst;
        *end = doc->windowFirst + doc->windowCount;
    } else {
        *first = doc->carriedFirst;
        *end = std::max(doc->carriedEnd, doc->carriedFirst);
    }
}

// Writes the samples [from, to) of the window in force to the file (nothing when empty).
bool WriteWindowPart(Document* doc, int64_t from, int64_t to) {
    if (to <= from) return true;
    return WriteSamples(doc, from, to - from, doc->cacheBuffer.data() + (from - doc->windowFirst));
}

// Makes the window hold sample index `sample`; false on a file error (the window in force
// then stays as it was, so nothing is lost), and at once while a write fault stands. Of what the
// file does not hold yet, the part outside the new window is written back and the part inside it
// carried over in memory; everything else of the new window is read (a clean window may be stale: a
// plug-in that rewrote the file lowers cacheDirty, so no clean sample is reused).
bool LoadWindow(Document* doc, int64_t sample) {
    if (!doc->writeFault.empty()) return false; // (the last error says why)
    const int64_t perBlock = doc->sf.blockSize / 2;
    const int64_t half = std::max<int64_t>(perBlock / 2, 1);
    const int64_t first = std::max<int64_t>(sample / half * half - (perBlock - half), 0);
    const int32_t count = int32_t(std::min<int64_t>(perBlock, SampleCount(doc) - first));
    if (count <= 0) return false;
    const int64_t end = first + count;
    int64_t dirtyFirst = 0, dirtyEnd = 0;
    Unwritten(doc, &dirtyFirst, &dirtyEnd);
    int64_t lo = std::max(first, dirtyFirst), hi = std::min(end, dirtyEnd);
    if (hi <= lo) lo = hi = first; // nothing carried
    if (!WriteWindowPart(doc, dirtyFirst, std::min(dirtyEnd, lo)) ||
        !WriteWindowPart(doc, std::max(dirtyFirst, hi), dirtyEnd))
        return false;
    int16_t* buffer = doc->cacheBuffer.data();
    if (hi > lo)
        std::memmove(buffer + (lo - first), buffer + (lo - doc->windowFirst), size_t(hi - lo) * 2);
    if (!ReadSamples(doc, first, lo - first, buffer) ||
        !ReadSamples(doc, hi, end - hi, buffer + (hi - first))) {
        // Keep the carried samples: write them from where they now lie, then drop the window.
        if (hi > lo) WriteSamples(doc, lo, hi - lo, buffer + (lo - first));
        DropWindow(doc);
        return false;
    }
    doc->windowFirst = first;
    doc->windowCount = count;
    doc->carriedFirst = lo;
    doc->carriedEnd = hi;
    doc->sf.cacheData = buffer;
    doc->sf.cacheFirst = int32_t(first * 2);
    doc->sf.cacheLast = int32_t((first + count - 1) * 2);
    doc->sf.cacheDirty = 0;
    return true;
}

// The sample index of (frame, channel), or -1 outside the document (with the reason set).
int64_t SampleIndex(Document* doc, int frame, int channel) {
    const SoundFile& sf = doc->sf;
    if (frame < 0 || frame >= sf.lengthSamples || channel < 0 || channel > 1) {
        SetLastErrorText("sample %d/%d outside the document (%d frames)", frame, channel,
                         sf.lengthSamples);
        return -1;
    }
    return sf.channels == 1 ? int64_t(frame) : int64_t(frame) * 2 + channel;
}

// Index into the window buffer of sample `index`, loading the window when needed; -1 on error.
int32_t WindowSlot(Document* doc, int64_t index) {
    if (doc->windowCount == 0 || index < doc->windowFirst ||
        index >= doc->windowFirst + doc->windowCount) {
        if (!LoadWindow(doc, index)) return -1;
    }
    return int32_t(index - doc->windowFirst);
}

} // namespace

bool FlushCache(Document* doc) {
    if (doc->windowCount > 0) {
        int64_t from = 0, to = 0;
        Unwritten(doc, &from, &to);
        if (!WriteWindowPart(doc, from, to)) return false; // the window stays, so nothing is lost
    }
    DropWindow(doc);
    return true;
}

} // namespace zk

using namespace zk;

// Called by ReadSampleFast for a sample outside the window; moves the window onto it.
ZK_API int WINAPI GetSampleValue16(SoundFile* sf, int frame, int channel, int one) {
    (void)one;
    Document* doc = DocOf(sf);
    if (doc == nullptr) return 0;
    const int64_t index = SampleIndex(doc, frame, channel);
    if (index < 0) return 0;
    const int32_t slot = WindowSlot(doc, index);
    return slot < 0 ? 0 : doc->cacheBuffer[size_t(slot)];
}

// Called by WriteSampleFast for a sample outside the window; moves the window onto it and
// stores the low 16 bits there.
ZK_API void WINAPI SetSampleValue16(SoundFile* sf, int frame, int channel, int value) {
    Document* doc = DocOf(sf);
    if (doc == nullptr) return;
    const int64_t index = SampleIndex(doc, frame, channel);
    if (index < 0) return;
    const int32_t slot = WindowSlot(doc, index);
    if (slot < 0) return;
    doc->cacheBuffer[size_t(slot)] = int16_t(uint16_t(uint32_t(value) & 0xFFFF));
    sf->cacheDirty = 1;
}

// Brings the data file up to date (the window written back, and the samples still in the
// document's source copied in) and drops the window. 0 on success, -1 on a read or write error.
ZK_API int WINAPI FlushBuffer(SoundFile* sf) {
    Document* doc = DocOf(sf);
    if (doc == nullptr) return -1;
    return FlushCache(doc) && WriteSourceChunks(doc) ? 0 : -1;
}
