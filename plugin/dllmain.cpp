// The DLL entry: keeps the module handle that resources and dialogs are loaded from.
#include <windows.h>

#include "plugin.h"

// The entry point the loader calls (declared for -Wmissing-declarations).
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        g_hInstance = instance;
    else if (reason == DLL_PROCESS_DETACH)
        g_hInstance = nullptr;
    return TRUE;
}
