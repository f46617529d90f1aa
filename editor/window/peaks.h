// The waveform view's peak pyramid: for each channel the smallest and the largest sample of
// every bucket of 256, 4096 and 65536 frames, so that a view of any zoom is drawn from a few
// thousand numbers instead of the samples. A 60-minute stereo file at 44.1 kHz needs 5.3 MB
// (8 bytes per 256 frames of stereo, and a sixteenth more for the coarser levels).
//
// The pyramid is built from frames handed over in order (while the file loads: give Append to
// LoadDocument as its frame observer), or from the document itself, read through ZkReadFrames
// in pieces; the samples are never all in memory. After a command, Update rebuilds only the
// buckets of the range that changed (updateFlags 3) or everything (7, or whenever the length or
// the channels no longer match).
//
// Used on the window's thread only; nothing here is locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound_file.h"

namespace zm {

// Smallest and largest sample of a stretch of one channel. Empty when min > max.
struct PeakRange {
    int16_t min = 32767;
    int16_t max = -32768;
    bool empty() const { return min > max; }
    void Add(int16_t v) {
        if (v < min) min = v;
        if (v > max) max = v;
    }
    void Add(const PeakRange& r) {
        if (r.min < min) min = r.min;
        if (r.max > max) max = r.max;
    }
};

class PeakPyramid {
  public:
    static constexpr int kLevels = 3;
    // Frames per bucket of each level, finest first; each level is 16 buckets of the one below.
    static constexpr int32_t kBucketFrames[kLevels] = {256, 4096, 65536};

    // Starts an empty pyramid for `channels` (1 or 2) to be filled by Append; `expectedFrames`
    // (when known) sizes it once instead of growing it on the way.
    void Begin(int channels, int64_t expectedFrames = 0);
    // Takes the next `count` interleaved frames (in order, from frame 0 on). The last bucket may
    // stay partial until Finish.
    void Append(const int16_t* frames, int32_t count);
    // Closes the partial bucket and builds the coarser levels. Call once after the last Append.
    void Finish();

    // Builds the whole pyramid from the document. False with the reason when a read fails (the
    // pyramid is then empty).
    bool Build(SoundFile* sf, std::string* error);
    // Rebuilds the buckets that hold frames [first, last] of the document, at every level.
    // Rebuilds everything when the document's length or channels differ from the pyramid's.
    bool Rebuild(SoundFile* sf, int32_t first, int32_t last, std::string* error);
    // After a command: updateFlags with bit 4 (7: length, channels or format changed) rebuilds
    // wholly, otherwise (3) the range [first, last] that the command changed; 0 changes nothing.
    bool Update(SoundFile* sf, uint32_t updateFlags, int32_t first, int32_t last,
                std::string* error);

    // What changed the document, for UpdateAfter.
    enum class Change { Command, Undo, Redo };
    // After a command (with the updateFlags it returned), an undo or a redo: rebuilds the frames
    // that the undo entry involved saved (ZkEntrySpan), which is where the samples can have
    // changed: a command's range is not always its selection (Crossfade Loop works around the
    // loop). Everything when the entry changed the shape, when there is no entry (no undo
    // data was kept) or updateFlags has bit 4; nothing for a command whose updateFlags is 0.
    bool UpdateAfter(SoundFile* sf, Change change, uint32_t updateFlags, std::string* error);

    int channels() const { return channels_; }
    int64_t frames() const { return frames_; }
    // Buckets at a level.
    int64_t buckets(int level) const;
    // One bucket's range (level 0 to kLevels - 1, channel 0 or 1).
    PeakRange Bucket(int level, int64_t bucket, int channel) const;
    // The union of the buckets of `level` that hold any of the frames [first, end): the true
    // range of those frames widened to whole buckets. Empty outside the sound.
    PeakRange Span(int level, int64_t first, int64_t end, int channel) const;
    // The coarsest level whose buckets are at most `framesPerColumn` frames; -1 when even the
    // finest is larger (the samples themselves must be read).
    static int LevelFor(double framesPerColumn);
    // Bytes held, for the benchmark.
    size_t MemoryBytes() const;

  private:
    void BuildUpperLevels(int64_t firstBucket0, int64_t endBucket0);
    // [min, max] per channel per bucket, interleaved: bucket b, channel c at 2 * (b * ch + c).
    std::vector<int16_t> levels_[kLevels];
    int channels_ = 0;
    int64_t frames_ = 0;
    PeakRange partial_[2]; // the bucket Append is filling
    int32_t partialFrames_ = 0;
};

} // namespace zm
