#include "graphics/drawing.h"

#include "graphics/screen_pages.h"
#include "platform/pc.h"

namespace {

constexpr int32_t kRowBytes = kScreenWidth;

}  // namespace

void ClampPoint(int16_t& x, int16_t& y) {
  if (x < 0)
    x = 0;
  else if (x > kScreenWidth - 1)
    x = kScreenWidth - 1;
  if (y < 0)
    y = 0;
  else if (y > kScreenHeight - 1)
    y = kScreenHeight - 1;
}

void Swap(int16_t& a, int16_t& b) {
  const int16_t t = a;
  a = b;
  b = t;
}

uint16_t PixelOffset(int16_t x, int16_t y) {
  ClampPoint(x, y);
  return static_cast<uint16_t>(RowOffsetTable[y] + x);
}

void LineCore(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  // Always drawn left to right, so a line and its reverse set the same pixels.
  if (x2 < x1) {
    Swap(x1, x2);
    Swap(y1, y2);
  }
  const int32_t dx = x2 - x1;
  uint8_t* const page = ActivePage.Address;

  if (dx == 0) {
    const int32_t top = y1 < y2 ? y1 : y2;
    const int32_t bottom = y1 < y2 ? y2 : y1;
    uint8_t* p = page + RowOffsetTable[top] + x1;
    *p = colour;
    for (int32_t rows = bottom - top; rows > 0; --rows) {
      p += kRowBytes;
      *p = colour;
    }
    return;
  }

  uint8_t* p = page + RowOffsetTable[y1] + x1;
  const int32_t dy = y2 - y1;
  if (dy == 0) {
    pc::FillChar(p, static_cast<size_t>(dx + 1), colour);
    return;
  }

  const int32_t rowStep = dy > 0 ? kRowBytes : -kRowBytes;
  const int32_t ady = dy > 0 ? dy : -dy;
  // The loop is chosen once per line; each pixel then costs one store and one sign test. The
  // step to the next pixel comes before its store, so the walk never leaves the line's own
  // pixels, not even one step past the last endpoint.
  if (ady > dx) {
    const int32_t major = ady;
    const int32_t minor = dx;
    int32_t e = 2 * minor - major;
    const int32_t straight = 2 * minor;
    const int32_t diagonal = 2 * minor - 2 * major;
    *p = colour;
    for (int32_t n = major; n > 0; --n) {
      if (e < 0) {
        e += straight;
        p += rowStep;
      } else {
        e += diagonal;
        p += rowStep + 1;
      }
      *p = colour;
    }
  } else {
    const int32_t major = dx;
    const int32_t minor = ady;
    int32_t e = 2 * minor - major;
    const int32_t straight = 2 * minor;
    const int32_t diagonal = 2 * minor - 2 * major;
    *p = colour;
    for (int32_t n = major; n > 0; --n) {
      if (e < 0) {
        e += straight;
        p += 1;
      } else {
        e += diagonal;
        p += 1 + rowStep;
      }
      *p = colour;
    }
  }
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  // Each endpoint is pulled onto the screen on its own: the slope may change, but nothing is
  // ever written off the page.
  ClampPoint(x1, y1);
  ClampPoint(x2, y2);
  LineCore(x1, y1, x2, y2, colour);
}

void DrawRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  LineCore(x1, y1, x2, y1, colour);
  LineCore(x2, y1, x2, y2, colour);
  LineCore(x2, y2, x1, y2, colour);
  LineCore(x1, y1, x1, y2, colour);
}

void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (x1 > x2) Swap(x1, x2);
  if (y1 > y2) Swap(y1, y2);
  ClampPoint(x1, y1);
  ClampPoint(x2, y2);
  const size_t width = static_cast<size_t>(x2 - x1 + 1);
  // Full-width rows lie back to back in the page, so one block fill covers them all: a fill per
  // row would cost twice the fill of the same bytes at once.
  if (width == kScreenWidth) {
    pc::FillChar(ActivePage.Address + PixelOffset(0, y1), width * static_cast<size_t>(y2 - y1 + 1), colour);
    return;
  }
  for (int16_t y = y1; y <= y2; ++y) pc::FillChar(ActivePage.Address + PixelOffset(x1, y), width, colour);
}

uint16_t BlockSize(uint16_t w, uint16_t h) { return static_cast<uint16_t>(w * h + 4); }

void SaveBlock(int16_t x1, int16_t y1, int16_t x2, int16_t y2, PixelBlock* block) {
  const uint16_t w = static_cast<uint16_t>(x2 - x1 + 1);
  const uint16_t h = static_cast<uint16_t>(y2 - y1 + 1);
  block->Width = w;
  block->Height = h;
  const uint8_t* from = ActivePage.Address + RowOffsetTable[y1] + x1;
  uint8_t* to = block->Pixels();
  for (uint16_t r = 0; r < h; ++r) {
    pc::Move(from, to, w);
    to += w;
    if (r + 1 < h) from += kRowBytes;
  }
}

void RestoreBlock(int16_t x, int16_t y, const PixelBlock* block, bool centred) {
  const uint16_t w = block->Width;
  const uint16_t h = block->Height;
  int32_t left = x;
  int32_t top = y;
  if (centred) {
    left -= w / 2;
    top -= h / 2;
  }
  // Only a block that lies wholly on the screen is put back. One wider or taller than the
  // screen never fits, and once that is ruled out every value below is a 16-bit coordinate.
  const int32_t right = kScreenWidth - w;
  const int32_t bottom = kScreenHeight - h;
  if (right < 0 || bottom < 0 || left < -kScreenWidth || top < -kScreenHeight) return;
  if (!PointInRect(static_cast<int16_t>(left), static_cast<int16_t>(top), 0, 0, static_cast<int16_t>(right),
                   static_cast<int16_t>(bottom)))
    return;

  const uint8_t* from = block->Pixels();
  uint8_t* const page = ActivePage.Address;
  if (WideMoves() && w % 4 == 0) {
    for (uint16_t r = 0; r < h; ++r) {
      MoveUnits<uint32_t>(from, page + PixelOffset(static_cast<int16_t>(left), static_cast<int16_t>(top + r)),
                          w);
      from += w;
    }
  } else {
    for (uint16_t r = 0; r < h; ++r) {
      pc::Move(from, page + RowOffsetTable[top + r] + left, w);
      from += w;
    }
  }
}

bool PointInRect(int16_t x, int16_t y, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  return left <= x && x <= right && top <= y && y <= bottom;
}
