// The plug-in's message entry (the dispatch table arrives with the frame).
#include "plugin.h"

HINSTANCE g_hInstance = nullptr;

extern "C" int32_t WINAPI ZelmarPlugIn(int32_t, void*, int32_t, int32_t) { return -1; }
