// Progress calls of the interface library on a record of their own: the fields the plug-in
// reads, ProgressUpdate's two modes, cancelling (fault plan, Cancel, Ctrl+C) and the bar on
// standard error.
#include <windows.h>

#include <string>

#include "test_doc.h"
#include "undo_progress.h"
#include "zelusr32_ext.h"

namespace {

struct ProgressTest : ::testing::Test {
    ProgressRecord rec{};
    void TearDown() override { ProgressUnprepare(&rec); }
};

TEST_F(ProgressTest, PositionFollowsUpdatesAndFlagsAreLeftAlone) {
    rec.flags = kProgressInserting;
    ProgressPrepare(nullptr, &rec, 0, 0, 0);
    ProgressInitEx(nullptr, &rec, "Volume", 500);
    EXPECT_EQ(rec.total, 500);
    EXPECT_EQ(rec.position, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ProgressUpdateEx(&rec, 0, rec.position + 1, 1), 1);
    EXPECT_EQ(rec.position, 3);
    // A new total with a null title keeps counting from 0.
    ProgressInitEx(nullptr, &rec, nullptr, 40);
    EXPECT_EQ(rec.total, 40);
    EXPECT_EQ(rec.position, 0);
    EXPECT_EQ(ProgressEnd(&rec), 1);
    EXPECT_EQ(ProgressUnprepare(&rec), 1);
    EXPECT_EQ(rec.flags, kProgressInserting);
    EXPECT_EQ(rec.total, 40);
    EXPECT_EQ(rec.position, 0);
}

TEST_F(ProgressTest, UpdateModesUseTheFieldsTheCallerWrote) {
    ProgressPrepare(nullptr, &rec, 0, 0, 0);
    rec.total = 1000;
    rec.position = 0;
    EXPECT_EQ(ProgressUpdate(&rec, 1), 1);
    rec.position = 250;
    EXPECT_EQ(ProgressUpdate(&rec, 2), 1);
    EXPECT_EQ(rec.total, 1000);
    EXPECT_EQ(rec.position, 250);
}

// cancel-at=N: the Nth update call after ProgressPrepare answers 0, and so does every later one;
// a new ProgressPrepare starts counting again.
struct CancelAtCase {
    const char* plan;
    int cancelAt; // 0: never
};

class CancelAtTest : public ::testing::TestWithParam<CancelAtCase> {};

TEST_P(CancelAtTest, NthUpdateAnswersCancel) {
    const CancelAtCase& c = GetParam();
    ScopedFaults faults(c.plan);
    ProgressRecord rec{};
    for (int run = 0; run < 2; ++run) {
        ProgressPrepare(nullptr, &rec, 0, 0, 0);
        ProgressInitEx(nullptr, &rec, "Run", 10);
        for (int call = 1; call <= 6; ++call) {
            // Alternate both kinds of update call: both count.
            const int answer = call % 2 ? ProgressUpdateEx(&rec, 0, call, 1)
                                        : (rec.position = call, ProgressUpdate(&rec, 2));
            const bool cancelled = c.cancelAt > 0 && call >= c.cancelAt;
            EXPECT_EQ(answer, cancelled ? 0 : 1) << "run " << run << " call " << call;
            EXPECT_EQ(ZuProgressCancelled(&rec), cancelled ? 1 : 0);
        }
        ProgressEnd(&rec);
        ProgressUnprepare(&rec);
    }
}

INSTANTIATE_TEST_SUITE_P(Plans, CancelAtTest,
                         ::testing::Values(CancelAtCase{"", 0}, CancelAtCase{"cancel-at=1", 1},
                                           CancelAtCase{"cancel-at=4", 4},
                                           CancelAtCase{"undo-check=2,cancel-at=2", 2},
                                           CancelAtCase{"cancel-at=0", 0}));

TEST_F(ProgressTest, CancelHoldsUntilTheNextPrepare) {
    ProgressPrepare(nullptr, &rec, 0, 0, 0);
    ProgressInitEx(nullptr, &rec, "Echo", 10);
    EXPECT_EQ(ProgressUpdateEx(&rec, 0, 1, 1), 1);
    ZuCancelProgress();
    EXPECT_EQ(ProgressUpdateEx(&rec, 0, 2, 1), 0);
    // A second display within the same command stays cancelled.
    ProgressEnd(&rec);
    ProgressInitEx(nullptr, &rec, "Echo again", 10);
    EXPECT_EQ(ProgressUpdateEx(&rec, 0, 1, 1), 0);
    ProgressUnprepare(&rec);
    ProgressPrepare(nullptr, &rec, 0, 0, 0);
    ProgressInitEx(nullptr, &rec, "Next command", 10);
    EXPECT_EQ(ProgressUpdateEx(&rec, 0, 1, 1), 1);
}

TEST_F(ProgressTest, CancelWithoutPreparedRecordTouchesNothing) {
    ZuCancelProgress();
    ProgressPrepare(nullptr, &rec, 0, 0, 0);
    EXPECT_EQ(ProgressUpdateEx(&rec, 0, 1, 1), 1);
}

TEST_F(ProgressTest, CtrlCCancelsThePreparedRecord) {
    if (GetConsoleWindow() == nullptr && !AllocConsole()) GTEST_SKIP() << "no console";
    ProgressPrepare(nullptr, &rec, 0, 0, 0);
    ProgressInitEx(nullptr, &rec, "Ctrl+C", 10);
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) GTEST_SKIP() << "no console events";
    // The handler runs on a thread of its own; wait for its mark.
    for (int i = 0; i < 200 && !ZuProgressCancelled(&rec); ++i)
        Sleep(10);
    EXPECT_EQ(ProgressUpdateEx(&rec, 0, 1, 1), 0);
}

