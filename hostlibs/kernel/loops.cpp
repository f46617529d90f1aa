// Loop records of the sampler chunk, and the channel mask of a channel selection.
//
// sampleLoops points at the body of the document's 'smpl' chunk: nine 32-bit header words (the
// eighth, at byte 28, counts the loops) followed by 24-byte loop records (identifier, type,
// start, end, fraction, play count).
#include "document.h"

namespace {

constexpr uint32_t kSamplerHeaderBytes = 36;
constexpr uint32_t kLoopRecordBytes = 24;

} // namespace

// The first loop record, or null when the document has no sampler chunk or its chunk is too
// short to hold one record.
ZK_API void* WINAPI GetPcmRiffLoop(SoundFile* sf) {
    if (!sf || !sf->sampleLoops) return nullptr;
    if (zk::Document* doc = zk::DocOf(sf)) {
        if (doc->sampler.size() < kSamplerHeaderBytes + kLoopRecordBytes) return nullptr;
    }
    return static_cast<uint8_t*>(sf->sampleLoops) + kSamplerHeaderBytes;
}

// Bit c set for channel c: 0 (left) -> 1, 1 (right) -> 2, 2 (both) -> 3.
ZK_API int WINAPI ZmChannelSelectToMask(int channelSelect) {
    switch (channelSelect) {
    case 0:
        return 1;
    case 1:
        return 2;
    default:
        return 3;
    }
}
