// Not built yet: the command answers -1 until it arrives.
#include "commands.h"

int WINAPI InvertProc(SoundFile*) { return -1; }
int WINAPI MuteProc(SoundFile*) { return -1; }
int WINAPI FadeInProc(SoundFile*) { return -1; }
int WINAPI FadeOutProc(SoundFile*) { return -1; }
