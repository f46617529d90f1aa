// The built-in demo sound, used when a command is run without an input file: three seconds of
// stereo 44.1 kHz 16-bit music (an arpeggio over a bass note, each note a few decaying harmonics,
// the voices panned apart), with one forward sampler loop and one cue point, so that every
// command, Crossfade Loop included, has something to work on.
#pragma once

#include <cstdint>
#include <vector>

#include "zelkrn32_ext.h"

namespace zm {

constexpr int32_t kDemoRate = 44100;
constexpr int32_t kDemoChannels = 2;
constexpr int32_t kDemoFrames = 3 * kDemoRate;
constexpr int32_t kDemoLoopStart = kDemoRate;           // 1.0 s
constexpr int32_t kDemoLoopEnd = kDemoRate * 5 / 2 - 1; // to 2.5 s, inclusive
constexpr int32_t kDemoCueFrame = kDemoRate / 2;        // 0.5 s
constexpr uint32_t kDemoCueId = 1;

// Interleaved stereo frames [first, first + count) of the demo sound.
void DemoFrames(int32_t first, int32_t count, int16_t* out);
// The 'smpl' body of the demo sound (one forward loop).
std::vector<uint8_t> DemoSampler();
std::vector<ZkCue> DemoCues();

} // namespace zm
