// Not built yet: every function here answers as a failure until a command needs it.
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

ZK_API int WINAPI GetSampleValue16(SoundFile* sf, int frame, int channel, int one) { return {}; }
ZK_API void WINAPI SetSampleValue16(SoundFile* sf, int frame, int channel, int value) {}
ZK_API int WINAPI FlushBuffer(SoundFile* sf) { return {}; }
