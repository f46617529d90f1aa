// Not built yet: every function here answers as a failure until a command needs it.
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

ZK_API int WINAPI ZmAudioStream_OpenBuffers(ZmAudioStream** stream, SoundFile* sf, int bits, int reserved1, int reserved2, int bufferCount, void** buffers, int mode, int reserved3) { return {}; }
ZK_API int WINAPI ZmAudioStream_GetMetric(ZmAudioStream* stream, int metric) { return {}; }
ZK_API int WINAPI ZmAudioStream_Seek(ZmAudioStream* stream, int frame, int* reserved) { return {}; }
ZK_API int WINAPI ZmAudioStream_Read(ZmAudioStream* stream, void* buffer, int frames, int* got) { return {}; }
ZK_API int WINAPI ZmAudioStream_Write(ZmAudioStream* stream, const void* buffer, int frames, int* written) { return {}; }
ZK_API int WINAPI ZmAudioStream_Close(ZmAudioStream* stream) { return {}; }
