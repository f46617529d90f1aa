// The demo sound: computed per frame from the time alone, so any piece can be made on its own.
#include "document/demo.h"

#include "document/bytes.h"

#include <cmath>
#include <cstring>

namespace zm {
namespace {

constexpr double kPi = 3.14159265358979323846;
// An A major arpeggio (A4 C#5 E5 A5 E5 C#5), one note every 0.25 s, over a held A2.
constexpr double kMelody[] = {440.0, 554.37, 659.26, 880.0, 659.26, 554.37};
constexpr double kNoteSeconds = 0.25;
constexpr double kBass = 110.0;

// A plucked voice: four harmonics falling off as 1/n, a 5 ms attack and an exponential decay.
double Voice(double frequency, double t, double decay) {
    if (t < 0) return 0;
    const double attack = t < 0.005 ? t / 0.005 : 1.0;
    const double envelope = attack * std::exp(-t * decay);
    double v = 0;
    for (int n = 1; n <= 4; ++n)
        v += std::sin(2 * kPi * frequency * n * t) / n;
    return envelope * v / 2.08; // 2.08 = 1 + 1/2 + 1/3 + 1/4: the voice stays within +-1
}

} // namespace

void DemoFrames(int32_t first, int32_t count, int16_t* out) {
    for (int32_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(first + i) / kDemoRate;
        const int note = static_cast<int>(t / kNoteSeconds);
        const double noteStart = note * kNoteSeconds;
        const double melody =
            Voice(kMelody[note % 6], t - noteStart, 6.0) +
            0.5 * Voice(kMelody[(note + 5) % 6], t - noteStart + kNoteSeconds, 6.0);
        const double bass = Voice(kBass, t, 0.6);
        const double left = 0.30 * melody * 0.8 + 0.30 * bass;
        const double right = 0.30 * melody * 1.2 + 0.25 * bass;
        out[2 * i] = static_cast<int16_t>(std::lround(left * 32767));
        out[2 * i + 1] = static_cast<int16_t>(std::lround(right * 32767));
    }
}

std::vector<uint8_t> DemoSampler() {
    std::vector<uint8_t> body(36 + 24, 0);
    Put32(body.data() + 8, 1000000000u / kDemoRate); // sample period in nanoseconds
    Put32(body.data() + 12, 57);                     // unity note: A3
    Put32(body.data() + 28, 1);                      // one loop
    uint8_t* loop = body.data() + 36;
    Put32(loop + 0, 0); // cue point id
    Put32(loop + 4, 0); // forward
    Put32(loop + 8, kDemoLoopStart);
    Put32(loop + 12, kDemoLoopEnd);
    return body;
}

std::vector<ZkCue> DemoCues() {
    return {{kDemoCueId, kDemoCueFrame}};
}

} // namespace zm
