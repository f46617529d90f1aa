// Copies before the sound: the selection's sound advanced by one delay and mixed into the frames
// before it. The range is the selection extended at its front by one delay, S .. E; where the
// selection starts less than one delay into the file, silent room is inserted at the start.
//
// Single pre-delay: out(t) = x(t + D) * wet + x(t) * dry for t from S to E - D, and only the dry
// part for the last D frames. It needs no line: every frame reads its own sample and the one a
// delay later, and is written behind the reading position (in memory when the copy distance is
// less than half a host block, else in chunks of at most one delay straight in the data file).
//
// Pre-echo: the recirculating line of the echoes run backwards from the end of the range, so
// the echoes build up towards the sound: line(t) = clamp(line(t + D) * feedback + x(t)). The
// line lives in the work file as a ring of D whole frames, frame t at ((t - (E + 1)) mod D);
// it is primed with the last D frames of the range, and chunks of at most one delay walk back
// from there. With feedback 0 it gives the single pre-delay's samples.
#include <algorithm>

#include "delay.h"
#include "delay_work.h"
#include "undo_progress.h"
#include "zelusr32.h"

namespace {

using delay::Blocks;
using delay::ChannelSet;

constexpr char kTitle[] = "Delay/Echo";
constexpr char kUndoText[] = "Pre-Delay/Echo";

// Inserts D - selStart silent frames at the start of the file. 0, or -1 after the message (none
// when the user cancelled the insertion).
int32_t MakeRoomAtStart(SoundFile* sf, int32_t delayFrames, ZmProgressCallback callback) {
    const int32_t room = delayFrames - sf->selStart;
    delay::RaiseInsertFlag(sf);
    const int r = InsertSpaceInTmpFile(sf, 0, room * sf->channels, callback);
    ProgressEnd(g_progress);
    delay::LowerInsertFlag();
    if (r < 0) {
        if (r != kResultCancelled) ReportLowTempDisk(sf);
        return kResultFailed;
    }
    const int32_t channels = sf->channels == 1 ? 1 : 2;
    for (int32_t f = 0; f < room; ++f) {
        for (int32_t c = 0; c < channels; ++c)
            WriteSampleFast(sf, f, c, 0);
    }
    return kResultOk;
}

// Shared by both selection routines: the undo data, the processing, the list fix-up.
template <class Process>
int32_t RunBeforeSound(SoundFile* sf, int32_t delayFrames, Process process) {
    int32_t n = sf->selEnd - sf->selStart + delayFrames + 1;
    int32_t start = sf->selStart - delayFrames;
    int32_t inserted = 0;
    if (start < 0) {
        inserted = delayFrames - sf->selStart;
        start = 0;
        n -= inserted;
    }
    if (CreatePreDelayUndo(sf, kUndoText, start * sf->channels, inserted, n * sf->channels) == -1) {
        return kResultShort;
    }
    const int32_t oldLength = sf->lengthSamples;
    const int32_t r = process();
    // The lists follow only room that was made: a failed or cancelled insertion moved no sound.
    g_delayFixupFlags = 0;
    if (inserted > 0 && sf->lengthSamples > oldLength &&
        (sf->fileFlags & kFileFlagNoFixLists) == 0) {
        const ZmListShift shift{0, 0, inserted};
        g_delayFixupFlags = FixListsAndLoops(sf, &shift, 1);
    }
    return r;
}

} // namespace

int32_t PreDelaySelection(SoundFile* sf, int32_t delayFrames, int32_t delayOut, int32_t dryOut) {
    return RunBeforeSound(sf, delayFrames, [&] {
        return ProcessPreDelay(sf, delayFrames, ProgressCallback, delayOut, dryOut);
    });
}

int32_t PreEchoSelection(SoundFile* sf, int32_t delayFrames, int32_t feedback, int32_t delayOut,
                         int32_t dryOut) {
    return RunBeforeSound(sf, delayFrames, [&] {
        return ProcessPreEcho(sf, delayFrames, ProgressCallback, feedback, delayOut, dryOut);
    });
}

