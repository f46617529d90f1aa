// Message boxes and small dialog helpers of the kernel.
//
// ZmMsgBox shows a real MessageBoxA when the option "interactive" is 1. Otherwise (the command
// line and the tests) the text goes to standard error as "zelmar: <text>", or with the last part
// of the name a launcher gave the program in ZELMAR_PROGRAM ("zfx: <text>") (unless the option
// "quiet" is 1) and the answer comes from the option "answer": an answer the box offers is
// returned as it is; IDOK or IDYES stands for the box's OK/Yes button and IDNO or IDCANCEL for
// its No/Cancel button; with no answer set (0) or none that fits, the box's default button
// answers (MB_DEFBUTTONn, the first button unless the style says otherwise).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document.h"

namespace {

struct Buttons {
    int ids[3];
    int count;
};

Buttons ButtonsOf(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, IDCANCEL, 0}, 2};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL:
        return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO:
        return {{IDYES, IDNO, 0}, 2};
    case MB_RETRYCANCEL:
        return {{IDRETRY, IDCANCEL, 0}, 2};
    case MB_CANCELTRYCONTINUE:
        return {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 3};
    default:
        return {{IDOK, 0, 0}, 1};
    }
}

bool Offers(const Buttons& b, int id) {
    for (int i = 0; i < b.count; ++i)
        if (b.ids[i] == id) return true;
    return false;
}

int CommandLineAnswer(UINT style) {
    const Buttons buttons = ButtonsOf(style);
    int defaultIndex = int((style & MB_DEFMASK) / MB_DEFBUTTON2);
    if (defaultIndex >= buttons.count) defaultIndex = 0;
    const int fallback = buttons.ids[defaultIndex];
    const int answer = ZkGetOption("answer");
    if (answer == 0) return fallback;
    if (Offers(buttons, answer)) return answer;
    static const int kYes[2] = {IDYES, IDOK};
    static const int kNo[2] = {IDNO, IDCANCEL};
    const int* same = answer == IDOK || answer == IDYES      ? kYes
                      : answer == IDNO || answer == IDCANCEL ? kNo
                                                             : nullptr;
    for (int i = 0; same != nullptr && i < 2; ++i)
        if (Offers(buttons, same[i])) return same[i];
    return fallback;
}

// "zelmar", or the last part of the launcher's name for the program, as the editor's own
// messages begin.
std::string ProgramWord() {
    const char* given = std::getenv("ZELMAR_PROGRAM");
    std::string name = given && *given ? given : "zelmar";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    return name.empty() ? "zelmar" : name;
}

} // namespace

ZK_API int __cdecl ZmMsgBox(HWND owner, UINT style, const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    if (ZkGetOption("interactive") == 1) return MessageBoxA(owner, text, "Zelmar", style);
    if (ZkGetOption("quiet") != 1) {
        std::fprintf(stderr, "%s: %s\n", ProgramWord().c_str(), text);
        std::fflush(stderr);
    }
    return CommandLineAnswer(style);
}

ZK_API void __cdecl ZmSetDlgItemText(HWND window, int id, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    SetDlgItemTextA(window, id, text);
}

// The id of the checked radio button from `first` to `last`, or `fallback` when none is.
ZK_API int WINAPI DlgWhichRadioButton(HWND window, int first, int last, int fallback) {
    const int low = std::min(first, last), high = std::max(first, last);
    for (int id = low; id <= high; ++id)
        if (IsDlgButtonChecked(window, id) == BST_CHECKED) return id;
    return fallback;
}

ZK_API void WINAPI ShowLowMemory(int reserved1, int reserved2) {
    (void)reserved1;
    (void)reserved2;
    ZmMsgBox(nullptr, MB_OK | MB_ICONSTOP, "There is not enough memory to complete the operation.");
}
