// Not built yet: every function here answers as a failure until a command needs it.
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

ZK_API int WINAPI SampleModify(SoundFile* sf, int op, int frame, int frames, int channelSelect, INT_PTR a, int b, ZmProgressCallback callback) { return {}; }
ZK_API int WINAPI SampleFade(SoundFile* sf, int frame, int frames, int fromLevel, int toLevel, int channelSelect, int zero, ZmProgressCallback callback) { return {}; }
