// Reverse, with no dialog and no parameters.
//
// The range is reversed without a copy of it: the stream's two transfer buffers take one block
// from the front (A) and one of the same size from the back (B); exchanging sample c of frame k
// in A with sample c of frame n-1-k in B leaves A holding the back block reversed and B the front
// block reversed, and each is written where the other came from. The next pair lies inside the
// last one; the final pair is half of what remains, so the blocks meet in the middle.
#include "reverse/reverse.h"

#include <cstring>

#include "commands.h"
#include "reverse/block_stream.h"

namespace {

// Exchanges sample c of frame k in `a` with sample c of frame n-1-k in `b`, for every k below n
// and every channel c in the mask. Both channels of a stereo frame go as one 32-bit value, and
// the mono sample alone: the same exchanges, one load and store each instead of one per
// channel and pass.
void ExchangeReversed(int16_t* a, int16_t* b, int32_t n, int32_t channels, int channelMask) {
    if (channels == 2 && (channelMask & 3) == 3) {
        for (int32_t k = 0, m = n - 1; k < n; ++k, --m) {
            uint32_t x, y;
            std::memcpy(&x, a + 2 * k, 4);
            std::memcpy(&y, b + 2 * m, 4);
            std::memcpy(a + 2 * k, &y, 4);
            std::memcpy(b + 2 * m, &x, 4);
        }
        return;
    }
    if (channels == 1 && (channelMask & 1)) {
        for (int32_t k = 0, m = n - 1; k < n; ++k, --m) {
            const int16_t t = a[k];
            a[k] = b[m];
            b[m] = t;
        }
        return;
    }
    for (int32_t c = 0; c < channels; ++c) {
        if (!(channelMask & (1 << c))) continue;
        for (int32_t k = 0; k < n; ++k) {
            int16_t& x = a[k * channels + c];
            int16_t& y = b[(n - 1 - k) * channels + c];
            const int16_t t = x;
            x = y;
            y = t;
        }
    }
}

} // namespace

int ReverseRange(SoundFile* sf, ProgressRecord* progress, int32_t first, int32_t count,
                 int channelMask) {
    BlockStream io;
    if (const int e = io.Open(sf)) return e;
    int16_t* const a = io.a;
    int16_t* const b = io.b;
    const int32_t m = ZmAudioStream_GetMetric(io.stream, 2);
    if (m < 1) return kResultFailed; // a stream that moves nothing would "succeed" untouched
    const int32_t channels = sf->channels;
    const int32_t end = first + count;

    ProgressInitEx(nullptr, progress, "Reverse", count);
    int result = 0;
    int32_t low = first, high = end, edge = first;
    while (edge < end) {
        if (!ProgressUpdateEx(progress, 0, edge - first, 1)) {
            result = kResultCancelled;
            break;
        }
        const int32_t remaining = end - edge;
        const int32_t n = 2 * int64_t(m) <= remaining ? m : remaining / 2;
        if (n <= 0) break;
        high -= n;

        int32_t got = 0;
        if ((result = ReadBlock(io.stream, low, a, n, &got)) != 0) break;
        if ((result = ReadBlock(io.stream, high, b, n, &got)) != 0) break;

        ExchangeReversed(a, b, got, channels, channelMask);

        if ((result = WriteBlock(io.stream, low, a, got, kResultFailed)) != 0) break;
        if ((result = WriteBlock(io.stream, high, b, got, kResultFailed)) != 0) break;
        low += n;
        edge += 2 * got;
    }
    ProgressEnd(progress);
    return result;
}

int WINAPI ReverseProc(SoundFile* sf) {
    if (sf->fileFlags & kFileFlagBatch) return kResultFailed;
    const int32_t first = sf->selStart;
    const int32_t count = sf->selEnd - sf->selStart + 1;

    if (PrepareSelectionUndo(sf, "Reverse", first, sf->channels * count) == -1)
        return kResultFailed;
    // A mono file has only channel 0, which every channel selection reaches.
    int mask = ZmChannelSelectToMask(sf->channelSelect);
    if (sf->channels == 1) mask = 1;
    const int result = ReverseRange(sf, g_progress, first, count, mask);
    sf->updateFlags = kUpdateInPlace;
    ProgressUnprepare(g_progress);
    return result;
}
