/*
 * Makes a DIB section and selects it into a memory context, then undoes those steps in reverse;
 * bits_ is set last, so ok() is false if any step failed.
 */
#include "window/memory_bitmap.h"

namespace zm {

MemoryBitmap::MemoryBitmap(int width, int height, HDC like) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down: row 0 first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(like);
    if (dc_ == nullptr || width <= 0 || height <= 0) return;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ == nullptr) return;
    old_ = SelectObject(dc_, bitmap_);
    bits_ = static_cast<uint32_t*>(bits);
}

MemoryBitmap::~MemoryBitmap() {
    // A bitmap cannot be deleted while a context holds it.
    if (old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
}

// Needs ok() and a point inside the picture. Pixel 0x00FF8000 gives RGB(255, 128, 0).
COLORREF MemoryBitmap::At(int x, int y) const {
    const uint32_t v = Pixels()[static_cast<size_t>(y) * width_ + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// GDI may batch drawing calls, so they are flushed before the memory is read.
const uint32_t* MemoryBitmap::Pixels() const {
    GdiFlush();
    return bits_;
}

} // namespace zm
