// Echoes after the sound: a delay line of delayFrames frames that recirculates with
// feedback / 10000 and is mixed into the selection extended by one delay.
//
//   x ──┬──────────────── × dry ──┐
//       │                         (+)── clamp ── out
//       └──(+)── clamp ──[ line: delayFrames ]──┬── × wet ──┘
//           └────────── × feedback ─────────────┘
//
// feedback makes the line fall by 0.0316 (about -30 dB) over the decay time; a decay shorter
// than a tenth of the delay gives one echo. The range is the selection and one delay more;
// where that runs past the end, silent frames are appended first.
//
// Two ways give the same samples. In memory, when the whole line is smaller than one host
// block: one ring per selected channel, every sample through the cache window. Otherwise
// through the data file in chunks of at most one block: the first pass keeps the first delay of
// the range as the line's start (in the work file beside the data file) and leaves only the dry
// part in the data; the second pass streams the rest, each chunk reading the line values that
// the first pass or an earlier chunk wrote exactly one delay before.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "delay.h"
#include "delay_work.h"
#include "undo_progress.h"
#include "zelusr32.h"

namespace {

using delay::Blocks;
using delay::ChannelSet;

constexpr char kTitle[] = "Delay/Echo";

// The mix and line arithmetic in 32 bits. With 0 <= gain <= kNarrowGain a sample times a wet
// or dry gain stays below 32768 * 131071 < 2^32 in magnitude, and with |feedback| <=
// kNarrowFeedback a sample times the feedback stays below 32768 * 65535 < 2^31: the quotients
// by the constant units are then the ones of the 64-bit formulas (both truncate towards zero),
// and the compiler turns the divisions into multiplications. Other gains take the 64-bit way.
constexpr int32_t kNarrowGain = 131071;
constexpr int32_t kNarrowFeedback = 65535;

// sample * gain / kDelayUnityGain for 0 <= gain <= kNarrowGain, truncated towards zero. The
// sign is applied without a branch: `sign` is all ones for a negative sample, and
// (v ^ sign) - sign negates v exactly then.
inline int32_t GainTerm32(int32_t sample, int32_t gain) {
    const uint32_t sign = static_cast<uint32_t>(sample >> 31);
    const uint32_t magnitude = (static_cast<uint32_t>(sample) ^ sign) - sign;
    const uint32_t q = magnitude * static_cast<uint32_t>(gain) / uint32_t{kDelayUnityGain};
    return static_cast<int32_t>((q ^ sign) - sign);
}

inline int32_t Clamp32(int32_t v) {
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

struct EchoGains {
    int32_t feedback, wet, dry;

    bool Narrow() const {
        return wet >= 0 && wet <= kNarrowGain && dry >= 0 && dry <= kNarrowGain &&
               feedback >= -kNarrowFeedback && feedback <= kNarrowFeedback;
    }
    template <bool kNarrow> int16_t MixOut(int32_t d, int32_t x) const {
        if constexpr (kNarrow) {
            return static_cast<int16_t>(Clamp32(GainTerm32(d, wet) + GainTerm32(x, dry)));
        } else {
            return delay::MixOut(d, x, wet, dry);
        }
    }
    template <bool kNarrow> int16_t LineValue(int32_t d, int32_t x) const {
        if constexpr (kNarrow) {
            return static_cast<int16_t>(Clamp32(d * feedback / kFeedbackUnity + x));
        } else {
            return delay::LineValue(d, x, feedback);
        }
    }
};

// The in-memory way over frames selStart .. selEnd. Runs of frames inside the cache window are
// worked on there directly; a frame outside it goes through the host, which moves the window.
template <bool kNarrow>
int32_t EchoInMemory(SoundFile* sf, Blocks& rings, int32_t delayFrames, ChannelSet set,
                     const EchoGains& gains) {
    ProgressInitEx(nullptr, g_progress, kTitle, sf->selEnd - sf->selStart - delayFrames);
    const int32_t step = static_cast<int32_t>(sf->blockSize / 2);
    const int32_t lastChannel = set.first + set.count - 1;
    const int32_t stride = sf->channels == 1 ? 1 : 2;
    int32_t i = 0;
    int32_t counter = 0;
    int32_t position = 0;
    for (int32_t f = sf->selStart; f <= sf->selEnd;) {
        // The run ends before the next progress report and where the line wraps.
        const int32_t untilReport = step > 0 ? step - counter : INT32_MAX;
        const int32_t limit = std::min({sf->selEnd - f + 1, untilReport, delayFrames - i});
        int32_t run = FramesInWindow(sf, f, set.first, lastChannel, limit);
        if (run > 0) {
            int16_t* samples =
                reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(sf->cacheData) +
                                           (SampleBytePos(sf, f, set.first) - sf->cacheFirst));
            for (int32_t k = 0; k < set.count; ++k) {
                int16_t* ring = rings[k] + i;
                int16_t* s = samples + k;
                for (int32_t j = 0; j < run; ++j, s += stride) {
                    const int32_t d = ring[j];
                    const int32_t x = *s;
                    *s = gains.MixOut<kNarrow>(d, x);
                    ring[j] = gains.LineValue<kNarrow>(d, x);
                }
            }
            sf->cacheDirty = 1;
        } else {
            run = 1;
            for (int32_t k = 0; k < set.count; ++k) {
                const int32_t c = set.first + k;
                int16_t* ring = rings[k];
                const int32_t d = ring[i];
                const int32_t x = ReadSampleFast(sf, f, c);
                WriteSampleFast(sf, f, c, gains.MixOut<kNarrow>(d, x));
                ring[i] = gains.LineValue<kNarrow>(d, x);
            }
        }
        f += run;
        i += run;
        if (i == delayFrames) i = 0;
        counter += run;
        if (step > 0 && counter == step) {
            position += step;
            counter = 0;
            if (ProgressUpdateEx(g_progress, 0, position, 1) == 0) return kResultCancelled;
        }
    }
    return kResultOk;
}

// The file-based way over frames selStart .. selEnd (N frames, N > delayFrames).
template <bool kNarrow>
int32_t EchoThroughFile(SoundFile* sf, Blocks& blocks, int32_t delayFrames, ChannelSet set,
                        const EchoGains& gains) {
    const int32_t dry = gains.dry;
    const int32_t channels = sf->channels;
    const int32_t frameBytes = channels * 2;
    const int32_t ringBytes = delayFrames * frameBytes;
    const int32_t frames = sf->selEnd - sf->selStart + 1;
    const int32_t secondPass = (frames - delayFrames) * frameBytes;
    const int32_t chunkMax = delay::WholeFrames(sf->blockSize, frameBytes);
    const LONG start = sf->dataOffset + sf->selStart * frameBytes;
    const char* dataPath = sf->dataPath;

    ProgressInitEx(nullptr, g_progress, kTitle, secondPass);
    FlushBuffer(sf);
    delay::WorkFile work;
    if (!work.Create(sf)) return kResultFailed;

    // First pass: the first delay of the range becomes the start of the line, its data the dry
    // part only.
    {
        delay::LFile data(dataPath);
        delay::LFile line(work.Path());
        if (!data.Ok()) return delay::ReportReadError(dataPath);
        if (!line.Ok()) return delay::ReportWriteError(work.Path());
        int16_t* chunk = blocks[0];
        for (int32_t done = 0; done < ringBytes;) {
            const int32_t n = std::min(chunkMax, ringBytes - done);
            if (!data.ReadAt(start + done, chunk, n)) return delay::ReportReadError(dataPath);
            if (!line.WriteAt(done, chunk, n)) return delay::ReportWriteError(work.Path());
            delay::ForSelected(chunk, n, channels, set, [&](int16_t& s, int32_t) {
                s = static_cast<int16_t>(delay::Term(s, dry, kDelayUnityGain));
            });
            if (!data.WriteAt(start + done, chunk, n)) return delay::ReportWriteError(dataPath);
            done += n;
        }
    }

    // Second pass: the rest of the range against the line, one chunk at a time.
    int16_t* samples = sf->cacheData; // free after FlushBuffer: no window in force
    int16_t* ring = blocks[1];
    int32_t r = 0;
    LONG p = start + ringBytes;
    int32_t remaining = secondPass;
    int32_t position = 0;
    while (remaining > 0) {
        const int32_t n = std::min(chunkMax, remaining);
        if (!delay::ReadFileAt(dataPath, p, samples, n)) return delay::ReportReadError(dataPath);
        if (!delay::ReadRing(work.Path(), r, ring, n, ringBytes)) {
            return delay::ReportReadError(work.Path());
        }
        // The selected channels of each frame, in the order of the samples.
        const int32_t count = n / 2;
        for (int32_t base = 0; base < count; base += channels) {
            for (int32_t k = base + set.first; k < base + set.first + set.count && k < count; ++k) {
                const int32_t d = ring[k];
                const int32_t in = samples[k];
                samples[k] = gains.MixOut<kNarrow>(d, in);
                ring[k] = gains.LineValue<kNarrow>(d, in);
            }
        }
        position += n;
        if (ProgressUpdateEx(g_progress, 0, position, 1) == 0) return kResultCancelled;
        if (!delay::WriteFileAt(dataPath, p, samples, n)) return delay::ReportWriteError(dataPath);
        remaining -= n;
        p += n;
        if (!delay::WriteRing(work.Path(), r, ring, n, ringBytes)) {
            return delay::ReportWriteError(work.Path());
        }
        r += n;
        if (r >= ringBytes) r -= ringBytes;
    }
    return kResultOk;
}

} // namespace

