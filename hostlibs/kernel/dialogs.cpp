// Not built yet: every function here answers as a failure until a command needs it.
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

ZK_API int WINAPI DlgWhichRadioButton(HWND window, int first, int last, int fallback) { return {}; }
ZK_API void __cdecl ZmSetDlgItemText(HWND window, int id, const char* format, ...) {}
ZK_API int __cdecl ZmMsgBox(HWND owner, UINT style, const char* format, ...) { return {}; }
ZK_API void WINAPI ShowLowMemory(int reserved1, int reserved2) {}
