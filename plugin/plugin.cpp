// The plug-in's message entry (the dispatch table arrives with the frame).
#include "plugin.h"

HINSTANCE g_hInstance = nullptr;

extern "C" LRESULT WINAPI ZelmarPlugIn(HWND, UINT, WPARAM, LPARAM) { return 0; }
