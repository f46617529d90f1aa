// Message boxes on the command line, and the small dialog helpers on real windows.
#include <windows.h>

#include <io.h>

#include <cstdio>
#include <string>

#include "test_doc.h"

namespace {

// Answers message boxes from options instead of a user, captures what they print, then drives two
// dialog helpers against real windows. The message box tests change state shared by the whole
// process (options and the stderr descriptor), so each override is scoped or put back before its
// test ends. The dialog tests get a fresh parent window each, with its controls found by id.
TEST(MsgBox, CommandLineAnswers) {
    ScopedOption quiet("quiet", 1);
    struct Case {
        UINT style;
        int32_t answer;
        int expected;
    };
    // Answer 0 takes the default button, so MB_DEFBUTTON2 turns MB_YESNO from IDYES into IDNO. An
    // answer without a button of its own maps to the nearest in meaning: IDNO on an OK/Cancel box
    // gives IDCANCEL, IDOK on a Yes/No box gives IDYES.
    const Case cases[] = {
        {MB_OK, 0, IDOK},
        {MB_OK | MB_ICONEXCLAMATION, IDNO, IDOK}, // the only button
        {MB_OKCANCEL, 0, IDOK},
        {MB_OKCANCEL, IDCANCEL, IDCANCEL},
        {MB_OKCANCEL, IDNO, IDCANCEL},
        {MB_OKCANCEL, IDYES, IDOK},
        {MB_YESNO, 0, IDYES},
        {MB_YESNO, IDNO, IDNO},
        {MB_YESNO, IDCANCEL, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, IDOK, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, 0, IDCANCEL},
        {MB_YESNOCANCEL, IDCANCEL, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON4, 0, IDYES}, // no fourth button: the first
        {MB_RETRYCANCEL, IDRETRY, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " answer " << c.answer);
        ScopedOption answer("answer", c.answer);
        EXPECT_EQ(ZmMsgBox(nullptr, c.style, "Question %d?", 1), c.expected);
    }
}

TEST(MsgBox, TextGoesToStandardErrorWithThePrefix) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string path = std::string(temp) + "zk_msgbox_stderr.txt";
    // Text still buffered must leave before the switch, or it would land in the file and spoil the
    // first line read back.
    fflush(stderr);
    // freopen closes the descriptor behind stderr; this duplicate is the only way back to the
    // original target.
    const int saved = _dup(_fileno(stderr));
    FILE* redirected = freopen(path.c_str(), "w", stderr);
    ASSERT_NE(redirected, nullptr);
    ZmMsgBox(nullptr, MB_OK, "Loop %s has %d frames", "one", 42);
    {
        // Nothing from this call may reach the file: the second line read below must already be
        // the long text.
        ScopedOption quiet("quiet", 1);
        ZmMsgBox(nullptr, MB_OK, "not printed");
    }
    const std::string longText(5000, 'z'); // bounded, not overrun
    ZmMsgBox(nullptr, MB_OK, "%s", longText.c_str());
    // Without this flush, pending text would go to the restored stderr and be missing from the
    // file.
    fflush(stderr);
    _dup2(saved, _fileno(stderr));
    _close(saved);
    FILE* in = fopen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    // Larger than the 5000 characters sent, so fgets cannot be what shortens the line; the cut
    // seen below is ZmMsgBox's own.
    char line[8192] = {};
    ASSERT_NE(fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, "zelmar: Loop one has 42 frames\n");
    ASSERT_NE(fgets(line, sizeof line, in), nullptr);
    EXPECT_EQ(std::string(line).rfind("zelmar: zzz", 0), 0u);
    EXPECT_LT(std::string(line).size(), 5000u);
    fclose(in);
    DeleteFileA(path.c_str());
}

// A plain parent window with radio buttons 201-204 and an edit 300.
class DialogWindow : public testing::Test {
  protected:
    void SetUp() override {
        parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr) << "CreateWindowExA failed, error " << GetLastError();
        // For a child window the menu argument carries the control id, which is how the helpers
        // find these buttons.
        for (int id = 201; id <= 204; ++id)
            CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_RADIOBUTTON, 0, 0, 10, 10, parent_,
                            reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
        CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, parent_,
                        reinterpret_cast<HMENU>(INT_PTR(300)), nullptr, nullptr);
    }
    // Destroying the parent destroys its child controls too, so they need no handles kept.
    void TearDown() override { DestroyWindow(parent_); }
    HWND parent_ = nullptr;
};

TEST_F(DialogWindow, WhichRadioButton) {
    // With no button checked, the last argument comes back as the answer.
    EXPECT_EQ(DlgWhichRadioButton(parent_, 201, 204, 7), 7);
    CheckDlgButton(parent_, 203, BST_CHECKED);
    EXPECT_EQ(DlgWhichRadioButton(parent_, 201, 204, 7), 203);
    EXPECT_EQ(DlgWhichRadioButton(parent_, 201, 202, 7), 7); // outside the range
    // The bounds may come in either order; 204 to 201 still finds 203.
    EXPECT_EQ(DlgWhichRadioButton(parent_, 204, 201, 7), 203);
}

TEST_F(DialogWindow, SetDlgItemTextFormats) {
    ZmSetDlgItemText(parent_, 300, "%ld", 44100L);
    char text[64];
    GetDlgItemTextA(parent_, 300, text, sizeof text);
    EXPECT_STREQ(text, "44100");
    const std::string longText(3000, 'q');
    ZmSetDlgItemText(parent_, 300, "%s", longText.c_str());
    // 3000 characters go in and 1023 arrive: the formatted text is cut, not refused.
    EXPECT_EQ(GetWindowTextLengthA(GetDlgItem(parent_, 300)), 1023);
}

} // namespace
