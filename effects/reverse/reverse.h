// Reverse: the selection turned back to front, for the selected channels only, in place through
// the host's audio stream.
#pragma once

#include <windows.h>

#include <cstdint>

#include "sound_file.h"
#include "undo_progress.h"

// Reverses `count` frames from `first` on, in the channels whose bit is set in `channelMask`.
// Block pairs of at most the stream's transfer size are taken from both ends and exchanged,
// working inwards; an odd middle frame stays where it is. Returns 0, -20 when cancelled from
// the progress display, -2 after a short read, -1 after a short write, or the code of a failed
// stream call. Pairs exchanged before a failure stay exchanged.
int ReverseRange(SoundFile* sf, ProgressRecord* progress, int32_t first, int32_t count,
                 int channelMask);
