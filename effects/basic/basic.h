// Mute, Invert/Flip, Fade In and Fade Out: commands without a dialog that change the selection
// in place through one host operation each.
#pragma once

#include <cstdint>

#include "sound_file.h"

// The common body of the fades: undo data for the selection, then SampleFade from fromLevel at
// the first selected frame to toLevel at the last (10000 = unchanged). -21 when undo data was
// not created, otherwise SampleFade's result.
int FadeSelection(SoundFile* sf, int32_t fromLevel, int32_t toLevel);
