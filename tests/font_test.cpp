// The bitmap font: loading and measuring a block, the built-in font's metrics and bitmaps, and
// text drawn on the ActivePage, clipped at its edges.
#include "graphics/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/screen_pages.h"
#include "support/graphics_fixture.h"

namespace {

constexpr uint8_t kInk = 15;

// The widths the layout of every caption and dialog is built on, as listed rather than as the
// glyphs give them. Codes without a glyph are 3 as well.
std::array<int, 256> ListedWidths() {
  std::array<int, 256> width;
  width.fill(3);
  auto set = [&](int w, std::string_view chars) {
    for (char c : chars) width[static_cast<uint8_t>(c)] = w;
  };
  set(1, "!.1:Ii");
  set(2, "'(),;[]`z");
  width[221] = 2;
  width[16] = width[17] = 3;
  set(3, "\"$%+/023456789<=>?\\^");
  for (char c = 'A'; c <= 'Z'; ++c)
    if (std::string_view("IMNQW").find(c) == std::string_view::npos) width[static_cast<uint8_t>(c)] = 3;
  for (char c = 'a'; c <= 'z'; ++c)
    if (std::string_view("imnwz").find(c) == std::string_view::npos) width[static_cast<uint8_t>(c)] = 3;
  set(4, "*-@NQ_n");
  for (int code : {219, 220, 222, 223}) width[code] = 4;
  for (int code : {1, 2, 3, 4, 5, 6, 24, 25, 26, 27, 28, 30, 31}) width[code] = 5;
  set(5, "#MWmw");
  width[9] = 6;
  return width;
}

bool ListedWithGlyph(int code) {
  if (code >= 1 && code <= 6) return true;
  if (code == 9 || code == 16 || code == 17 || code == 30 || code == 31) return true;
  if (code >= 24 && code <= 28) return true;
  if (code >= 33 && code <= 37) return true;
  if (code >= 39 && code <= 122) return true;
  return code >= 219 && code <= 223;
}

CountedString Text(std::string_view s) { return CountedString(s); }

class FontTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    ResetFontState();
    InitFont();
    Clear(ActivePage.Address);
  }

  // The pixels of one character drawn alone, well inside the page, relative to where it was drawn.
  PixelSet Alone(uint8_t code) {
    std::vector<uint8_t> scratch(kPageBytes, 0);
    uint8_t* saved = ActivePage.Address;
    const int16_t savedPen = PenX;
    ActivePage.Address = scratch.data();
    DrawText(100, 100, kInk, CountedString(std::string(1, static_cast<char>(code))));
    ActivePage.Address = saved;
    PenX = savedPen;
    PixelSet shape;
    for (const Pixel& p : Drawn(scratch.data())) shape.insert({p.first - 100, p.second - 100});
    return shape;
  }

  // What text starting at (x, y) should leave on the page: each character's own shape moved to
  // its pen position, with whatever falls off the page dropped.
  PixelSet Expected(std::string_view text, int16_t x, int16_t y) {
    PixelSet expected;
    for (char ch : text) {
      const uint8_t code = static_cast<uint8_t>(ch);
      for (const Pixel& p : Alone(code)) {
        const int px = x + p.first, py = y + p.second;
        if (px >= 0 && px < kScreenWidth && py >= 0 && py < kScreenHeight) expected.insert({px, py});
      }
      x = static_cast<int16_t>(x + CharWidth[code] + 1);
    }
    return expected;
  }
};

TEST_F(FontTest, BuiltinFontMetrics) {
  EXPECT_EQ(LeftTrim, 0);
  EXPECT_EQ(TopTrim, 9);
  EXPECT_EQ(LineHeight, 6);
  EXPECT_EQ(MaxCharWidth, 6);
}

TEST_F(FontTest, EveryCodeMeasuresToItsListedWidth) {
  const std::array<int, 256> listed = ListedWidths();
  for (int code = 0; code <= 255; ++code) {
    EXPECT_EQ(CharWidth[code], listed[code]) << "code " << code;
    EXPECT_EQ(GlyphMap[code] != 0, ListedWithGlyph(code)) << "code " << code;
  }
}

TEST_F(FontTest, GlyphNumbersRiseWithTheCode) {
  int next = 1;
  for (int code = 1; code <= 255; ++code) {
    if (BuiltinFont[code - 1] != 0) {
      EXPECT_EQ(BuiltinFont[code - 1], next++) << "code " << code;
    }
  }
  EXPECT_EQ(next - 1, kBuiltinGlyphs);
}

