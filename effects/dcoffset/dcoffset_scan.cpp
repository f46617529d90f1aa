// Measuring the DC offset straight from the working data file.
//
// The data file holds the samples as interleaved signed 16-bit values from dataOffset on. The
// scan flushes the host's cache, borrows its buffer to read the file one block at a time, sums in
// double precision, and touches a sample through the host afterwards so that the host reloads its
// window. The sums divide by every sample read (both channels of a stereo file, also when one
// channel is summed), so a stereo offset comes out as -trunc(mean / 2) * 2.
#include "dcoffset.h"
#include "undo_progress.h"

int32_t SumDataFileSamples(HFILE file, int16_t* buffer, uint32_t bufferBytes, uint32_t samples,
                           int32_t channelSelect, int32_t step, int32_t* meanLeft,
                           int32_t* meanRight) {
    uint32_t remaining = samples * 2;
    uint32_t chunk = bufferBytes < remaining ? bufferBytes : remaining;
    double sumLeft = 0.0;
    double sumRight = 0.0;
    while (remaining != 0) {
        if (ProgressUpdateEx(g_progress, 0, g_progress->position + 1, 1) == 0)
            return kResultCancelled;
        const UINT n = _lread(file, buffer, chunk);
        if (n != chunk) return kResultShort;
        const uint32_t count = n / 2;
        if (channelSelect == 2) {
            for (uint32_t i = 0; i + 1 < count; i += 2) {
                sumLeft += buffer[i];
                sumRight += buffer[i + 1];
            }
        } else {
            for (uint32_t i = static_cast<uint32_t>(channelSelect); i < count;
                 i += static_cast<uint32_t>(step))
                sumLeft += buffer[i];
        }
        remaining -= n;
        chunk = bufferBytes < remaining ? bufferBytes : remaining;
    }
    if (samples == 0) {
        *meanLeft = 0;
        *meanRight = 0;
        return kResultOk;
    }
    *meanLeft = static_cast<int32_t>(sumLeft / samples);
    *meanRight = static_cast<int32_t>(sumRight / samples);
    return kResultOk;
}

int32_t ScanDcOffset(SoundFile* sf, int32_t start, int32_t count, int32_t* offsetLeft,
                     int32_t* offsetRight, int32_t firstFiveSeconds) {
    const uint32_t blocks = static_cast<uint32_t>(sf->channels * count * 2) / sf->blockSize;
    FlushBuffer(sf);
    const HFILE file = _lopen(sf->dataPath, OF_READWRITE);
    if (file == HFILE_ERROR) return kResultNoDataFile;
    ProgressInitEx(nullptr, g_progress, "DC Offset Scan", static_cast<int>(blocks));
    _llseek(file, sf->channels * start * 2 + sf->dataOffset, FILE_BEGIN);

    const bool stereo = sf->channels == 2;
    const int32_t step = stereo && sf->channelSelect != 2 ? 2 : 1;
    // A mono file has one channel whatever the selection says: sum every sample.
    const int32_t channelSelect = stereo ? sf->channelSelect : 0;
    int32_t frames = count;
    if (firstFiveSeconds && sf->samplesPerSec * 5 < count) frames = sf->samplesPerSec * 5;

    int32_t meanLeft = *offsetLeft;
    int32_t meanRight = *offsetRight;
    const int32_t r = SumDataFileSamples(file, sf->cacheData, sf->blockSize,
                                         static_cast<uint32_t>(sf->channels * frames),
                                         channelSelect, step, &meanLeft, &meanRight);
    _lclose(file);
    GetSampleValue16(sf, 0, 0, 1);
    ProgressEnd(g_progress);
    if (r != 0) return r;
    *offsetLeft = -meanLeft * sf->channels;
    *offsetRight = -meanRight * sf->channels;
    return kResultOk;
}
