// Not built yet: the command answers -1 until it arrives.
#include "commands.h"

int WINAPI VolumeProc(SoundFile*) { return -1; }
