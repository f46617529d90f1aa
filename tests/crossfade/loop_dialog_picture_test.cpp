// Not a check: scripts/render_loop_dialog.sh runs this (disabled) test under a real display to
// take a picture of dialog 106 with its loop graphic. It shows the dialog, lets it paint, copies
// its client area from the screen and writes it as a 24-bit BMP to the path in ZFX_PICTURE.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crossfade/crossfade.h"
#include "loop_fixture.h"
#include "preset_dialog.h"
#include "test_doc.h"

namespace {

INT_PTR CALLBACK HostSide(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongA(window, DWL_USER, LONG(lParam));
    return CrossfadeLoopDlgProc(window, message, wParam, lParam);
}

void Pump(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(20);
    }
}

bool WriteBmp(const char* path, HDC dc, HBITMAP bitmap, int w, int h) {
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(bih);
    bih.biWidth = w;
    bih.biHeight = h; // bottom-up, as BMP files are
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    const int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> bits(size_t(stride) * h);
    if (!GetDIBits(dc, bitmap, 0, h, bits.data(), reinterpret_cast<BITMAPINFO*>(&bih),
                   DIB_RGB_COLORS))
        return false;
    BITMAPFILEHEADER bfh{};
    bfh.bfType = 0x4D42;
    bfh.bfOffBits = sizeof(bfh) + sizeof(bih);
    bfh.bfSize = bfh.bfOffBits + DWORD(bits.size());
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fwrite(&bfh, sizeof(bfh), 1, f);
    std::fwrite(&bih, sizeof(bih), 1, f);
    std::fwrite(bits.data(), 1, bits.size(), f);
    return std::fclose(f) == 0;
}

TEST(LoopDialogPicture, DISABLED_WritesTheDialogAsBmp) {
    const char* path = std::getenv("ZFX_PICTURE");
    ASSERT_NE(path, nullptr) << "set ZFX_PICTURE to the BMP to write";

    TestDoc doc(2, 5000, [](int32_t f, int) { return int16_t(f % 2000); });
    SetLoops(doc, {{1000, 1999}, {3000, 3999}});
    g_releaseLoopAvailable = 1;
    g_previewMode = 0;
    CrossfadeParams block{100, 1, 25, 1, 50};
    PresetDialogInfo info{};
    info.cbSize = sizeof(info);
    info.soundFile = doc;
    info.params = &block;
    info.paramsSize = sizeof(block);
    HWND window = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(106), nullptr,
                                     HostSide, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(window, nullptr);
    SendMessageA(window, PDM_SETPARAMS, 0, reinterpret_cast<LPARAM>(&block));
    SetWindowPos(window, HWND_TOP, 16, 16, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    UpdateWindow(window);
    Pump(40);

    // The client area: without a window manager the caption is not drawn.
    RECT r;
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    EXPECT_TRUE(WriteBmp(path, memory, bitmap, w, h));
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DestroyWindow(window);
}

} // namespace
