// Not built yet: every function here answers as a failure until a command needs it.
#include "zelusr32.h"
#include "zelusr32_ext.h"

ZU_API int WINAPI PresetDialogBox(HWND owner, PresetDialogInfo* info) { return {}; }
ZU_API void WINAPI ZuSetDialogScript(const ZuDialogScript* script) {}
ZU_API int WINAPI ZuLastDialogOutcome(char* error, int32_t size) { return {}; }
ZU_API void WINAPI ZuLastPreview(ZuPreviewOutcome* out) {}
ZU_API void WINAPI ZuSetPresetFile(const char* path) {}
ZU_API int WINAPI ZuGetPresetFile(char* buffer, int32_t size) { return 0; }