TEST_F(FontTest, LetterAAndCommaBitmapsAreExact) {
  struct Case {
    uint8_t code;
    std::array<uint16_t, 7> rows8to14;
  };
  const Case cases[] = {
      {'A', {0x0000, 0x4000, 0xA000, 0xE000, 0xA000, 0xA000, 0x0000}},
      {',', {0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x4000, 0x8000}},
  };
  for (const Case& c : cases) {
    const uint8_t* block = BuiltinFont + kFontMapBytes + (BuiltinFont[c.code - 1] - 1) * kGlyphBytes;
    for (int r = 0; r < 16; ++r) {
      const uint16_t want = (r >= 8 && r <= 14) ? c.rows8to14[r - 8] : 0;
      EXPECT_EQ(GlyphRows[c.code][r], want) << "code " << int(c.code) << " row " << r;
      // The block keeps the high byte first.
      EXPECT_EQ(block[2 * r], want >> 8) << "code " << int(c.code) << " row " << r;
      EXPECT_EQ(block[2 * r + 1], want & 0xFF) << "code " << int(c.code) << " row " << r;
    }
  }
}

TEST_F(FontTest, OnlyTheCircleHasInkInRowEightAndNoGlyphAboveIt) {
  for (int code = 1; code <= 255; ++code) {
    for (int r = 0; r < 8; ++r) EXPECT_EQ(GlyphRows[code][r], 0) << "code " << code << " row " << r;
    EXPECT_EQ(GlyphRows[code][8] != 0, code == 9) << "code " << code;
    EXPECT_EQ(GlyphRows[code][15], 0) << "code " << code;
  }
}

TEST_F(FontTest, DrawnLetterAFillsItsRowsFromLineY) {
  DrawText(10, 20, kInk, Text("A"));
  PixelSet expected = {{11, 20}, {10, 21}, {12, 21}, {10, 22}, {11, 22},
                       {12, 22}, {10, 23}, {12, 23}, {10, 24}, {12, 24}};
  EXPECT_EQ(Drawn(ActivePage.Address), expected);
  EXPECT_EQ(PenX, 14);
}

TEST_F(FontTest, CommaReachesTheLastLineAndCircleRowEightSharesTheTopLine) {
  DrawText(10, 20, kInk, Text(","));
  EXPECT_EQ(Drawn(ActivePage.Address), (PixelSet{{11, 24}, {10, 25}}));
  Clear(ActivePage.Address);
  DrawText(10, 20, kInk, Text("\x09"));
  PixelSet top;
  for (const Pixel& p : Drawn(ActivePage.Address))
    if (p.second == 20) top.insert(p);
  PixelSet want;
  for (int k = 0; k < 16; ++k)
    if (((GlyphRows[9][8] | GlyphRows[9][9]) & (0x8000 >> k)) != 0) want.insert({10 + k, 20});
  EXPECT_EQ(top, want);
  EXPECT_NE(GlyphRows[9][8], 0);
}

TEST_F(FontTest, TextStaysWithinItsLines) {
  // Every glyph, a row of text at a time, against a page that shows any stray byte.
  std::string all;
  for (int code = 1; code <= 255; ++code) all += static_cast<char>(code);
  int y = 10;
  for (size_t at = 0; at < all.size(); at += 40, y += 10) {
    Clear(ActivePage.Address);
    DrawText(0, static_cast<int16_t>(y), kInk, Text(std::string_view(all).substr(at, 40)));
    int top = kScreenHeight, bottom = -1;
    for (const Pixel& p : Drawn(ActivePage.Address)) {
      top = std::min(top, p.second);
      bottom = std::max(bottom, p.second);
    }
    EXPECT_GE(top, y) << "from code " << at + 1;
    EXPECT_LE(bottom, y + LineHeight - 1) << "from code " << at + 1;
  }
}

TEST_F(FontTest, InkIsTheOnlyChange) {
  Pattern(ActivePage.Address);
  std::vector<uint8_t> before(ActivePage.Address, ActivePage.Address + kPageBytes);
  DrawText(40, 60, 200, Text("W@"));
  const PixelSet ink = Expected("W@", 40, 60);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint8_t want = ink.count({x, y}) ? 200 : before[kScreenWidth * y + x];
      ASSERT_EQ(At(x, y), want) << x << "," << y;
    }
}

TEST_F(FontTest, PenAndWidths) {
  EXPECT_EQ(TextWidth(Text("AB")), 8);
  EXPECT_EQ(TextWidth(Text("")), 0);
  EXPECT_EQ(TextWidth(Text("Exit VORTELLAN?")), 59);
  DrawText(10, 20, kInk, Text("A"));
  EXPECT_EQ(PenX, 14);
  DrawText(PenX, 20, kInk, Text("B"));
  EXPECT_EQ(PenX, 18);
}

