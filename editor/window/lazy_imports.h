// The few functions of comctl32, comdlg32, shell32 and winmm that the window uses, looked up in
// their library when first called. Imported the usual way, those libraries (and the ones they load
// in turn: ole32, winspool, msacm32 and more) were loaded and started by every run of the editor,
// a command-line run too, which never calls them. A library that cannot be loaded makes each
// function fail as it documents (FALSE, an error code, no device).
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <mmsystem.h>
#include <shellapi.h>

namespace zm::lazy {

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls);

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);

void DragAcceptFiles(HWND window, BOOL accept);
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR name, UINT size);
void DragFinish(HDROP drop);
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);

UINT waveOutGetNumDevs();
MMRESULT waveOutGetErrorTextA(MMRESULT error, LPSTR text, UINT size);
MMRESULT waveOutOpen(LPHWAVEOUT wave, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT wave, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT wave, LPWAVEHDR header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT wave, LPWAVEHDR header, UINT size);
MMRESULT waveOutGetPosition(HWAVEOUT wave, LPMMTIME time, UINT size);
MMRESULT waveOutReset(HWAVEOUT wave);
MMRESULT waveOutClose(HWAVEOUT wave);

} // namespace zm::lazy
