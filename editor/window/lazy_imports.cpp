// See lazy_imports.h.
#include "window/lazy_imports.h"

namespace zm::lazy {
namespace {

// The function `name` of `library`, loaded on first use (null when either is missing). A
// function's pointer is looked up once, in a static of its own (thread-safe initialisation:
// the player calls from its own thread).
template <class Function> Function Find(const wchar_t* library, const char* name) {
    // The module is not released again, so it stays loaded and a pointer kept in a wrapper's
    // static remains valid for the rest of the run.
    const HMODULE module = LoadLibraryW(library);
    // The step through void* turns GetProcAddress's generic function pointer into the wanted type
    // without a compiler warning about mismatched function types.
    return module
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
               : nullptr;
}

} // namespace

// Defines one wrapper. `name` is both the wrapper's name and, through #name, the export looked up,
// so it must match the library's spelling exactly, W or A ending included. `args` brings its own
// parentheses, which makes `real args` a call. WINAPI in the pointer type matters on 32-bit x86,
// where a wrong calling convention would corrupt the stack. A failed lookup is kept as well: the
// wrapper then returns `failed` for the whole run.
#define ZM_LAZY(library, result, name, failed, params, args)                                       \
    result name params {                                                                           \
        static const auto real = Find<result(WINAPI*) params>(library, #name);                     \
        return real ? real args : failed;                                                          \
    }
// The same for functions without a result: when the lookup failed the call does nothing, and the
// caller cannot tell.
#define ZM_LAZY_VOID(library, name, params, args)                                                  \
    void name params {                                                                             \
        static const auto real = Find<void(WINAPI*) params>(library, #name);                       \
        if (real) real args;                                                                       \
    }

// Each failure value has to lead callers down their ordinary failure path. FALSE from a file
// dialog looks like Cancel, so ChooseFile returns an empty path; E_FAIL from SHGetFolderPathW
// leaves SettingsFile without a path, so recent files are neither read nor written.
ZM_LAZY(L"comctl32.dll", BOOL, InitCommonControlsEx, FALSE, (const INITCOMMONCONTROLSEX* controls),
        (controls))

ZM_LAZY(L"comdlg32.dll", BOOL, GetOpenFileNameW, FALSE, (OPENFILENAMEW * ofn), (ofn))
ZM_LAZY(L"comdlg32.dll", BOOL, GetSaveFileNameW, FALSE, (OPENFILENAMEW * ofn), (ofn))

ZM_LAZY_VOID(L"shell32.dll", DragAcceptFiles, (HWND window, BOOL accept), (window, accept))
ZM_LAZY(L"shell32.dll", UINT, DragQueryFileW, 0, (HDROP drop, UINT index, LPWSTR name, UINT size),
        (drop, index, name, size))
ZM_LAZY_VOID(L"shell32.dll", DragFinish, (HDROP drop), (drop))
ZM_LAZY(L"shell32.dll", HRESULT, SHGetFolderPathW, E_FAIL,
        (HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path),
        (owner, folder, token, flags, path))

ZM_LAZY(L"winmm.dll", UINT, waveOutGetNumDevs, 0, (), ())
ZM_LAZY(L"winmm.dll", MMRESULT, waveOutGetErrorTextA, MMSYSERR_ERROR,
        (MMRESULT error, LPSTR text, UINT size), (error, text, size))
ZM_LAZY(L"winmm.dll", MMRESULT, waveOutOpen, MMSYSERR_NODRIVER,
        (LPHWAVEOUT wave, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback,
         DWORD_PTR instance, DWORD flags),
        (wave, device, format, callback, instance, flags))
ZM_LAZY(L"winmm.dll", MMRESULT, waveOutPrepareHeader, MMSYSERR_ERROR,
        (HWAVEOUT wave, LPWAVEHDR header, UINT size), (wave, header, size))
ZM_LAZY(L"winmm.dll", MMRESULT, waveOutUnprepareHeader, MMSYSERR_ERROR,
        (HWAVEOUT wave, LPWAVEHDR header, UINT size), (wave, header, size))
ZM_LAZY(L"winmm.dll", MMRESULT, waveOutWrite, MMSYSERR_ERROR,
        (HWAVEOUT wave, LPWAVEHDR header, UINT size), (wave, header, size))
ZM_LAZY(L"winmm.dll", MMRESULT, waveOutGetPosition, MMSYSERR_ERROR,
        (HWAVEOUT wave, LPMMTIME time, UINT size), (wave, time, size))
ZM_LAZY(L"winmm.dll", MMRESULT, waveOutReset, MMSYSERR_ERROR, (HWAVEOUT wave), (wave))
ZM_LAZY(L"winmm.dll", MMRESULT, waveOutClose, MMSYSERR_ERROR, (HWAVEOUT wave), (wave))

} // namespace zm::lazy
