// Not built yet: every function here answers as a failure until a command needs it.
#include "zelusr32.h"
#include "zelusr32_ext.h"

ZU_API void WINAPI pcmFillPosFmt(SoundFile* sf, ZmPosFormat* fmt) {}
ZU_API void WINAPI GetPositionIncValuesEx(const ZmPosFormat* fmt, int* smallInc, int* largeInc, int direction, int current, int reserved) {}
ZU_API void WINAPI GetStatusFormatStrings(int statusFormat, int reserved, char* buffer) {}
