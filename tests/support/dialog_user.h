// The user of a command's preset dialog, played by a test: while a DialogUser lives, the plug-in's
// PresetDialogBox calls do not reach the host. `answer` sees the dialog record, may change the
// block at info->params and gives the dialog's result; without one the dialog answers 0 (OK)
// and changes nothing.
#pragma once

#include <windows.h>

#include <cstring>
#include <functional>

#include "import_slot.h"
#include "preset_dialog.h"

class DialogUser {
  public:
    DialogUser() { Current() = this; }
    ~DialogUser() {
        if (Current() == this) Current() = nullptr;
    }
    DialogUser(const DialogUser&) = delete;
    DialogUser& operator=(const DialogUser&) = delete;

    bool installed() const { return slot_.installed(); }

    // Confirms `block` as the dialog's live block, answering `result`.
    template <class Block> void Choose(const Block& block, int result = 0) {
        answer = [block, result](PresetDialogInfo* info) {
            std::memcpy(info->params, &block, sizeof block);
            return result;
        };
    }

    std::function<int(PresetDialogInfo*)> answer;

  private:
    static DialogUser*& Current() {
        static DialogUser* current = nullptr;
        return current;
    }
    static int WINAPI Box(HWND, PresetDialogInfo* info) {
        DialogUser* user = Current();
        return user && user->answer ? user->answer(info) : 0;
    }
    ImportSlot slot_{"ZELUSR32.dll", "PresetDialogBox", reinterpret_cast<void*>(&Box)};
};
