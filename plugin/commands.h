// The fourteen command procedures named by the effect table. Each takes the host's record of
// the current sound file and returns 0 or a negative result code.
#pragma once

#include <windows.h>

#include "sound_file.h"

typedef int(WINAPI* EffectProc)(SoundFile* sf);

int WINAPI VolumeProc(SoundFile* sf);
int WINAPI InsertSilenceProc(SoundFile* sf);
int WINAPI DcOffsetProc(SoundFile* sf);
int WINAPI DelayEchoProc(SoundFile* sf);
int WINAPI DistortionProc(SoundFile* sf);
int WINAPI InvertProc(SoundFile* sf);
int WINAPI MuteProc(SoundFile* sf);
int WINAPI ReverseProc(SoundFile* sf);
int WINAPI SmoothEnhanceProc(SoundFile* sf);
int WINAPI FadeInProc(SoundFile* sf);
int WINAPI FadeOutProc(SoundFile* sf);
int WINAPI CrossfadeLoopProc(SoundFile* sf);
int WINAPI ChannelConverterProc(SoundFile* sf);
int WINAPI ConvertTo8BitProc(SoundFile* sf);
