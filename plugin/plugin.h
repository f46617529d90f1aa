// The plug-in's entry point and module-wide state.
#pragma once

#include <windows.h>

#include <cstdint>

extern HINSTANCE g_hInstance;

extern "C" LRESULT WINAPI ZelmarPlugIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
