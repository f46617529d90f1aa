// The waveshaper behind SampleModify's distortion operation (operation 9).
//
// The plug-in hands over the address of its converted distortion block: five signed 32-bit
// fields in the order threshold, curvature, dryOut, distortedOut, hardClip. The four levels have
// gone through ZmGetPercentFromdB(level, 1, 1, 0), so they are linear factors in thousandths
// (1000 = 0 dB, 0 = -Inf; distortedOut reaches 100000 = +40 dB); hardClip is 0 or 1.
//
// With a = |x| / 32768 the magnitude of a sample, t = threshold / 1000 and the distorted path
// d(a) (the sign of x is kept):
//
//   Curvature (hardClip 0), c = curvature / 1000 limited to 0..1: a soft knee under a ceiling
//   at the threshold. The signal passes unchanged up to the knee k = t * (1 - c) and then bends
//   smoothly (slope 1 at the knee, no corner) towards t without ever reaching it:
//       d(a) = a                                   a <= k
//       d(a) = k + (t - k) * tanh((a - k) / (t - k))   a > k
//   c = 0 is a hard clip at t, c = 1 the fully rounded t * tanh(a / t); "50 % limiter"
//   (-6 dB, -6 dB) keeps every peak under half of full scale and is linear up to a quarter.
//
//   Hard clip (hardClip 1), the curvature field is the clamp level m = curvature / 1000:
//       d(a) = a     a <= t
//       d(a) = m     a > t
//   m = t is a plain hard clip at the threshold ("Hard clip", "Dirty"); m above t turns every
//   peak into a full-height slab, a near square wave ("Grunge" clamps at 0 dB); m = 0 keeps only
//   the thin slices of the wave around its zero crossings, a spitting buzz over the dry signal
//   ("Fuzz").
//
// The output is dry * x + distorted * sign(x) * d(a) * 32768 with dry = dryOut / 1000 and
// distorted = distortedOut / 1000, truncated toward zero and clamped to -32768..32767. Silence
// stays silence; the shaper is odd (f(-x) = -f(x) apart from the clamp at -32768).
#pragma once

#include <cmath>
#include <cstdint>

namespace zk {

// The converted block as SampleModify receives it.
struct DistortionBlock {
    int32_t threshold;
    int32_t curvature; // the clamp level when hardClip is 1
    int32_t dryOut;
    int32_t distortedOut;
    int32_t hardClip;
};
static_assert(sizeof(DistortionBlock) == 20);

// The scale of the converted levels: ZmGetPercentFromdB(0, 1, 1, 0).
constexpr double kDistortionUnity = 1000.0;

// The distorted path for a magnitude a (0..1, 1 = full scale); the curves above.
inline double DistortMagnitude(const DistortionBlock& b, double a) {
    const double t = b.threshold / kDistortionUnity;
    const double c = b.curvature / kDistortionUnity;
    if (b.hardClip != 0) return a <= t ? a : c;
    const double bend = c < 0.0 ? 0.0 : (c > 1.0 ? 1.0 : c);
    const double knee = t * (1.0 - bend);
    if (a <= knee) return a;
    const double room = t - knee;
    if (room <= 0.0) return t;
    return knee + room * std::tanh((a - knee) / room);
}

// Checks the converted block handed to SampleModify (its address as `a`): false when it is
// missing, a level is negative (an unconverted block in tenths of a decibel) or hardClip is
// neither 0 nor 1.
bool DistortionBlockValid(const void* block);
// One sample through the waveshaper described by the block.
int32_t DistortSample(const void* block, int32_t sample);

} // namespace zk
