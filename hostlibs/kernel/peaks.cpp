// Peak data (the smallest and largest sample per block of frames and channel) and the
// directory part of file paths.
//
// ZmPeak_Rebuild is called after a command changed the data; the editor draws its waveform from
// the peaks. A rebuild only marks the document's peaks stale: they are built from the working
// data file when something reads them (ZkGetPeaks), so a run that never shows a waveform (the
// command line) does not read the whole file again. The data lives here, keyed by document,
// rather than in the document record.
#include "peaks.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "document.h"

namespace {

struct PeakData {
    std::string dataPath; // tells a later document at the same address from this one
    int32_t channels = 0;
    bool stale = false;          // rebuilt since: build before reading
    std::vector<int16_t> values; // min, max per channel per block
};

std::string DataPathOf(const SoundFile* sf) {
    return std::string(sf->dataPath, strnlen(sf->dataPath, sizeof sf->dataPath));
}

std::map<const zk::Document*, PeakData>& Peaks() {
    static std::map<const zk::Document*, PeakData> peaks;
    return peaks;
}

// Blocks read from the data file per step of the rebuild (and per progress report).
constexpr int32_t kBlocksPerStep = 64;

// Builds the peak data of the whole file into `data`; false on a read error.
bool Build(zk::Document* doc, PeakData* data) {
    SoundFile* sf = &doc->sf;
    if (!zk::FlushCache(doc)) return false;
    const int32_t channels = std::max(sf->channels, 1);
    const int32_t frames = std::max(sf->lengthSamples, 0);
    const int32_t blocks = (frames + kPeakBlockFrames - 1) / kPeakBlockFrames;
    const int32_t steps = (blocks + kBlocksPerStep - 1) / kBlocksPerStep;
    data->dataPath = DataPathOf(sf);
    data->channels = channels;
    data->stale = false;
    data->values.assign(static_cast<size_t>(blocks) * channels * 2, 0);
    std::vector<int16_t> buffer(static_cast<size_t>(kPeakBlockFrames) * kBlocksPerStep * channels);
    for (int32_t step = 0; step < steps; ++step) {
        const int32_t firstBlock = step * kBlocksPerStep;
        const int32_t firstFrame = firstBlock * kPeakBlockFrames;
        const int32_t count = std::min(frames - firstFrame, kPeakBlockFrames * kBlocksPerStep);
        if (!zk::ReadSamples(doc, static_cast<int64_t>(firstFrame) * channels,
                             static_cast<int64_t>(count) * channels, buffer.data())) {
            return false;
        }
        // Block by block and channel by channel: the first sample of a block starts its
        // minimum and maximum, the rest of the block narrows them.
        const int16_t* in = buffer.data();
        for (int32_t f = 0; f < count; f += kPeakBlockFrames) {
            const int32_t n = std::min(kPeakBlockFrames, count - f);
            const int32_t block = firstBlock + f / kPeakBlockFrames;
            int16_t* mm = &data->values[static_cast<size_t>(block) * channels * 2];
            for (int32_t c = 0; c < channels; ++c) {
                const int16_t* s = in + static_cast<size_t>(f) * channels + c;
                int16_t lo = s[0], hi = s[0];
                for (int32_t i = 1; i < n; ++i) {
                    const int16_t v = s[static_cast<size_t>(i) * channels];
                    lo = v < lo ? v : lo;
                    hi = v > hi ? v : hi;
                }
                mm[2 * c] = lo;
                mm[2 * c + 1] = hi;
            }
        }
    }
    return true;
}

} // namespace

// Marks the peak data of the whole file stale; it is built when read, so there is no work to
// report and nothing to cancel (the callback is not called). 0, or -1 for a record that is not
// a document.
ZK_API int WINAPI ZmPeak_Rebuild(SoundFile* sf, ZmProgressCallback callback) {
    (void)callback;
    zk::Document* doc = zk::DocOf(sf);
    if (doc == nullptr) return -1;
    PeakData& data = Peaks()[doc];
    data.dataPath = DataPathOf(sf);
    data.stale = true;
    return 0;
}

ZK_API int32_t WINAPI ZkGetPeaks(SoundFile* sf, int16_t* out, int32_t maxBlocks) {
    zk::Document* doc = zk::DocOf(sf);
    if (doc == nullptr) return -1;
    const auto found = Peaks().find(doc);
    if (found == Peaks().end()) return 0;
    if (found->second.dataPath != DataPathOf(sf)) {
        Peaks().erase(found); // left by a closed document
        return 0;
    }
    PeakData& data = found->second;
    if (data.stale && !Build(doc, &data)) {
        data.values.clear();
        data.stale = true; // tried again at the next read
        return -1;
    }
    const int32_t perBlock = data.channels * 2;
    const int32_t blocks = static_cast<int32_t>(data.values.size()) / perBlock;
    if (out != nullptr && maxBlocks > 0) {
        const int32_t n = std::min(blocks, maxBlocks);
        std::memcpy(out, data.values.data(), static_cast<size_t>(n) * perBlock * sizeof(int16_t));
    }
    return blocks;
}

// Copies the directory of `path`, with its closing separator, into `buffer` ("C:\data\x.tmp"
// gives "C:\data\"; a bare file name gives ""). Returns the length copied, or -1 with an empty
// buffer when the directory does not fit `size` characters with its zero.
ZK_API int WINAPI ZmGetPathNameFromFilePath(const char* path, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return -1;
    buffer[0] = '\0';
    if (path == nullptr) return -1;
    const char* lastSeparator = nullptr;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') lastSeparator = p;
    }
    const size_t length = lastSeparator ? static_cast<size_t>(lastSeparator - path) + 1 : 0;
    if (length >= static_cast<size_t>(size)) return -1;
    std::memcpy(buffer, path, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}
