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
// The kernel keeps its own copy of the window's place (windowFirst, windowCount) and writes
// back from it, never from the record's fields.
#include <cstring>

#include "document.h"

namespace zk {
namespace {

void DropWindow(Document* doc) {
    doc->windowCount = 0;
    doc->sf.cacheFirst = 0x7FFFFFFF;
    doc->sf.cacheLast = -1;
    doc->sf.cacheDirty = 0;
}

// Makes the window hold sample index `sample`; false on a file error. A dirty window is written
// back first; the part of it that the new window covers again is then the same as the file and
// is moved in memory instead of being read again (a clean window may be stale: a plug-in that
// rewrote the file lowers cacheDirty, so the new window is read in full then).
bool LoadWindow(Document* doc, int64_t sample) {
    const bool reuse = doc->windowCount > 0 && doc->sf.cacheDirty != 0;
    const int64_t oldFirst = doc->windowFirst, oldEnd = doc->windowFirst + doc->windowCount;
    if (!FlushCache(doc)) return false;
    const int64_t perBlock = doc->sf.blockSize / 2;
    const int64_t half = std::max<int64_t>(perBlock / 2, 1);
    const int64_t first = std::max<int64_t>(sample / half * half - (perBlock - half), 0);
    const int32_t count = int32_t(std::min<int64_t>(perBlock, SampleCount(doc) - first));
    if (count <= 0) return false;
    int16_t* buffer = doc->cacheBuffer.data();
    const int64_t end = first + count;
    const int64_t lo = std::max(first, oldFirst), hi = std::min(end, oldEnd);
    if (reuse && lo < hi) {
        std::memmove(buffer + (lo - first), buffer + (lo - oldFirst), size_t(hi - lo) * 2);
        if (!ReadSamples(doc, first, lo - first, buffer) ||
            !ReadSamples(doc, hi, end - hi, buffer + (hi - first)))
            return false;
    } else if (!ReadSamples(doc, first, count, buffer)) {
        return false;
    }
    doc->windowFirst = first;
    doc->windowCount = count;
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
    if (doc->windowCount > 0 && doc->sf.cacheDirty != 0) {
        if (!WriteSamples(doc, doc->windowFirst, doc->windowCount, doc->cacheBuffer.data()))
            return false; // the window stays, dirty, so nothing is lost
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

// Brings the data file up to date and drops the window. 0 on success, -1 on a write error.
ZK_API int WINAPI FlushBuffer(SoundFile* sf) {
    Document* doc = DocOf(sf);
    if (doc == nullptr) return -1;
    return FlushCache(doc) ? 0 : -1;
}
