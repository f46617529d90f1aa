// Setting loops and cues from outside a command (see markers.h). The sampler chunk keeps the
// file's header fields (manufacturer, sample period, unity note, SMPTE) when it had one; its
// loops and the sampler-specific data after them are replaced.
#include "run/markers.h"

#include <windows.h>

#include <cstdint>

#include "document/bytes.h"
#include "document/document_io.h"
#include "zelkrn32_ext.h"

namespace zm {
namespace {

// Turns loop and cue positions into what the document stores: a sampler chunk of one header
// followed by fixed-size loop records, and a list of numbered points. ApplyMarkerEdit starts from
// the header SamplerHeader supplies, appends a record per loop, then writes the count into the
// header. Both lists are built in local vectors before either setter is called, so a position that
// cannot be placed returns while the document is still untouched.
constexpr size_t kSamplerHeader = 36;
constexpr size_t kLoopRecord = 24;

std::vector<uint8_t> SamplerHeader(SoundFile* sf) {
    const void* data = nullptr;
    const uint32_t size = ZkGetSamplerChunk(sf, &data);
    std::vector<uint8_t> header(kSamplerHeader, 0);
    if (size >= kSamplerHeader && data) {
        const auto* p = static_cast<const uint8_t*>(data);
        header.assign(p, p + kSamplerHeader);
    } else {
        // The sample period in nanoseconds, rounded down: 44100 Hz gives 22675. A rate of zero or
        // less stores 0, which avoids dividing by zero.
        Put32(header.data() + 8, sf->samplesPerSec > 0 ? 1000000000u / sf->samplesPerSec : 0);
        Put32(header.data() + 12, 60); // unity note: middle C
    }
    // A copied header still carries the old counts, but no records or extra data follow it here,
    // so both must be cleared.
    Put32(header.data() + 28, 0); // loops
    Put32(header.data() + 32, 0); // sampler-specific bytes
    return header;
}

} // namespace

uint32_t SamplerLoopCount(SoundFile* sf) {
    const void* data = nullptr;
    const uint32_t size = ZkGetSamplerChunk(sf, &data);
    // A chunk too short for a full header counts as no loops, so the read at offset 28 stays in
    // bounds.
    return size >= kSamplerHeader && data ? Get32(static_cast<const uint8_t*>(data) + 28) : 0;
}

bool ApplyMarkerEdit(SoundFile* sf, const MarkerEdit& edit, std::vector<std::string>* warnings,
                     std::string* error) {
    const int32_t frames = sf->lengthSamples, rate = sf->samplesPerSec;
    std::vector<uint8_t> sampler;
    if (edit.setLoops && !edit.loops.empty()) {
        sampler = SamplerHeader(sf);
        for (size_t i = 0; i < edit.loops.size(); ++i) {
            int32_t first = 0, last = 0;
            std::string warning;
            if (!PlaceRange(edit.loops[i], "--loop", rate, frames, &first, &last, error, &warning))
                return false;
            if (!warning.empty()) warnings->push_back(warning);
            // Zero filling also sets the last eight bytes, fraction and play count; a play count
            // of 0 means endless.
            uint8_t loop[kLoopRecord] = {};
            Put32(loop + 0, static_cast<uint32_t>(i)); // cue point id
            Put32(loop + 4, 0);                        // forward
            Put32(loop + 8, static_cast<uint32_t>(first));
            Put32(loop + 12, static_cast<uint32_t>(last));
            sampler.insert(sampler.end(), loop, loop + kLoopRecord);
        }
        // Two loops give 36 + 2 * 24 = 84 bytes and a count of 2.
        Put32(sampler.data() + 28, static_cast<uint32_t>(edit.loops.size()));
    }
    std::vector<ZkCue> cues;
    for (size_t i = 0; edit.setCues && i < edit.cues.size(); ++i) {
        int32_t at = 0;
        if (!PlacePoint(edit.cues[i], "--cue", rate, frames, &at, error)) return false;
        cues.push_back({static_cast<uint32_t>(i + 1), at});
    }
    // With setLoops but no loops, sampler is still empty, so null and size 0 are passed rather
    // than a bare header.
    if (edit.setLoops && ZkSetSamplerChunk(sf, sampler.empty() ? nullptr : sampler.data(),
                                           static_cast<uint32_t>(sampler.size())) != 0)
        return Fail(error, "the document did not take the loops: " + KernelError());
    if (edit.setCues &&
        ZkSetCues(sf, cues.empty() ? nullptr : cues.data(), static_cast<int32_t>(cues.size())) != 0)
        return Fail(error, "the document did not take the cue points: " + KernelError());
    return true;
}

} // namespace zm
