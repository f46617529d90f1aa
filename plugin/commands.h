// The command procedures named by the effect table, declared from the command list. Each takes
// the host's record of the current sound file and returns 0 or a negative result code.
#pragma once

#include <windows.h>

#include "command_list.h"
#include "sound_file.h"

typedef int(WINAPI* EffectProc)(SoundFile* sf);

#define ZFX_DECLARE_PROC(proc, ...) int WINAPI proc(SoundFile* sf);
ZFX_PLUGIN_COMMANDS(ZFX_DECLARE_PROC, ZFX_DECLARE_PROC)
#undef ZFX_DECLARE_PROC