int32_t CreatePreDelayUndo(SoundFile* sf, const char* text, int32_t first, int32_t inserted,
                           int32_t count) {
    const int check = CheckUndoOK(sf, count);
    if (check == 1) return 0;
    if (check == 2) return -1;
    const UndoOp begin{kUndoBegin, 0, 0};
    AddUndoOperation(sf, &begin, 0, nullptr);
    if (inserted > 0) {
        const UndoOp insertion{kUndoInsertion, 0, inserted};
        AddUndoOperation(sf, &insertion, 0, nullptr);
    }
    delay::RaiseInsertFlag(sf);
    ProgressInitEx(nullptr, g_progress, "Creating Undo", 0);
    const UndoOp samples{kUndoSamples, first, count};
    const int r = AddUndoOperation(sf, &samples, first, ProgressCallback);
    ProgressEnd(g_progress);
    delay::LowerInsertFlag();
    if (r >= 0) {
        ZmSetUndoText(sf, text);
        return 0;
    }
    return HandleUndoError(sf, r) == 2 ? -1 : 0;
}

int32_t ProcessPreDelay(SoundFile* sf, int32_t delayFrames, ZmProgressCallback callback,
                        int32_t delayOut, int32_t dryOut) {
    const int32_t wet = delay::LevelGain(delayOut);
    const int32_t dry = delay::LevelGain(dryOut);
    const ChannelSet set = delay::SelectedChannels(sf);
    Blocks blocks;
    if (!blocks.Alloc(0, GMEM_MOVEABLE, sf->blockSize)) return kResultFailed;

    if (sf->selStart < delayFrames) {
        if (MakeRoomAtStart(sf, delayFrames, callback) != kResultOk) return kResultFailed;
        sf->selEnd += delayFrames - sf->selStart;
        sf->selStart = delayFrames;
    }

    const int32_t frameBytes = sf->channels * 2;
    const int64_t ringBytes = static_cast<int64_t>(delayFrames) * frameBytes;
    if (sf->blockSize / 2 > ringBytes) {
        ProgressInitEx(nullptr, g_progress, kTitle, sf->selEnd - sf->selStart);
        const int32_t step = static_cast<int32_t>(sf->blockSize / 2);
        int32_t counter = 0;
        int32_t position = 0;
        for (int32_t f = sf->selStart; f <= sf->selEnd; ++f) {
            for (int32_t k = 0; k < set.count; ++k) {
                const int32_t c = set.first + k;
                const int32_t x = ReadSampleFast(sf, f, c);
                const int32_t before = ReadSampleFast(sf, f - delayFrames, c);
                WriteSampleFast(sf, f - delayFrames, c, delay::MixOut(x, before, wet, dry));
            }
            if (++counter == step) {
                position += step;
                counter = 0;
                if (ProgressUpdateEx(g_progress, 0, position, 1) == 0) return kResultCancelled;
            }
        }
    } else {
        const int32_t ring = static_cast<int32_t>(ringBytes);
        int32_t chunk = delay::WholeFrames(std::min<int64_t>(ring, sf->blockSize), frameBytes);
        LONG p = sf->dataOffset + (sf->selStart - delayFrames) * frameBytes;
        int32_t remaining = (sf->selEnd - sf->selStart + 1) * frameBytes;
        int32_t position = 0;
        const char* dataPath = sf->dataPath;
        int16_t* samples = sf->cacheData; // free after FlushBuffer: no window in force
        int16_t* later = blocks[0];
        ProgressInitEx(nullptr, g_progress, kTitle, remaining);
        FlushBuffer(sf);
        while (remaining > 0) {
            chunk = std::min(chunk, remaining);
            {
                delay::LFile data(dataPath);
                if (!data.ReadAt(p, samples, chunk) || !data.ReadAt(p + ring, later, chunk)) {
                    return delay::ReportReadError(dataPath);
                }
            }
            delay::ForSelected(samples, chunk, sf->channels, set, [&](int16_t& x, int32_t k) {
                x = delay::MixOut(later[k], x, wet, dry);
            });
            position += chunk;
            if (ProgressUpdateEx(g_progress, 0, position, 1) == 0) return kResultCancelled;
            if (!delay::WriteFileAt(dataPath, p, samples, chunk)) {
                return delay::ReportWriteError(dataPath);
            }
            p += chunk;
            remaining -= chunk;
        }
    }

    // The last delay of the range has no sound a delay later: the dry part only.
    for (int32_t t = sf->selEnd - delayFrames + 1; t <= sf->selEnd; ++t) {
        for (int32_t k = 0; k < set.count; ++k) {
            const int32_t c = set.first + k;
            WriteSampleFast(
                sf, t, c,
                static_cast<int16_t>(delay::Term(ReadSampleFast(sf, t, c), dry, kDelayUnityGain)));
        }
    }
    ProgressEnd(g_progress);
    sf->updateFlags = g_delayFixupFlags | kUpdateLength;
    FlushBuffer(sf);
    return kResultOk;
}

