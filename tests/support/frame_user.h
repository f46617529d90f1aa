// The user of the real modal preset dialog frame, played by a test from inside the frame's
// modal loop: WhenFrameShows arms a timer of this thread that, once a visible frame (a window
// with the command's dialog as child kFrameChild) is there, hands it to `user` once.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "zelusr32_ext.h"

namespace frame_user {

inline std::function<void(HWND)>& User() {
    static std::function<void(HWND)> user;
    return user;
}

inline BOOL CALLBACK FindFrame(HWND w, LPARAM found) {
    if (IsWindowVisible(w) && GetDlgItem(w, kFrameChild) != nullptr) {
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
    }
    return TRUE;
}

inline void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    HWND frame = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindFrame, reinterpret_cast<LPARAM>(&frame));
    if (frame == nullptr) return;
    KillTimer(nullptr, id);
    User()(frame);
}

} // namespace frame_user

inline void WhenFrameShows(std::function<void(HWND)> user) {
    frame_user::User() = std::move(user);
    SetTimer(nullptr, 0, 10, frame_user::Tick);
}

// Clicks a button of the frame (or of any dialog) the way its owner hears of it.
inline void PressButton(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
