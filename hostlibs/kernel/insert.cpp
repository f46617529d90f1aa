// Not built yet: every function here answers as a failure until a command needs it.
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

ZK_API int WINAPI InsertSpaceInTmpFile(SoundFile* sf, int firstSample, int sampleCount, ZmProgressCallback callback) { return {}; }
ZK_API int WINAPI AddBlanksToTmpFile(SoundFile* sf, int sampleCount, ZmProgressCallback callback) { return {}; }
ZK_API uint32_t WINAPI FixListsAndLoops(SoundFile* sf, const ZmListShift* shift, int one) { return {}; }
