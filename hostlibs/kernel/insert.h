// Bits that FixListsAndLoops returns for the command's updateFlags (beside 1, 2 and 4, which
// the commands set themselves): what the kernel moved to follow an insertion.
#pragma once

#include <cstdint>

enum : uint32_t {
    kFixCuesMoved = 0x10,  // at least one cue point of the document's cue list moved
    kFixLoopsMoved = 0x20, // at least one loop of the sampler chunk moved or grew
};
