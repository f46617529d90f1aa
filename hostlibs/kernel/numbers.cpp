// Not built yet: every function here answers as a failure until a command needs it.
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

ZK_API void WINAPI PrettyNumber(char* text) {}
ZK_API void WINAPI InternationalizeFmt(char* dest, const char* format, char decimalMark, char thousandsMark) {}
ZK_API int WINAPI myatof(const char* text, double* value) { return {}; }
ZK_API int WINAPI myatol(const char* text, long* value) { return {}; }
