// Not built yet: every function here answers as a failure until a command needs it.
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

ZK_API int WINAPI ZmPeak_Rebuild(SoundFile* sf, ZmProgressCallback callback) { return {}; }
ZK_API int WINAPI ZmGetPathNameFromFilePath(const char* path, char* buffer, int size) { return {}; }
