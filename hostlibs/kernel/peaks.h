// Peak data the kernel keeps for the editor's waveform display, rebuilt by ZmPeak_Rebuild.
#pragma once

#include <cstdint>

#include "zelkrn32.h"

// Frames summarised by one peak block.
constexpr int32_t kPeakBlockFrames = 256;

// Copies the peak data of a document into `out`: for each block of kPeakBlockFrames frames
// (the last one shorter) and each channel the smallest and the largest sample, as
// min, max [, min, max] per block. Copies at most `maxBlocks` blocks and returns how many
// blocks the data has; 0 before the first rebuild, -1 for a record that is not a document or a
// read error. Peaks marked stale by a rebuild are built from the data file here.
// Exported by name (not in the import libraries: look it up with GetProcAddress).
ZK_API int32_t WINAPI ZkGetPeaks(SoundFile* sf, int16_t* out, int32_t maxBlocks);
