// Not built yet: the command answers -1 until it arrives.
#include "commands.h"

int WINAPI ChannelConverterProc(SoundFile*) { return -1; }
