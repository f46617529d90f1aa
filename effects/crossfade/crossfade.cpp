// Not built yet: the command answers -1 until it arrives.
#include "commands.h"

int WINAPI CrossfadeLoopProc(SoundFile*) { return -1; }