TEST_F(FontTest, NegativeXCentresOnTheScreen) {
  struct Case {
    const char* text;
    int16_t x;
    int firstInk;
    int16_t pen;
  };
  const Case cases[] = {
      {"AB", -1, 156, 164},
      {"AB", -32768, 156, 164},
      {"M", -7, 157, 163},  // 5 and its gap halve to 3
      {"I", -1, 159, 161},  // 1 and its gap halve to 1
  };
  for (const Case& c : cases) {
    Clear(ActivePage.Address);
    DrawText(c.x, 50, kInk, Text(c.text));
    int first = kScreenWidth;
    for (const Pixel& p : Drawn(ActivePage.Address)) first = std::min(first, p.first);
    EXPECT_EQ(first, c.firstInk) << c.text << " at " << c.x;
    EXPECT_EQ(PenX, c.pen) << c.text << " at " << c.x;
  }
}

TEST_F(FontTest, CharactersWithoutGlyphAdvanceLikeASpaceAndDrawNothing) {
  const std::string cases[] = {"   ", "&", "{", "|", "~", "\x7f", "\xb0", "\xff", std::string(1, '\0'),
                               " &{"};
  for (const std::string& s : cases) {
    PenX = -5;
    DrawText(100, 50, kInk, Text(s));
    EXPECT_EQ(PenX, 100 + 4 * static_cast<int>(s.size())) << "'" << s << "'";
    EXPECT_EQ(TextWidth(Text(s)), 4 * static_cast<int>(s.size())) << "'" << s << "'";
    EXPECT_TRUE(Drawn(ActivePage.Address).empty()) << "'" << s << "'";
  }
}

TEST_F(FontTest, EmptyStringDrawsNothingAndKeepsThePen) {
  for (int16_t x : {int16_t{10}, int16_t{-1}}) {
    PenX = 77;
    DrawText(x, 50, kInk, Text(""));
    EXPECT_EQ(PenX, 77);
    EXPECT_TRUE(Drawn(ActivePage.Address).empty());
  }
}

TEST_F(FontTest, NoPageDrawsNothingButStillMovesThePen) {
  ActivePage.Address = nullptr;
  DrawText(10, 20, kInk, Text("AB"));
  EXPECT_EQ(PenX, 18);
}

// Text at and past every edge, on a page with guard bytes around it: what shows is exactly the
// part of the text that lies on the page, and nothing outside the page is written.
TEST_F(FontTest, TextIsClippedAtThePageEdges) {
  constexpr int kGuard = 4096;
  constexpr uint8_t kCanary = 0xA5;
  std::vector<uint8_t> memory(kPageBytes + 2 * kGuard, kCanary);
  uint8_t* page = memory.data() + kGuard;
  struct Case {
    std::string text;
    int16_t x, y;
  };
  const std::string wide(54, 'M');    // 324 pixels: centred, it starts at -2
  const std::string wider(255, 'W');  // far past both sides
  const Case cases[] = {
      {"MMMM", 310, 50},      // right edge, through a glyph
      {"ABC", 318, 10},       // right edge, first glyph already cut
      {"MW", 305, 100},       // on the page but past the whole-cell test
      {"A,;Q", 100, 195},     // bottom: the comma's tail is cut
      {"A,;Q", 100, 194},     // bottom: exactly fits
      {"HELLO,", 100, -3},    // top
      {"HELLO", 100, -10},    // wholly above
      {"HELLO", 100, 200},    // wholly below
      {"HELLO", 100, 32767},  // far below
      {"HELLO", 100, -32768},
      {"Q\x09", 314, 196},  // bottom right corner
      {wide, -1, 80},       // both sides
      {wider, -1, 120},
      {"ABCDEFGH", 32760, 60},  // the pen runs past the largest x and round to the far left
  };
  for (const Case& c : cases) {
    std::fill(memory.begin(), memory.end(), kCanary);
    std::fill(page, page + kPageBytes, 0);
    ActivePage.Address = page;
    DrawText(c.x, c.y, kInk, Text(c.text));
    const int16_t x = c.x < 0 ? static_cast<int16_t>(160 - (TextWidth(Text(c.text)) >> 1)) : c.x;
    EXPECT_EQ(Drawn(page), Expected(c.text, x, c.y)) << c.text << " at " << c.x << "," << c.y;
    for (int i = 0; i < kGuard; ++i) {
      ASSERT_EQ(memory[i], kCanary) << c.text << ": before the page, byte " << i;
      ASSERT_EQ(memory[kGuard + kPageBytes + i], kCanary) << c.text << ": after the page, byte " << i;
    }
  }
}

