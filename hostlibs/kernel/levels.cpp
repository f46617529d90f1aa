// Not built yet: every function here answers as a failure until a command needs it.
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

ZK_API int WINAPI ZmGetPercentFromdB(int level, int unitDigits, int scaleDigits, int minimum) { return {}; }
ZK_API void WINAPI ZmFormatdBPercent(char* buffer, int level, int unitDigits, int scaleDigits, int minimum) {}
