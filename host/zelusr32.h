// The host's interface library, ZELUSR32.dll: progress display, the preset dialog frame, the
// custom controls of the dialog templates and the time-position helpers. Standard Windows
// calling convention; interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#ifdef ZELUSR32_BUILD
#define ZU_API extern "C" __declspec(dllexport)
#else
#define ZU_API extern "C" __declspec(dllimport)
#endif

struct SoundFile;
struct ProgressRecord;
struct PresetDialogInfo;
struct ZmPosFormat;

// Messages of the custom controls "ZmFader", "ZmSpinner", "ZmTrackbar", "ZmStatic".
enum : UINT {
    FCM_GETPOS = 0x600,
    FCM_SETMIN = 0x604,
    FCM_SETMAX = 0x605,
    FCM_SETPOS = 0x606,
    FCM_SETBUDDY = 0x60D,
};

// ---- Progress (always on g_progress) ----
ZU_API int WINAPI ProgressPrepare(HWND window, ProgressRecord* progress, int reserved1,
                                  int reserved2, int mode);
ZU_API int WINAPI ProgressInitEx(HWND window, ProgressRecord* progress, const char* title,
                                 int total);
ZU_API int WINAPI ProgressUpdateEx(ProgressRecord* progress, int reserved, int position, int one);
ZU_API int WINAPI ProgressUpdate(ProgressRecord* progress, int mode);
ZU_API int WINAPI ProgressEnd(ProgressRecord* progress);
ZU_API int WINAPI ProgressUnprepare(ProgressRecord* progress);

// ---- Preset dialog frame ----
ZU_API int WINAPI PresetDialogBox(HWND owner, PresetDialogInfo* info);

// ---- Scroll handling of the custom controls; each returns the new position ----
ZU_API int WINAPI Fader_DefScrollProc(UINT message, WPARAM wParam, LPARAM lParam, int smallStep,
                                      int largeStep);
ZU_API int WINAPI Spinner_DefScrollProc(UINT message, WPARAM wParam, LPARAM lParam, int smallStep,
                                        int largeStep, int current);
ZU_API int WINAPI Trackbar_DefScrollProc(UINT message, WPARAM wParam, LPARAM lParam, int smallStep,
                                         int largeStep);

// ---- Time positions ----
ZU_API void WINAPI pcmFillPosFmt(SoundFile* sf, ZmPosFormat* fmt);
ZU_API void WINAPI GetPositionIncValuesEx(const ZmPosFormat* fmt, int* smallInc, int* largeInc,
                                          int direction, int current, int reserved);
ZU_API void WINAPI GetStatusFormatStrings(int statusFormat, int reserved, char* buffer);

// ---- Look ----
ZU_API COLORREF WINAPI ZmGetUIColor(int index);
ZU_API HFONT WINAPI ZmGetUIFont(int index);
