// Not built yet: every function here answers as a failure until a command needs it.
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

ZK_API void WINAPI ZmFormatStatusStringEx(SoundFile* sf, char* text, int samples, int format, int reserved, int withUnits) {}
ZK_API int WINAPI ParsePositionStringEx(const char* text, const ZmPosFormat* fmt, int* samples, int one) { return {}; }
