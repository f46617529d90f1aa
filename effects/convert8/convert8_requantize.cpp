// Requantising 16-bit samples to 8-bit steps.
//
// Truncation clears the low byte (the step at or below the sample). Rounding goes to the
// nearest step with ties upwards, and the top step never wraps: everything from 32512 up stays
// 32512. Dither adds triangular noise before rounding: the sum of two independent uniform draws
// over 0..A-1, less A, so the noise spans -A to A - 2 (A is the amplitude in 16-bit units).
//
// The generator is a linear congruential one on g_ditherSeed (multiplier 214013, increment
// 2531011, bits 16..30 of the state scaled to the amplitude); it runs on across the previews of
// one dialog and the conversion that follows them.
#include "convert8.h"
#include "undo_progress.h"

uint32_t g_ditherSeed = 0;

int32_t DitherRandom(uint32_t amplitude) {
    g_ditherSeed = g_ditherSeed * 214013u + 2531011u;
    return static_cast<int32_t>((((g_ditherSeed >> 16) & 0x7FFFu) * (amplitude & 0xFFFFu)) >> 15);
}

int32_t DitherAmplitude(uint32_t dither) {
    if (dither > 100) dither = 3 * dither - 200;
    return static_cast<int32_t>(dither * 256) / 100;
}

int32_t RequantizeTruncate(int32_t sample) {
    return static_cast<int16_t>(static_cast<uint16_t>(sample & 0xFF00));
}

int32_t RequantizeRound(int32_t sample) {
    const int32_t low = sample & 0xFF;
    int32_t step = sample >> 8;
    if (low >= 128 && step != 127) ++step;
    return step * 256;
}

int32_t RequantizeDither(int32_t sample, int32_t amplitude) {
    const int32_t r1 = DitherRandom(static_cast<uint32_t>(amplitude));
    const int32_t r2 = DitherRandom(static_cast<uint32_t>(amplitude));
    return RequantizeRound(ClampSample(int64_t{sample} - amplitude + r1 + r2));
}

namespace {

int32_t Requantize(int32_t sample, uint32_t method, int32_t amplitude) {
    switch (method) {
    case kConvert8Truncate:
        return RequantizeTruncate(sample);
    case kConvert8Dither:
        return RequantizeDither(sample, amplitude);
    default:
        return RequantizeRound(sample);
    }
}

} // namespace

int32_t RequantizeTo8Bit(SoundFile* sf, uint32_t method, int32_t ditherAmplitude) {
    ProgressInitEx(nullptr, g_progress, "Convert to 8-Bit", sf->lengthSamples);
    const int32_t channels = sf->channels == 1 ? 1 : 2;
    uint32_t counted = 0;
    int32_t position = 0;
    for (int32_t frame = 0; frame < sf->lengthSamples; ++frame) {
        for (int32_t channel = 0; channel < channels; ++channel) {
            const int32_t s = ReadSampleFast(sf, frame, channel);
            WriteSampleFast(sf, frame, channel,
                            static_cast<int16_t>(Requantize(s, method, ditherAmplitude)));
        }
        if (++counted == sf->blockSize) {
            counted = 0;
            position += static_cast<int32_t>(sf->blockSize);
            if (ProgressUpdateEx(g_progress, 0, position, 1) == 0) return kResultCancelled;
        }
    }
    sf->bitsPerSample = 8;
    FlushBuffer(sf);
    sf->updateFlags = kUpdateLength;
    ProgressEnd(g_progress);
    return kResultOk;
}
