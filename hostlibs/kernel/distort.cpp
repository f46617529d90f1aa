// The waveshaper behind SampleModify's distortion operation; the curves are described in
// distort.h.
#include "distort.h"

namespace zk {

bool DistortionBlockValid(const void* block) {
    if (block == nullptr) return false;
    const auto* b = static_cast<const DistortionBlock*>(block);
    if (b->threshold < 0 || b->curvature < 0 || b->dryOut < 0 || b->distortedOut < 0) return false;
    return b->hardClip == 0 || b->hardClip == 1;
}

// The block is dereferenced unchecked, so DistortionBlockValid must have accepted it first.
int32_t DistortSample(const void* block, int32_t sample) {
    const auto& b = *static_cast<const DistortionBlock*>(block);
    const double x = sample / 32768.0;
    const double a = std::fabs(x);
    const double shaped = DistortMagnitude(b, a);
    // With hardClip 1, threshold and curvature 250, dryOut 0 and distortedOut 2000, sample -16384
    // gives x = -0.5, shaped = 0.25 and out = -0.5.
    const double out = b.dryOut / kDistortionUnity * x +
                       b.distortedOut / kDistortionUnity * (x < 0.0 ? -shaped : shaped);
    const double scaled = out * 32768.0;
    // The limits come before the cast because converting a double beyond the range of int32_t is
    // undefined.
    if (scaled >= 32767.0) return 32767;
    if (scaled <= -32768.0) return -32768;
    return static_cast<int32_t>(scaled);
}

} // namespace zk
