// Reverse, with no dialog and no parameters.
//
// The range is reversed without a copy of it: the stream's two transfer buffers take one block
// from the front (A) and one of the same size from the back (B); exchanging sample c of frame k
// in A with sample c of frame n-1-k in B leaves A holding the back block reversed and B the front
// block reversed, and each is written where the other came from. The next pair lies inside the
// last one; the final pair is half of what remains, so the blocks meet in the middle.
#include "reverse/reverse.h"

#include "commands.h"
#include "reverse/block_stream.h"

int ReverseRange(SoundFile* sf, ProgressRecord* progress, int32_t first, int32_t count,
                 int channelMask) {
    BlockStream io;
    if (const int e = io.Open(sf)) return e;
    int16_t* const a = io.a;
    int16_t* const b = io.b;
    const int32_t m = ZmAudioStream_GetMetric(io.stream, 2);
    if (m < 1) return kResultFailed;   // a stream that moves nothing would "succeed" untouched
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

        for (int32_t c = 0; c < channels; ++c) {
            if (!(channelMask & (1 << c))) continue;
            for (int32_t k = 0; k < got; ++k) {
                int16_t& x = a[k * channels + c];
                int16_t& y = b[(got - 1 - k) * channels + c];
                const int16_t t = x;
                x = y;
                y = t;
            }
        }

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
