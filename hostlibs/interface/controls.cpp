// Not built yet: every function here answers as a failure until a command needs it.
#include "zelusr32.h"
#include "zelusr32_ext.h"

ZU_API int WINAPI Fader_DefScrollProc(UINT message, WPARAM wParam, LPARAM lParam, int smallStep, int largeStep) { return {}; }
ZU_API int WINAPI Spinner_DefScrollProc(UINT message, WPARAM wParam, LPARAM lParam, int smallStep, int largeStep, int current) { return {}; }
ZU_API int WINAPI Trackbar_DefScrollProc(UINT message, WPARAM wParam, LPARAM lParam, int smallStep, int largeStep) { return {}; }
ZU_API COLORREF WINAPI ZmGetUIColor(int index) { return {}; }
ZU_API HFONT WINAPI ZmGetUIFont(int index) { return {}; }