// The bar goes to standard error: forced on, it carries the title and ends at 100 % with a new
// line; off, nothing is written.
class ProgressDisplayTest : public ::testing::TestWithParam<int> {};

TEST_P(ProgressDisplayTest, BarOnStandardError) {
    const int mode = GetParam();
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "zpb", 0, path);
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, file);
    ZuSetProgressDisplay(mode);

    ProgressRecord rec{};
    ProgressPrepare(nullptr, &rec, 0, 0, 0);
    ProgressInitEx(nullptr, &rec, "Smooth/Enhance", 4);
    for (int i = 1; i <= 3; ++i)
        ProgressUpdateEx(&rec, 0, i, 1);
    ProgressEnd(&rec);
    // Drawn or not, the record's fields are the command's.
    EXPECT_EQ(rec.total, 4);
    EXPECT_EQ(rec.position, 3);
    ProgressUnprepare(&rec);

    ZuSetProgressDisplay(-1);
    SetStdHandle(STD_ERROR_HANDLE, saved);
    std::string text(GetFileSize(file, nullptr), '\0');
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    DWORD got = 0;
    ReadFile(file, text.data(), DWORD(text.size()), &got, nullptr);
    CloseHandle(file);
    DeleteFileA(path);

    if (mode == 0) {
        EXPECT_EQ(text, "");
    } else {
        EXPECT_NE(text.find("Smooth/Enhance"), std::string::npos) << text;
        EXPECT_NE(text.find("100 %"), std::string::npos) << text;
        EXPECT_EQ(text.back(), '\n');
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ProgressDisplayTest, ::testing::Values(0, 1));

} // namespace

namespace {

// A preview's progress shows in the status line of the frame around its dialog.
TEST(PreviewProgress, ShowsInTheFrameStatusLine) {
    HWND frame =
        CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND status = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 200, 20, frame,
                                reinterpret_cast<HMENU>(kFrameStatus), nullptr, nullptr);
    HWND dialog =
        CreateWindowA("STATIC", "", WS_CHILD, 0, 30, 200, 100, frame, nullptr, nullptr, nullptr);
    ProgressRecord rec{};
    ProgressPrepare(dialog, &rec, 0, 0, 0x12);
    ProgressInitEx(nullptr, &rec, "Volume", 4);
    EXPECT_EQ(ProgressUpdateEx(&rec, 0, 2, 1), 1);
    char text[64];
    GetWindowTextA(status, text, sizeof text);
    EXPECT_STREQ(text, "Volume: 50 % (Esc cancels)");
    ProgressEnd(&rec);
    ProgressUnprepare(&rec);
    GetWindowTextA(status, text, sizeof text);
    EXPECT_STREQ(text, "");
    DestroyWindow(frame);
}

} // namespace