int32_t ProcessPreEcho(SoundFile* sf, int32_t delayFrames, ZmProgressCallback callback,
                       int32_t feedback, int32_t delayOut, int32_t dryOut) {
    const int32_t wet = delay::LevelGain(delayOut);
    const int32_t dry = delay::LevelGain(dryOut);
    const ChannelSet set = delay::SelectedChannels(sf);
    const int32_t channels = sf->channels;
    const int32_t frameBytes = channels * 2;
    const int64_t ringBytes64 = static_cast<int64_t>(delayFrames) * frameBytes;
    const int32_t chunkMax =
        delay::WholeFrames(std::min<int64_t>(sf->blockSize, ringBytes64), frameBytes);
    Blocks blocks;
    if (!blocks.Alloc(0, GMEM_MOVEABLE, chunkMax) || !blocks.Alloc(1, GMEM_MOVEABLE, chunkMax)) {
        return kResultFailed;
    }

    if (sf->selStart >= delayFrames) {
        sf->selStart -= delayFrames;
    } else {
        if (MakeRoomAtStart(sf, delayFrames, callback) != kResultOk) return kResultFailed;
        const int32_t length = sf->selEnd - sf->selStart;
        sf->selStart = 0;
        sf->selEnd = delayFrames + length;
        sf->cursorPos = sf->selEnd + 1;
    }

    const int32_t ring = static_cast<int32_t>(ringBytes64);
    const int32_t first = sf->selStart; // S
    const int32_t last = sf->selEnd;    // E
    const int32_t backward = (last - first + 1 - delayFrames) * frameBytes;
    const LONG tailStart = sf->dataOffset + (last - delayFrames + 1) * frameBytes;
    const char* dataPath = sf->dataPath;
    ProgressInitEx(nullptr, g_progress, kTitle, backward);
    FlushBuffer(sf);
    delay::WorkFile work;
    if (!work.Create(sf)) return kResultFailed;

    // First pass: the last delay of the range primes the ring (in frame order from offset 0)
    // and keeps only its dry part; taken from the end backwards.
    {
        delay::LFile data(dataPath);
        delay::LFile line(work.Path());
        if (!data.Ok()) return delay::ReportReadError(dataPath);
        if (!line.Ok()) return delay::ReportWriteError(work.Path());
        int16_t* chunk = blocks[0];
        for (int32_t end = ring; end > 0;) {
            const int32_t n = std::min(chunkMax, end);
            end -= n;
            if (!data.ReadAt(tailStart + end, chunk, n)) return delay::ReportReadError(dataPath);
            if (!line.WriteAt(end, chunk, n)) return delay::ReportWriteError(work.Path());
            delay::ForSelected(chunk, n, channels, set, [&](int16_t& s, int32_t) {
                s = static_cast<int16_t>(delay::Term(s, dry, kDelayUnityGain));
            });
            if (!data.WriteAt(tailStart + end, chunk, n)) return delay::ReportWriteError(dataPath);
        }
    }

    // Backward pass from frame E - D down to S.
    int16_t* samples = sf->cacheData; // free after FlushBuffer: no window in force
    int16_t* lineChunk = blocks[1];
    LONG q = tailStart;
    int32_t r = 0;
    int32_t remaining = backward;
    int32_t position = 0;
    while (remaining > 0) {
        const int32_t n = std::min(chunkMax, remaining);
        q -= n;
        r -= n;
        if (r < 0) r += ring;
        if (!delay::ReadFileAt(dataPath, q, samples, n)) return delay::ReportReadError(dataPath);
        if (!delay::ReadRing(work.Path(), r, lineChunk, n, ring)) {
            return delay::ReportReadError(work.Path());
        }
        delay::ForSelected(samples, n, channels, set, [&](int16_t& x, int32_t k) {
            const int32_t d = lineChunk[k];
            const int32_t in = x;
            x = delay::MixOut(d, in, wet, dry);
            lineChunk[k] = delay::LineValue(d, in, feedback);
        });
        position += n;
        if (ProgressUpdateEx(g_progress, 0, position, 1) == 0) return kResultCancelled;
        if (!delay::WriteFileAt(dataPath, q, samples, n)) return delay::ReportWriteError(dataPath);
        remaining -= n;
        if (!delay::WriteRing(work.Path(), r, lineChunk, n, ring)) {
            return delay::ReportWriteError(work.Path());
        }
    }
    work.Delete();

    FlushBuffer(sf);
    sf->updateFlags = g_delayFixupFlags | kUpdateLength;
    sf->cacheDirty = 0;
    GetSampleValue16(sf, 0, 0, 1);
    ProgressEnd(g_progress);
    return kResultOk;
}
