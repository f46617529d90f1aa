// An off-screen picture: a 32-bit top-down DIB section selected into a memory device context,
// so the waveform can be painted once and copied to the window with one BitBlt, and tests and
// the benchmark can read the pixels that were drawn.
#pragma once

#include <windows.h>

#include <cstdint>

namespace zm {

class MemoryBitmap {
  public:
    // A picture of `width` x `height` compatible with `like` (null: the screen). ok() says
    // whether it could be made.
    MemoryBitmap(int width, int height, HDC like = nullptr);
    ~MemoryBitmap();
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;

    bool ok() const { return bits_ != nullptr; }
    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The colour at (x, y), after the drawing so far has reached the pixels.
    COLORREF At(int x, int y) const;
    // The pixels row by row, 0x00RRGGBB each, after GdiFlush.
    const uint32_t* Pixels() const;

  private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

} // namespace zm
