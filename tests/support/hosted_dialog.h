// A command's dialog made for real from its template in this test program, with the record in
// DWL_USER before WM_INITDIALOG as the host's frame does it, driven by messages. Shared by the
// command dialog tests.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "plugin.h"
#include "preset_dialog.h"

template <class Block> class HostedDialog : public testing::Test {
  protected:
    // Opens template `id` with `proc` on document `sf`; `block` is the live block.
    // A dialog open already is closed first.
    void Open(int id, DLGPROC proc, SoundFile* sf, const Block& block) {
        Close();
        g_hInstance = GetModuleHandleA(nullptr);
        Proc() = proc;
        block_ = block;
        std::memset(&info_, 0, sizeof info_);
        info_.cbSize = sizeof info_;
        info_.soundFile = sf;
        info_.params = &block_;
        info_.paramsSize = sizeof block_;
        std::strcpy(info_.presetName, "before");
        window_ = CreateDialogParamA(g_hInstance, MAKEINTRESOURCEA(id), nullptr, HostSide,
                                     reinterpret_cast<LPARAM>(&info_));
        ASSERT_NE(window_, nullptr) << "template " << id << ": error " << GetLastError();
    }
    void TearDown() override { Close(); }
    // Closes the dialog (before its document goes away).
    void Close() {
        if (window_) DestroyWindow(window_);
        window_ = nullptr;
    }
    // What the dialog procedure itself answers (TRUE handled, FALSE not), called directly.
    INT_PTR Raw(UINT message, WPARAM wParam, void* lParam) {
        return Proc()(window_, message, wParam, reinterpret_cast<LPARAM>(lParam));
    }
    // Sends a PDM message; the result stored with DWL_MSGRESULT, or -77 when the procedure did
    // not store one.
    LONG Send(UINT message, WPARAM wParam, void* lParam) {
        SetWindowLongA(window_, DWL_MSGRESULT, -77);
        SendMessageA(window_, message, wParam, reinterpret_cast<LPARAM>(lParam));
        return GetWindowLongA(window_, DWL_MSGRESULT);
    }
    std::string Text(int id) const {
        char text[128] = {};
        GetDlgItemTextA(window_, id, text, sizeof text);
        return text;
    }
    void SetText(int id, const char* text) { SetDlgItemTextA(window_, id, text); }
    bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(window_, id)) != 0; }
    LRESULT Item(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendDlgItemMessageA(window_, id, message, wParam, lParam);
    }
    // A scroll message from control `id` as the custom controls send it to their parent.
    LRESULT Scroll(UINT message, int id, int code, int position = 0) {
        return SendMessageA(window_, message, MAKEWPARAM(code, position),
                            reinterpret_cast<LPARAM>(GetDlgItem(window_, id)));
    }
    LRESULT Command(int id) {
        return SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(window_, id)));
    }

    Block block_{};
    PresetDialogInfo info_{};
    HWND window_ = nullptr;

  private:
    static DLGPROC& Proc() {
        static DLGPROC proc = nullptr;
        return proc;
    }
    static INT_PTR CALLBACK HostSide(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) SetWindowLongA(window, DWL_USER, LONG(lParam));
        return Proc()(window, message, wParam, lParam);
    }
};
