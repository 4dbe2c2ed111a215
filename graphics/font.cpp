#include "graphics/font.h"

#include "graphics/screen_pages.h"

const uint8_t BuiltinFont[kBuiltinFontBytes] = {
#include "builtin_font.inc"
};

uint8_t GlyphMap[256];
uint16_t GlyphRows[256][16];
uint8_t CharWidth[256];
uint8_t LeftTrim;
uint8_t TopTrim;
uint8_t LineHeight;
uint8_t MaxCharWidth;
int16_t PenX;

namespace {

constexpr int kCellRows = 16;
// The last cell row that is ever drawn; row 15 is not.
constexpr int kLastDrawnRow = 14;

bool HasGlyph(uint8_t c) { return GlyphMap[c] != 0; }

// The highest set bit of a row, searching down from bit 15 and stopping at 0.
int HighestBit(uint16_t row) {
  int d = 15;
  while (d > 0 && (row & (1u << d)) == 0) --d;
  return d;
}

// The lowest set bit of a row, searching up from bit 0 and stopping at 15.
int LowestBit(uint16_t row) {
  int l = 0;
  while (l < 15 && (row & (1u << l)) == 0) ++l;
  return l;
}

void MeasureFont() {
  int top = 15, bottom = 0, highBit = 0, lowBit = 15;
  uint8_t low[256];
  for (int c = 1; c <= 255; ++c) {
    low[c] = 15;
    if (!HasGlyph(static_cast<uint8_t>(c))) continue;
    const uint16_t* rows = GlyphRows[c];
    int j = 0;
    while (j < 15 && rows[j] == 0) ++j;
    int b = 15;
    while (b > 0 && rows[b] == 0) --b;
    bool blank = true;
    for (int r = 0; r < kCellRows; ++r) blank = blank && rows[r] == 0;
    if (!blank) {
      if (j < top) top = j;
      if (b > bottom) bottom = b;
    }
    for (int r = 0; r < kCellRows; ++r) {
      const int d = HighestBit(rows[r]);
      const int l = LowestBit(rows[r]);
      if (d != 0 && d > highBit) highBit = d;
      if (l != 15 && l < lowBit) lowBit = l;
      if (l < low[c]) low[c] = static_cast<uint8_t>(l);
    }
  }
  // Byte arithmetic throughout: a font without ink measures to wrapped values rather than to
  // anything the plotter could not take.
  TopTrim = static_cast<uint8_t>(top + 1);
  LeftTrim = static_cast<uint8_t>(15 - highBit);
  LineHeight = static_cast<uint8_t>(bottom - top);
  MaxCharWidth = static_cast<uint8_t>(16 - LeftTrim - lowBit);
  // Code 0 is no text's character; it advances like any code without a glyph.
  CharWidth[0] = static_cast<uint8_t>(MaxCharWidth >> 1);
  for (int c = 1; c <= 255; ++c)
    CharWidth[c] = HasGlyph(static_cast<uint8_t>(c)) ? static_cast<uint8_t>(16 - LeftTrim - low[c])
                                                     : static_cast<uint8_t>(MaxCharWidth >> 1);
}

// Cell row r lands on line y + max(0, r - TopTrim), so row 14 is the lowest line a glyph reaches.
int LastLineOffset() { return kLastDrawnRow > TopTrim ? kLastDrawnRow - TopTrim : 0; }

// Straight into the page: the caller has made sure the whole cell lies on it.
void PlotGlyphOnPage(uint8_t* page, const uint16_t* rows, int left, int y, uint8_t colour) {
  int dest = RowOffsetTable[y] + left;
  uint8_t countdown = TopTrim;
  for (int r = 0; r <= kLastDrawnRow; ++r) {
    uint16_t bits = rows[r];
    if (bits != 0) {
      uint8_t* p = page + dest;
      for (int k = 0; k < 16; ++k, bits = static_cast<uint16_t>(bits << 1))
        if (bits & 0x8000u) p[k] = colour;
    }
    if (countdown == 0)
      dest += kScreenWidth;
    else
      --countdown;
  }
}

// The same walk pixel by pixel, keeping only what falls on the page: text at the edges is cut
// off there instead of running into the next line or outside the page's memory.
void PlotGlyphClipped(uint8_t* page, const uint16_t* rows, int left, int y, uint8_t colour) {
  int line = y;
  uint8_t countdown = TopTrim;
  for (int r = 0; r <= kLastDrawnRow; ++r) {
    const uint16_t bits = rows[r];
    if (bits != 0 && line >= 0 && line < kScreenHeight) {
      for (int k = 0; k < 16; ++k) {
        const int x = left + k;
        if ((bits & (0x8000u >> k)) != 0 && x >= 0 && x < kScreenWidth)
          page[RowOffsetTable[line] + x] = colour;
      }
    }
    if (countdown == 0)
      ++line;
    else
      --countdown;
  }
}

void PlotGlyph(uint8_t c, int x, int y, uint8_t colour) {
  uint8_t* page = ActivePage.Address;
  if (page == nullptr) return;
  const int left = x - LeftTrim;
  const bool onPage = left >= 0 && left + 15 < kScreenWidth && y >= 0 && y + LastLineOffset() < kScreenHeight;
  if (onPage)
    PlotGlyphOnPage(page, GlyphRows[c], left, y, colour);
  else
    PlotGlyphClipped(page, GlyphRows[c], left, y, colour);
}

}  // namespace

void ResetFontState() {
  for (auto& g : GlyphMap) g = 0;
  for (auto& rows : GlyphRows)
    for (auto& row : rows) row = 0;
  for (auto& w : CharWidth) w = 0;
  LeftTrim = 0;
  TopTrim = 0;
  LineHeight = 0;
  MaxCharWidth = 0;
  PenX = 0;
}

void InitFont() { LoadFont(BuiltinFont); }

void LoadFont(const uint8_t* block) {
  GlyphMap[0] = 0;
  for (int c = 1; c <= 255; ++c) GlyphMap[c] = block[c - 1];
  for (auto& row : GlyphRows[0]) row = 0;
  for (int c = 1; c <= 255; ++c) {
    if (GlyphMap[c] != 0) {
      // The block keeps each row most significant byte first; plotting wants the word itself.
      const uint8_t* glyph = block + kFontMapBytes + (GlyphMap[c] - 1) * kGlyphBytes;
      for (int r = 0; r < kCellRows; ++r)
        GlyphRows[c][r] = static_cast<uint16_t>((glyph[2 * r] << 8) | glyph[2 * r + 1]);
    } else {
      for (auto& row : GlyphRows[c]) row = 0;
    }
  }
  MeasureFont();
}

int16_t TextWidth(const CountedString& s) {
  int16_t width = 0;
  for (int i = 0; i < s.Length; ++i) width = static_cast<int16_t>(width + CharWidth[s.Code(i)] + 1);
  return width;
}

void DrawText(int16_t x, int16_t y, uint8_t colour, const CountedString& s) {
  if (s.Empty()) return;
  if (x < 0) x = static_cast<int16_t>(kScreenWidth / 2 - (TextWidth(s) >> 1));
  for (int i = 0; i < s.Length; ++i) {
    const uint8_t c = s.Code(i);
    if (HasGlyph(c)) PlotGlyph(c, x, y, colour);
    x = static_cast<int16_t>(x + CharWidth[c] + 1);
  }
  PenX = x;
}
