// A small command dialog of the tests' own, for driving the preset dialog frame: its template
// is built in memory and put into a resource-only copy of a module, as the frame finds command
// templates by module and id; its procedure answers the PDM messages like a command's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "preset_dialog.h"

// Block of the test dialog, format "%d%ld%u%d".
struct TestBlock {
    int32_t level;    // fader 202, -800..0, shown in static 200
    int32_t amount;   // edit 100 with spinner 110, 1..100; 77 is refused by the validation
    uint32_t enabled; // check box 120: enables edit 100 and spinner 110
    int32_t choice;   // radio buttons 300, 301
    bool operator==(const TestBlock& o) const {
        return level == o.level && amount == o.amount && enabled == o.enabled && choice == o.choice;
    }
};

constexpr uint32_t kTestDialogId = 900;
constexpr const char* kTestFormat = "%d%ld%u%d";
extern const TestBlock kTestPresets[3]; // row 0 defaults, "Quiet", "Loud"

// What the test dialog saw.
struct TestDialogLog {
    HWND window = nullptr;               // the dialog the log is about
    bool infoBeforeFirstMessage = false; // DWL_USER held the record at its first message
    std::vector<UINT> pdm;               // PDM messages in order
    int previews = 0;
    int comboChoice = -1;             // item data of combo 250 at the last GETPARAMS -1
    bool answerPreviewSource = false; // answer PDM_GETPREVIEWSOURCE (whole file)
    bool answerPlayRange = false;     // answer PDM_GETPLAYRANGE (frames 10..29, looped)
};
extern TestDialogLog g_testLog;

INT_PTR CALLBACK TestDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The module that holds template 900 (made once per test program).
HINSTANCE TestDialogModule();

// A record as a command's wrapper builds it.
PresetDialogInfo MakeTestInfo(TestBlock* block, uint32_t flags, SoundFile* sf = nullptr);

// Builds DLGTEMPLATE data in memory.
class DialogTemplate {
  public:
    DialogTemplate(const char* caption, DWORD style, short cx, short cy);
    // cls: a class name or one of the predefined atoms 0x80 button, 0x81 edit, 0x82 static,
    // 0x85 combo box (given as a string "#128" etc.).
    void Add(const char* cls, const char* text, int id, DWORD style, short x, short y, short cx,
             short cy);
    const std::vector<WORD>& data() const { return data_; }

  private:
    void Align();
    void String(const char* s);
    std::vector<WORD> data_;
};
