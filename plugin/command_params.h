// The parameter blocks, validators and built-in preset tables that the dialog rows of the
// command list name: every family's header, for the uses of the list that need them.
#pragma once

#include "channels/channels.h"
#include "convert8/convert8.h"
#include "crossfade/crossfade.h"
#include "dcoffset/dcoffset.h"
#include "delay/delay.h"
#include "distortion/distortion.h"
#include "silence/silence.h"
#include "smooth/smooth.h"
#include "volume/volume.h"