DelayShape ComputeDelayShape(const DelayParams& block, int32_t samplesPerSec) {
    const double rate = static_cast<double>(static_cast<uint32_t>(samplesPerSec));
    DelayShape shape{};
    shape.delayFrames = static_cast<int32_t>(block.delayTime * 0.00001 * rate);
    if (shape.delayFrames == 0) return shape;
    const double decay = block.multiple != 0 ? block.decayTime * rate * 0.00001 : 0.0;
    const double ratio = decay / shape.delayFrames;
    shape.feedback =
        ratio < 0.1 ? 0 : static_cast<int32_t>(std::pow(0.0316, 1.0 / ratio) * 10000.0);
    return shape;
}

int32_t RunDelayEcho(SoundFile* sf, const DelayParams* block) {
    const DelayShape shape = ComputeDelayShape(*block, sf->samplesPerSec);
    if (shape.delayFrames == 0) return kResultShort;
    if (block->preDelay == 1) {
        if (block->multiple != 0) {
            return PreEchoSelection(sf, shape.delayFrames, shape.feedback, block->delayOut,
                                    block->dryOut);
        }
        return PreDelaySelection(sf, shape.delayFrames, block->delayOut, block->dryOut);
    }
    return EchoSelection(sf, shape.delayFrames, shape.delayFrames, kTitle,
                         block->multiple != 0 ? shape.feedback : 0, block->delayOut, block->dryOut);
}

