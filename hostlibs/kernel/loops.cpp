// Not built yet: every function here answers as a failure until a command needs it.
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

ZK_API void* WINAPI GetPcmRiffLoop(SoundFile* sf) { return {}; }
ZK_API int WINAPI ZmChannelSelectToMask(int channelSelect) { return {}; }
