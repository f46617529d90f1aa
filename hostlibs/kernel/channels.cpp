// Not built yet: every function here answers as a failure until a command needs it.
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

ZK_API int WINAPI MonoToStereoConvert(SoundFile* sf, int zero, ZmProgressCallback callback) { return {}; }
ZK_API int WINAPI StereoToMonoConvert(SoundFile* sf, int zero, ZmProgressCallback callback) { return {}; }
ZK_API int WINAPI ZmMonoToMonoMix(SoundFile* sf, int ll, ZmProgressCallback callback) { return {}; }
ZK_API int WINAPI ZmMonoToStereoMix(SoundFile* sf, int ll, int rl, ZmProgressCallback callback) { return {}; }
ZK_API int WINAPI ZmStereoToMonoMix(SoundFile* sf, int ll, int lr, ZmProgressCallback callback) { return {}; }
ZK_API int WINAPI ZmStereoToStereoMix(SoundFile* sf, int ll, int lr, int rl, int rr, ZmProgressCallback callback) { return {}; }