int32_t EchoSelection(SoundFile* sf, int32_t delayFrames, int32_t extraFrames, const char* text,
                      int32_t feedback, int32_t delayOut, int32_t dryOut) {
    int32_t n = sf->selEnd - sf->selStart + extraFrames + 1;
    int32_t grow = 0;
    if (sf->selStart + n > sf->lengthSamples) {
        grow = sf->selStart + n - sf->lengthSamples;
        n -= grow;
    }
    if (CreateSelectionUndo(sf, text, sf->selStart, sf->channels * n) == -1) return kResultShort;
    const int32_t oldLength = sf->lengthSamples;
    if (grow > 0) {
        const UndoOp appended{kUndoInsertion, oldLength, grow};
        AddUndoOperation(sf, &appended, oldLength, nullptr);
    }
    const int32_t r =
        ProcessEcho(sf, delayFrames, extraFrames, ProgressCallback, feedback, delayOut, dryOut);
    // The lists follow only a growth that took place: a failed append moved no sound.
    g_delayFixupFlags = 0;
    if (grow > 0 && sf->lengthSamples > oldLength && (sf->fileFlags & kFileFlagNoFixLists) == 0) {
        const ZmListShift shift{0, oldLength, grow};
        g_delayFixupFlags = FixListsAndLoops(sf, &shift, 1);
    }
    return r;
}

int32_t ProcessEcho(SoundFile* sf, int32_t delayFrames, int32_t extraFrames,
                    ZmProgressCallback callback, int32_t feedback, int32_t delayOut,
                    int32_t dryOut) {
    const int32_t wet = delay::LevelGain(delayOut);
    const int32_t dry = delay::LevelGain(dryOut);
    const ChannelSet set = delay::SelectedChannels(sf);
    const int64_t lineBytes = static_cast<int64_t>(sf->channels) * delayFrames * 2;
    const bool throughFile = lineBytes >= sf->blockSize;
    Blocks blocks;
    if (throughFile) {
        if (!blocks.Alloc(0, GHND, sf->blockSize) || !blocks.Alloc(1, GHND, sf->blockSize)) {
            return kResultFailed;
        }
    } else {
        for (int32_t k = 0; k < set.count; ++k) {
            if (!blocks.Alloc(k, GHND, static_cast<DWORD>(delayFrames) * 2)) return kResultFailed;
        }
    }

    const int32_t oldSelEnd = sf->selEnd;
    const int32_t oldCursor = sf->cursorPos;
    sf->selEnd += extraFrames;
    sf->cursorPos = sf->selEnd + 1;
    if (sf->selEnd >= sf->lengthSamples) {
        const int r =
            AddBlanksToTmpFile(sf, (sf->selEnd - sf->lengthSamples + 1) * sf->channels, callback);
        if (r < 0) {
            // The file did not grow: the selection and cursor go back inside it.
            sf->selEnd = oldSelEnd;
            sf->cursorPos = oldCursor;
            ReportLowTempDisk(sf);
            return kResultFailed;
        }
        GetSampleValue16(sf, sf->selStart, 0, 1);
    }

    const EchoGains gains{feedback, wet, dry};
    int32_t r;
    if (throughFile) {
        r = gains.Narrow() ? EchoThroughFile<true>(sf, blocks, delayFrames, set, gains)
                           : EchoThroughFile<false>(sf, blocks, delayFrames, set, gains);
    } else {
        r = gains.Narrow() ? EchoInMemory<true>(sf, blocks, delayFrames, set, gains)
                           : EchoInMemory<false>(sf, blocks, delayFrames, set, gains);
    }
    if (r != kResultOk) return r;
    ProgressEnd(g_progress);
    sf->updateFlags = g_delayFixupFlags | kUpdateLength;
    FlushBuffer(sf);
    return kResultOk;
}
