// The peak pyramid: level 0 from the samples, each coarser level from 16 buckets of the one
// below, so a partial rebuild reads only the frames of the level-0 buckets it touches.
#include "window/peaks.h"

#include <algorithm>

#include "document/bytes.h"
#include "document/document_io.h"
#include "document/wav.h"
#include "zelkrn32_ext.h"

namespace zm {
namespace {

// Must equal the ratio between neighbouring entries of kBucketFrames: 4096 / 256 and 65536 / 4096.
constexpr int32_t kFanOut = 16;

// Rounds up, so a partial last bucket counts: 257 frames at 256 per bucket make 2, and 0 frames
// make none.
int64_t BucketsFor(int64_t frames, int32_t bucketFrames) {
    return (frames + bucketFrames - 1) / bucketFrames;
}

} // namespace

// Also resets a pyramid that was in use: clear alone would keep the old sound's memory, so
// shrink_to_fit gives it back.
void PeakPyramid::Begin(int channels, int64_t expectedFrames) {
    channels_ = std::clamp(channels, 1, 2);
    frames_ = 0;
    for (auto& level : levels_) {
        level.clear();
        level.shrink_to_fit();
    }
    // Two numbers per channel per bucket: 1000 stereo frames make 4 buckets, so 16 numbers.
    if (expectedFrames > 0)
        levels_[0].reserve(static_cast<size_t>(BucketsFor(expectedFrames, kBucketFrames[0])) *
                           channels_ * 2);
    partial_[0] = partial_[1] = PeakRange{};
    partialFrames_ = 0;
}

// Pieces need not end on a bucket's edge, because partial_ carries the open bucket to the next
// call. Two calls of 300 frames: the first closes a bucket and leaves 44 frames open, the second
// takes 212 to close it and leaves 88.
void PeakPyramid::Append(const int16_t* frames, int32_t count) {
    const int ch = channels_;
    std::vector<int16_t>& level0 = levels_[0];
    for (int32_t f = 0; f < count;) {
        // The rest of the current bucket in one tight pass per channel.
        const int32_t take = std::min(count - f, kBucketFrames[0] - partialFrames_);
        for (int c = 0; c < ch; ++c) {
            int16_t lo = partial_[c].min, hi = partial_[c].max;
            const int16_t* p = frames + static_cast<size_t>(f) * ch + c;
            for (int32_t i = 0; i < take; ++i, p += ch) {
                lo = std::min(lo, *p);
                hi = std::max(hi, *p);
            }
            partial_[c].min = lo;
            partial_[c].max = hi;
        }
        f += take;
        partialFrames_ += take;
        // The channels are pushed in order, min before max, which is the layout that Bucket and
        // Span index. The ranges then start again as empty, so nothing leaks into the next bucket.
        if (partialFrames_ == kBucketFrames[0]) {
            for (int c = 0; c < ch; ++c) {
                level0.push_back(partial_[c].min);
                level0.push_back(partial_[c].max);
                partial_[c] = PeakRange{};
            }
            partialFrames_ = 0;
        }
    }
    frames_ += count;
}

// Until this has run, the coarser levels hold nothing and an open last bucket is missing from
// level 0, though frames_ already counts its frames.
void PeakPyramid::Finish() {
    if (partialFrames_ > 0) {
        for (int c = 0; c < channels_; ++c) {
            levels_[0].push_back(partial_[c].min);
            levels_[0].push_back(partial_[c].max);
            partial_[c] = PeakRange{};
        }
        partialFrames_ = 0;
    }
    levels_[0].shrink_to_fit(); // nothing when Begin knew the length
    // BuildUpperLevels writes by index and does not grow the vectors, so they get their full size
    // first.
    for (int l = 1; l < kLevels; ++l)
        levels_[l].assign(static_cast<size_t>(buckets(l)) * channels_ * 2, 0);
    BuildUpperLevels(0, buckets(0));
}

// Recomputes the parents of level-0 buckets [firstBucket0, endBucket0), level by level, since each
// reads the one just finished. The start rounds down and the end up, so parents touched only in
// part are included: buckets 20 to 39 give 1 to 2 at level 1 and 0 at level 2.
void PeakPyramid::BuildUpperLevels(int64_t firstBucket0, int64_t endBucket0) {
    const int ch = channels_;
    int64_t first = firstBucket0, end = endBucket0;
    for (int l = 1; l < kLevels; ++l) {
        const std::vector<int16_t>& below = levels_[l - 1];
        std::vector<int16_t>& level = levels_[l];
        const int64_t belowCount = buckets(l - 1);
        first /= kFanOut;
        end = (end + kFanOut - 1) / kFanOut;
        for (int64_t b = first; b < end; ++b)
            for (int c = 0; c < ch; ++c) {
                PeakRange r;
                // The last bucket of a level can have fewer than 16 children.
                const int64_t last = std::min((b + 1) * kFanOut, belowCount);
                for (int64_t k = b * kFanOut; k < last; ++k) {
                    const size_t at = static_cast<size_t>(2 * (k * ch + c));
                    r.Add(PeakRange{below[at], below[at + 1]});
                }
                const size_t at = static_cast<size_t>(2 * (b * ch + c));
                level[at] = r.min;
                level[at + 1] = r.max;
            }
    }
}

bool PeakPyramid::Build(SoundFile* sf, std::string* error) {
    Begin(sf->channels, sf->lengthSamples);
    // One buffer serves every piece, so the memory for samples does not grow with the sound's
    // length. Begin has to come first because it sets channels_.
    std::vector<int16_t> piece(static_cast<size_t>(kPieceFrames) * channels_);
    for (int32_t done = 0; done < sf->lengthSamples;) {
        const int32_t count = std::min(kPieceFrames, sf->lengthSamples - done);
        if (ZkReadFrames(sf, done, count, piece.data()) != count) {
            // Throws away the buckets built so far, so a failed build shows as an empty pyramid
            // and not as a shortened sound.
            Begin(sf->channels);
            return Fail(error, "cannot read the samples for the waveform: " + KernelError());
        }
        Append(piece.data(), count);
        done += count;
    }
    Finish();
    return true;
}

bool PeakPyramid::Rebuild(SoundFile* sf, int32_t first, int32_t last, std::string* error) {
    if (sf->lengthSamples != frames_ || sf->channels != channels_) return Build(sf, error);
    first = std::max(first, 0);
    last = std::min<int32_t>(last, sf->lengthSamples - 1);
    if (first > last) return true;
    // Whole buckets of the coarsest level, so every level's changed buckets are rebuilt from
    // complete children.
    const int32_t top = kBucketFrames[kLevels - 1];
    // With 65536 frames in the coarsest bucket, a change to frames 70000 to 70010 reads from 65536
    // up to 131072, or to the end of a shorter sound.
    const int32_t from = first / top * top;
    // Worked out in 64 bits because rounding up can pass the largest int32_t before the length
    // limits it.
    const int32_t to = static_cast<int32_t>(
        std::min<int64_t>((static_cast<int64_t>(last) / top + 1) * top, sf->lengthSamples));
    const int ch = channels_;
    std::vector<int16_t> piece(static_cast<size_t>(top) * ch);
    std::vector<int16_t>& level0 = levels_[0];
    for (int32_t at = from; at < to;) {
        const int32_t count = std::min(top, to - at);
        if (ZkReadFrames(sf, at, count, piece.data()) != count)
            return Fail(error, "cannot read the samples for the waveform: " + KernelError());
        // Each piece starts on a multiple of 65536, so these steps fall exactly on level-0
        // buckets. Ranges are computed afresh and overwrite the old ones; merging could never
        // shrink a range after loud samples were removed.
        for (int32_t f = 0; f < count; f += kBucketFrames[0]) {
            const int32_t n = std::min(kBucketFrames[0], count - f);
            const int64_t bucket = (at + f) / kBucketFrames[0];
            for (int c = 0; c < ch; ++c) {
                PeakRange r;
                const int16_t* p = piece.data() + static_cast<size_t>(f) * ch + c;
                for (int32_t i = 0; i < n; ++i, p += ch)
                    r.Add(*p);
                const size_t slot = static_cast<size_t>(2 * (bucket * ch + c));
                level0[slot] = r.min;
                level0[slot + 1] = r.max;
            }
        }
        at += count;
    }
    // `to` is a multiple of 256 unless it is the sound's end, where rounding up takes in the short
    // last bucket.
    BuildUpperLevels(from / kBucketFrames[0], BucketsFor(to, kBucketFrames[0]));
    return true;
}

bool PeakPyramid::Update(SoundFile* sf, uint32_t updateFlags, int32_t first, int32_t last,
                         std::string* error) {
    // 0 is tested first, then bit 4, so the range is used only when neither applies.
    if (updateFlags == 0) return true;
    if ((updateFlags & 4) != 0) return Build(sf, error);
    return Rebuild(sf, first, last, error);
}

// updateFlags counts only for Change::Command; an undo or a redo ignores it and goes straight to
// the undo entry's span.
bool PeakPyramid::UpdateAfter(SoundFile* sf, Change change, uint32_t updateFlags,
                              std::string* error) {
    if (change == Change::Command && updateFlags == 0) return true;
    if (change == Change::Command && (updateFlags & 4) != 0) return Build(sf, error);
    int32_t first = 0, last = -1;
    if (ZkEntrySpan(sf, change == Change::Undo ? 1 : 0, &first, &last) != 1)
        return Build(sf, error);
    return Rebuild(sf, first, last, error);
}

int64_t PeakPyramid::buckets(int level) const {
    return BucketsFor(frames_, kBucketFrames[level]);
}

// The indices are not checked, so the caller keeps them within buckets(level) and channels(). Span
// limits its own.
PeakRange PeakPyramid::Bucket(int level, int64_t bucket, int channel) const {
    const size_t at = static_cast<size_t>(2 * (bucket * channels_ + channel));
    return PeakRange{levels_[level][at], levels_[level][at + 1]};
}

// Frames 250 to 259 at level 0 touch buckets 0 and 1, so the result covers frames 0 to 511.
PeakRange PeakPyramid::Span(int level, int64_t first, int64_t end, int channel) const {
    PeakRange r;
    first = std::max<int64_t>(first, 0);
    end = std::min(end, frames_);
    if (first >= end || channel < 0 || channel >= channels_) return r;
    const int32_t size = kBucketFrames[level];
    const std::vector<int16_t>& data = levels_[level];
    // `end` is exclusive, so the last bucket is that of frame end - 1; an end on a bucket's edge
    // does not pull in the next one.
    const int64_t last = (end - 1) / size;
    for (int64_t b = first / size; b <= last; ++b) {
        const size_t at = static_cast<size_t>(2 * (b * channels_ + channel));
        r.Add(PeakRange{data[at], data[at + 1]});
    }
    return r;
}

// Tries the coarsest level first: 5000 frames per column give level 1, exactly 256 give level 0,
// and 200 give -1, which must not be passed to Span or Bucket as a level.
int PeakPyramid::LevelFor(double framesPerColumn) {
    for (int l = kLevels - 1; l >= 0; --l)
        if (kBucketFrames[l] <= framesPerColumn) return l;
    return -1;
}

// Counts capacity, not size, so memory reserved but not yet filled is included.
size_t PeakPyramid::MemoryBytes() const {
    size_t bytes = 0;
    for (const auto& level : levels_)
        bytes += level.capacity() * sizeof(int16_t);
    return bytes;
}

} // namespace zm
