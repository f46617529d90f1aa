// The plug-in's entry point and module-wide state.
#pragma once

#include <windows.h>

#include <cstdint>

extern HINSTANCE g_hInstance;

extern "C" int32_t WINAPI ZelmarPlugIn(int32_t message, void* param, int32_t unused1,
                                       int32_t unused2);
