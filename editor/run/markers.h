// Sampler loops and cue points set from outside a command (the command line's --loop, --cue,
// --no-loops, --no-cues): they replace the document's own before the first step runs, so a
// command that works on a loop (Crossfade Loop) can be used on a file that has none yet.
#pragma once

#include <string>
#include <vector>

#include "run/positions.h"
#include "sound_file.h"

namespace zm {

struct MarkerEdit {
    bool setLoops = false;            // replace the loops (with none: --no-loops)
    std::vector<PositionRange> loops; // forward loops, endless, in order
    bool setCues = false;             // replace the cue points
    std::vector<Position> cues;       // ids 1, 2, ... in order

    bool Any() const { return setLoops || setCues; }
};

// Places the loops and cues on the document and sets them: a loop FROM..TO ends on the frame
// before TO (the sampler chunk's last frame is inclusive), a cue may stand at any point from 0
// to the length. False with one line in `error` (the option, the value and the sound's range)
// when one lies outside the sound; the document is unchanged then. A loop that is likely a slip
// adds a line to `warnings`.
bool ApplyMarkerEdit(SoundFile* sf, const MarkerEdit& edit, std::vector<std::string>* warnings,
                     std::string* error);

// The number of sampler loops the document holds (0 without a sampler chunk).
uint32_t SamplerLoopCount(SoundFile* sf);

} // namespace zm