// A small font of our own: glyph 1 for 'X' and glyph 2 for code 200, set in from the cell's
// left edge, so every measure differs from the built-in font's.
std::vector<uint8_t> HandMadeBlock() {
  std::vector<uint8_t> block(kFontMapBytes + 2 * kGlyphBytes, 0);
  block['X' - 1] = 1;
  block[200 - 1] = 2;
  auto row = [&](int glyph, int r, uint16_t bits) {
    block[kFontMapBytes + (glyph - 1) * kGlyphBytes + 2 * r] = static_cast<uint8_t>(bits >> 8);
    block[kFontMapBytes + (glyph - 1) * kGlyphBytes + 2 * r + 1] = static_cast<uint8_t>(bits & 0xFF);
  };
  row(1, 2, 0x1C00);   // columns 3-5
  row(1, 3, 0x1000);   // column 3
  row(1, 4, 0x0400);   // column 5
  row(2, 3, 0x0800);   // column 4
  row(2, 7, 0x0020);   // column 10
  row(2, 15, 0x0020);  // measured, never drawn
  return block;
}

TEST_F(FontTest, LoadFontMeasuresAnotherBlock) {
  const std::vector<uint8_t> block = HandMadeBlock();
  LoadFont(block.data());
  EXPECT_EQ(TopTrim, 3);       // first ink in row 2
  EXPECT_EQ(LeftTrim, 3);      // leftmost ink in column 3
  EXPECT_EQ(LineHeight, 13);   // row 2 to row 15
  EXPECT_EQ(MaxCharWidth, 8);  // columns 3 to 10
  EXPECT_EQ(CharWidth[uint8_t{'X'}], 3);
  EXPECT_EQ(CharWidth[200], 8);
  EXPECT_EQ(CharWidth[uint8_t{'A'}], 4);  // no glyph: half the widest
  EXPECT_EQ(CharWidth[0], 4);
  EXPECT_EQ(GlyphRows[uint8_t{'X'}][2], 0x1C00);
  EXPECT_EQ(GlyphRows[200][7], 0x0020);
  EXPECT_EQ(GlyphRows[uint8_t{'A'}][10], 0);  // the built-in glyph is gone
  EXPECT_EQ(GlyphMap[uint8_t{'A'}], 0);
  EXPECT_EQ(GlyphMap[200], 2);
}

TEST_F(FontTest, AnotherBlockDrawsShiftedToItsInk) {
  const std::vector<uint8_t> block = HandMadeBlock();
  LoadFont(block.data());
  DrawText(50, 20, kInk, Text("X"));
  EXPECT_EQ(Drawn(ActivePage.Address), (PixelSet{{50, 20}, {51, 20}, {52, 20}, {52, 21}}));
  EXPECT_EQ(PenX, 54);
  Clear(ActivePage.Address);
  DrawText(50, 20, kInk, Text("\xc8"));
  // Rows 0-3 share line 20, row 7 is four lines down; row 15 stays undrawn.
  EXPECT_EQ(Drawn(ActivePage.Address), (PixelSet{{51, 20}, {57, 24}}));
  EXPECT_EQ(PenX, 59);
}

TEST_F(FontTest, BlankGlyphCountsAsAGlyphButAddsNoLines) {
  std::vector<uint8_t> block(kFontMapBytes + 2 * kGlyphBytes, 0);
  block['.' - 1] = 1;
  block[5 - 1] = 2;                      // all zero
  block[kFontMapBytes + 2 * 13] = 0x80;  // '.': column 0 of row 13
  LoadFont(block.data());
  EXPECT_EQ(TopTrim, 14);
  EXPECT_EQ(LineHeight, 0);  // one row: bottom minus top
  EXPECT_EQ(LeftTrim, 0);
  EXPECT_EQ(CharWidth[uint8_t{'.'}], 1);
  EXPECT_EQ(CharWidth[5], 1);  // its own low mark never moves from 15
  DrawText(10, 30, kInk, Text("\x05."));
  EXPECT_EQ(Drawn(ActivePage.Address), (PixelSet{{12, 30}}));
}

TEST_F(FontTest, ResetEmptiesTheTableAndInitRestoresTheBuiltinFont) {
  PenX = 33;
  ResetFontState();
  EXPECT_EQ(PenX, 0);
  EXPECT_EQ(MaxCharWidth, 0);
  EXPECT_EQ(LineHeight, 0);
  for (int code = 0; code <= 255; ++code) {
    EXPECT_EQ(CharWidth[code], 0);
    EXPECT_EQ(GlyphMap[code], 0);
    EXPECT_EQ(GlyphRows[code][11], 0);
  }
  InitFont();
  EXPECT_EQ(CharWidth[uint8_t{'M'}], 5);
  EXPECT_EQ(GlyphRows[uint8_t{'A'}][11], 0xE000);
}

}  // namespace
