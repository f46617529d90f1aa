// Not built yet: every function here answers as a failure until a command needs it.
#include "zelusr32.h"
#include "zelusr32_ext.h"

ZU_API int WINAPI ProgressPrepare(HWND window, ProgressRecord* progress, int reserved1, int reserved2, int mode) { return {}; }
ZU_API int WINAPI ProgressInitEx(HWND window, ProgressRecord* progress, const char* title, int total) { return {}; }
ZU_API int WINAPI ProgressUpdateEx(ProgressRecord* progress, int reserved, int position, int one) { return {}; }
ZU_API int WINAPI ProgressUpdate(ProgressRecord* progress, int mode) { return {}; }
ZU_API int WINAPI ProgressEnd(ProgressRecord* progress) { return {}; }
ZU_API int WINAPI ProgressUnprepare(ProgressRecord* progress) { return {}; }
ZU_API void WINAPI ZuSetProgressDisplay(int32_t mode) {}
