#pragma once
// Elementary drawing on the ActivePage: clamping, pixel offsets, lines, rectangles, and saving
// a screen rectangle into a PixelBlock and putting it back.
#include <cstdint>

// A saved rectangle: width and height (16-bit, low byte first), then the pixels row by row.
struct PixelBlock {
  uint16_t Width;
  uint16_t Height;
  uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(this) + 4; }
  const uint8_t* Pixels() const { return reinterpret_cast<const uint8_t*>(this) + 4; }
};
static_assert(sizeof(PixelBlock) == 4);

void ClampPoint(int16_t& x, int16_t& y);
void Swap(int16_t& a, int16_t& b);
uint16_t PixelOffset(int16_t x, int16_t y);
void LineCore(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void DrawRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
uint16_t BlockSize(uint16_t w, uint16_t h);
void SaveBlock(int16_t x1, int16_t y1, int16_t x2, int16_t y2, PixelBlock* block);
void RestoreBlock(int16_t x, int16_t y, const PixelBlock* block, bool centred);
bool PointInRect(int16_t x, int16_t y, int16_t left, int16_t top, int16_t right, int16_t bottom);
