/*
 * Checks the drawing routines by what they leave in page memory. The shape tests clear the active
 * page, draw with one ink, read the page back as a set of coordinates and compare the whole set
 * with the expected one, so a stray pixel fails as surely as a missing one. LineCore is tested
 * first against hand-listed pixels and then serves as the reference for DrawLine. Block tests keep
 * their PixelBlocks in vectors of 16-bit words, and the restore tests set the global
 * ProcessorClass before drawing so that the different ways of copying are run on the same cases.
 */
#include "graphics/drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/screen_pages.h"
#include "tests/support/graphics_fixture.h"

namespace {

class DrawingTest : public GraphicsTest {
 protected:
  // Storage for a PixelBlock of w x h pixels, aligned for its 16-bit header.
  static PixelBlock* NewBlock(std::vector<uint16_t>& storage, int w, int h) {
    // Counts 4 header bytes plus one byte a pixel, rounded up to whole words: 5 x 1 needs 9 bytes,
    // so (5 + 4 + 1) / 2 = 5 words. The cast widens w before the multiplication. assign may move
    // the buffer, which ends the life of a block made earlier in the same vector.
    storage.assign((static_cast<size_t>(w) * h + 4 + 1) / 2, 0);
    // The block lies inside the vector, so storage must outlive the pointer and keep its size
    // while the block is in use.
    return reinterpret_cast<PixelBlock*>(storage.data());
  }
  // Sets the header by hand, so that RestoreBlock can be tested with sizes SaveBlock could not
  // take from a screen, such as 40000 x 1.
  static PixelBlock* FilledBlock(std::vector<uint16_t>& storage, int w, int h, uint8_t first = 1) {
    PixelBlock* block = NewBlock(storage, w, h);
    block->Width = static_cast<uint16_t>(w);
    block->Height = static_cast<uint16_t>(h);
    // With first = 1 the values run from 1 to 250 and start again, so no pixel is 0, the value of
    // a cleared page. A first above 6 would break that: 7 + 249 is 256, which the cast turns into
    // 0.
    for (int i = 0; i < w * h; ++i) block->Pixels()[i] = static_cast<uint8_t>(first + i % 250);
    return block;
  }
};

// Must not be 0, or a drawn pixel would look like the cleared page.
constexpr uint8_t kInk = 9;

// The two coordinates are clamped independently, x to 0-319 and y to 0-199: (-32768, 32767)
// becomes (0, 199).
TEST_F(DrawingTest, ClampPointPullsEachCoordinateOntoTheScreen) {
  struct Case {
    int16_t x, y, wantX, wantY;
  } cases[] = {
      {0, 0, 0, 0},     {319, 199, 319, 199},    {-1, 5, 0, 5},           {320, 5, 319, 5},     {5, -1, 5, 0},
      {5, 200, 5, 199}, {-32768, 32767, 0, 199}, {32767, -32768, 319, 0}, {160, 100, 160, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // ClampPoint changes its arguments in place, so it gets copies and the const case stays as it
    // was.
    int16_t x = c.x, y = c.y;
    ClampPoint(x, y);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
  }
}

TEST_F(DrawingTest, SwapExchangesTheValues) {
  // One value is negative and the other needs more than 8 bits, so a lost sign or a lost high byte
  // would show.
  int16_t a = -7, b = 300;
  Swap(a, b);
  EXPECT_EQ(a, 300);
  EXPECT_EQ(b, -7);
}

// The last pixel is 320 * 199 + 319 = 63999, which fits an unsigned 16-bit offset but not a signed
// one. (-32768, 32767) is clamped to (0, 199) first and gives 63680.
TEST_F(DrawingTest, PixelOffsetIsRowTimes320PlusColumnOnClampedCopies) {
  struct Case {
    int16_t x, y;
    uint16_t want;
  } cases[] = {
      {0, 0, 0},      {5, 1, 325}, {319, 199, 63999}, {320, 200, 63999}, {-1, -1, 0}, {-32768, 32767, 63680},
      {10, 20, 6410},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(PixelOffset(c.x, c.y), c.want);
  }
}

// Each line is drawn in both endpoint orders: the pixels must be the same.
TEST_F(DrawingTest, LineCoreSetsTheBresenhamPixelsWhicheverEndComesFirst) {
  // The minor coordinate is the exact one rounded to the nearest pixel. For 0,0 to 5,2 the exact y
  // values are 0, 0.4, 0.8, 1.2, 1.6 and 2, giving 0, 0, 1, 1, 2, 2. In the "error term zero"
  // cases a value falls halfway, and the larger coordinate wins: at x = 1 on the line to 4,2, y is
  // 0.5 and becomes 1.
  struct Case {
    const char* name;
    int16_t x1, y1, x2, y2;
    PixelSet want;
  } cases[] = {
      {"flat", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {"steep", 0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {"flat rising", 0, 2, 5, 0, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}, {5, 0}}},
      {"steep rising", 0, 5, 2, 0, {{0, 5}, {0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},
      {"diagonal", 10, 10, 14, 14, {{10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}}},
      {"flat, error term zero", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"steep, error term zero", 0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      {"rising diagonal", 10, 14, 14, 10, {{10, 14}, {11, 13}, {12, 12}, {13, 11}, {14, 10}}},
      {"point", 7, 7, 7, 7, {{7, 7}}},
      {"vertical", 3, 9, 3, 5, {{3, 5}, {3, 6}, {3, 7}, {3, 8}, {3, 9}}},
      {"horizontal", 8, 4, 2, 4, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}}},
      {"bottom right corner", 319, 199, 319, 199, {{319, 199}}},
  };
  for (const Case& c : cases) {
    // Halfway values are what could differ here: a tie rule that followed the drawing direction
    // would round them the other way when the ends are exchanged.
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (reversed ? " reversed" : ""));
      // Without this, pixels from the first order would hide any that the second one misses.
      Clear(ActivePage.Address);
      if (reversed)
        LineCore(c.x2, c.y2, c.x1, c.y1, kInk);
      else
        LineCore(c.x1, c.y1, c.x2, c.y2, kInk);
      EXPECT_EQ(Drawn(ActivePage.Address), c.want);
      // The set holds positions without colours, so the ink needs its own check.
      for (const Pixel& p : c.want) EXPECT_EQ(At(p.first, p.second), kInk);
    }
  }
}

// A line has one pixel for each step along its longer axis, plus the starting one: 0,199 to 319,0
// gives max(319, 199) + 1 = 320.
TEST_F(DrawingTest, LongLinesHaveMajorPlusOnePixelsEndToEnd) {
  struct Case {
    int16_t x1, y1, x2, y2;
    size_t pixels;
  } cases[] = {
      {0, 199, 319, 0, 320},  // flat, rising across the whole screen
      {0, 0, 100, 199, 200},  // steep
      {319, 0, 0, 199, 320},
      {0, 0, 199, 199, 200},  // the tie is drawn as a perfect diagonal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
    Clear(ActivePage.Address);
    LineCore(c.x1, c.y1, c.x2, c.y2, kInk);
    const PixelSet drawn = Drawn(ActivePage.Address);
    EXPECT_EQ(drawn.size(), c.pixels);
    // The count alone would also accept a line of the right length in the wrong place.
    EXPECT_TRUE(drawn.count({c.x1, c.y1}));
    EXPECT_TRUE(drawn.count({c.x2, c.y2}));
  }
  // A tie must step diagonally every time.
  Clear(ActivePage.Address);
  LineCore(0, 0, 199, 199, kInk);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(At(i, i), kInk) << i;
}

// Moving an endpoint onto the screen can change the slope. 0,0 to 639,199 is drawn as 0,0 to
// 319,199, whereas the visible part of the given line would leave the right side near row 99. A
// line wholly off the left side still leaves a pixel, at 0,0.
TEST_F(DrawingTest, DrawLineClampsBothEndpointsWithoutClipping) {
  struct Case {
    const char* name;
    int16_t x1, y1, x2, y2;      // as given
    int16_t cx1, cy1, cx2, cy2;  // the line that must appear
  } cases[] = {
      {"row 50 past both sides", -10, 50, 400, 50, 0, 50, 319, 50},
      {"far end off the right", 0, 0, 639, 199, 0, 0, 319, 199},
      {"both corners off", -50, -50, 500, 300, 0, 0, 319, 199},
      {"all off to the left", -5, -5, -1, -1, 0, 0, 0, 0},
      {"on screen", 10, 20, 30, 25, 10, 20, 30, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear(ActivePage.Address);
    // The expected pixels come from LineCore itself, so this loop tests the clamping and relies on
    // the tests above for the shape of the line.
    LineCore(c.cx1, c.cy1, c.cx2, c.cy2, kInk);
    const PixelSet want = Drawn(ActivePage.Address);
    Clear(ActivePage.Address);
    DrawLine(c.x1, c.y1, c.x2, c.y2, kInk);
    EXPECT_EQ(Drawn(ActivePage.Address), want);
  }
  Clear(ActivePage.Address);
  // Checks one case again with Rect as the reference, independent of LineCore.
  DrawLine(-10, 50, 400, 50, kInk);
  EXPECT_EQ(Drawn(ActivePage.Address), Rect(0, 50, 319, 50));
}

TEST_F(DrawingTest, DrawRectDrawsTheFourEdgesOnly) {
  struct Case {
    int16_t x1, y1, x2, y2;
  } cases[] = {{10, 10, 20, 15}, {20, 15, 10, 10}, {0, 0, 319, 199}, {5, 5, 5, 5}, {3, 4, 3, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
    // The corners may come in either order: 20,15 to 10,10 gives left 10, right 20, top 10 and
    // bottom 15.
    const int left = std::min(c.x1, c.x2), right = std::max(c.x1, c.x2);
    const int top = std::min(c.y1, c.y2), bottom = std::max(c.y1, c.y2);
    // Keeps the border of the full rectangle. In a rectangle one pixel wide every pixel is border,
    // so 3,4 to 3,9 expects its whole column of six.
    PixelSet want;
    for (const Pixel& p : Rect(left, top, right, bottom))
      if (p.first == left || p.first == right || p.second == top || p.second == bottom) want.insert(p);
    Clear(ActivePage.Address);
    DrawRect(c.x1, c.y1, c.x2, c.y2, kInk);
    EXPECT_EQ(Drawn(ActivePage.Address), want);
  }
}

// Both corners belong to the rectangle: 5,5 to 10,8 is 6 x 4 = 24 pixels. Corners off the screen
// are clamped as well as sorted, so 400,300 to -1,-1 fills the whole screen.
TEST_F(DrawingTest, FillRectFillsTheSameRectangleForAnyCornerOrderAndClamps) {
  struct Case {
    int16_t x1, y1, x2, y2;
    int left, top, right, bottom;
  } cases[] = {
      {5, 5, 10, 8, 5, 5, 10, 8},
      {10, 8, 5, 5, 5, 5, 10, 8},
      {10, 5, 5, 8, 5, 5, 10, 8},
      {5, 8, 10, 5, 5, 5, 10, 8},
      {5, 5, 5, 5, 5, 5, 5, 5},
      {-20, -20, 10, 10, 0, 0, 10, 10},
      {300, 190, 400, 300, 300, 190, 319, 199},
      {400, 300, -1, -1, 0, 0, 319, 199},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
    Clear(ActivePage.Address);
    FillRect(c.x1, c.y1, c.x2, c.y2, kInk);
    EXPECT_EQ(Drawn(ActivePage.Address), Rect(c.left, c.top, c.right, c.bottom));
    EXPECT_EQ(At(c.left, c.top), kInk);
  }
}

TEST_F(DrawingTest, DrawingGoesToTheActivePageOnly) {
  // Both pages start empty, so that a pixel on page 1 afterwards could come from these calls
  // alone; the check on page 2 proves that something was drawn.
  Clear(PageTable[1]);
  Clear(PageTable[2]);
  SelectPage(2);
  FillRect(0, 0, 9, 9, kInk);
  DrawLine(0, 20, 50, 30, kInk);
  DrawRect(20, 20, 40, 40, kInk);
  EXPECT_TRUE(Drawn(PageTable[1]).empty());
  EXPECT_FALSE(Drawn(PageTable[2]).empty());
}

// The sum wraps at 65536: 256 x 256 + 4 is 65540 and gives 4, and 65535 + 4 gives 3. A small
// answer therefore does not prove a small block, but the full screen, 64004, still fits.
TEST_F(DrawingTest, BlockSizeIsWidthTimesHeightPlusFourIn16Bits) {
  struct Case {
    uint16_t w, h, want;
  } cases[] = {{320, 200, 64004}, {4, 2, 12}, {0, 0, 4}, {1, 1, 5}, {256, 256, 4}, {65535, 1, 3}};
  for (const Case& c : cases) EXPECT_EQ(BlockSize(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST_F(DrawingTest, SaveBlockWritesHeaderThenRowsTopDown) {
  Pattern(ActivePage.Address);
  std::vector<uint16_t> storage;
  PixelBlock* block = NewBlock(storage, 4, 2);
  // Both corners are included, so columns 10-13 and rows 20-21 make a 4 x 2 block.
  SaveBlock(10, 20, 13, 21, block);
  // Read as bytes to fix the layout: width, then height, low byte first, then the rows without
  // gaps. Pixel 12,21 is thus at 4 + 4 * 1 + 2 = 10.
  const auto* bytes = reinterpret_cast<const uint8_t*>(block);
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[3], 0);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(bytes[4 + 4 * r + c], At(10 + c, 20 + r)) << c << "," << r;
}

TEST_F(DrawingTest, SaveBlockOfTheWholeScreenHasA16BitHeader) {
  Pattern(ActivePage.Address);
  std::vector<uint16_t> storage;
  PixelBlock* block = NewBlock(storage, 320, 200);
  SaveBlock(0, 0, 319, 199, block);
  const auto* bytes = reinterpret_cast<const uint8_t*>(block);
  // 320 does not fit one byte: it is stored as 64 and 1, and 64 + 1 * 256 gives it back.
  EXPECT_EQ(bytes[0] | bytes[1] << 8, 320);
  EXPECT_EQ(bytes[2] | bytes[3] << 8, 200);
  // Rows as wide as the screen follow one another in the block just as they do in the page, so one
  // comparison covers them all.
  EXPECT_EQ(0, std::memcmp(block->Pixels(), ActivePage.Address, kPageBytes));
}

// Both ways of putting a block back, the 32-bit row moves and the byte moves, must give the
// same bytes in the same place; widths that are and are not a multiple of 4.
TEST_F(DrawingTest, SaveAndRestoreRoundTripOnEveryProcessorClass) {
  // The widths are 4, 5, 16, 320 and 3, so there are rows with bytes left over after whole groups
  // of four and a row shorter than one group.
  struct Case {
    int16_t x1, y1, x2, y2;
  } cases[] = {{10, 20, 13, 21}, {10, 20, 14, 21}, {1, 3, 16, 9}, {0, 0, 319, 199}, {317, 197, 319, 199}};
  for (uint8_t processorClass : {0, 3, 4, 6}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "class " << int{processorClass} << ", " << c.x1 << "," << c.y1
                                      << " to " << c.x2 << "," << c.y2);
      ProcessorClass = processorClass;
      Pattern(ActivePage.Address);
      // The page is cleared before the restore, so its contents are kept here to build the
      // expected result.
      std::vector<uint8_t> before(ActivePage.Address, ActivePage.Address + kPageBytes);
      std::vector<uint16_t> storage;
      PixelBlock* block = NewBlock(storage, c.x2 - c.x1 + 1, c.y2 - c.y1 + 1);
      SaveBlock(c.x1, c.y1, c.x2, c.y2, block);
      Clear(ActivePage.Address);
      RestoreBlock(c.x1, c.y1, block, false);
      // Covers the whole page, with zeros outside the rectangle: a row move that writes past its
      // end, say 8 bytes for a width of 5, fails here.
      std::vector<uint8_t> want(kPageBytes, 0);
      for (const Pixel& p : Rect(c.x1, c.y1, c.x2, c.y2))
        want[kScreenWidth * p.second + p.first] = before[kScreenWidth * p.second + p.first];
      EXPECT_EQ(std::vector<uint8_t>(ActivePage.Address, ActivePage.Address + kPageBytes), want);
    }
  }
}

// Half the size is rounded down: left is 160 - 50 = 110, top is 100 - 25 = 75. The odd height has
// 25 rows on both sides of row 100; the even width has 50 columns left of 160 and 49 right of it.
TEST_F(DrawingTest, RestoreBlockCentredPutsTheTopLeftCornerHalfASizeBack) {
  for (uint8_t processorClass : {3, 4}) {
    SCOPED_TRACE(testing::Message() << "class " << int{processorClass});
    ProcessorClass = processorClass;
    Clear(ActivePage.Address);
    std::vector<uint16_t> storage;
    const PixelBlock* block = FilledBlock(storage, 100, 51);
    RestoreBlock(160, 100, block, true);
    EXPECT_EQ(Drawn(ActivePage.Address), Rect(110, 75, 209, 125));
    EXPECT_EQ(At(110, 75), block->Pixels()[0]);
    EXPECT_EQ(At(209, 125), block->Pixels()[100 * 51 - 1]);
  }
}

// A block that does not fit is left out completely, not clipped. Width 10 at x = 310 ends at 319
// and is drawn; at 311 it would end at 320 and is not. Centred at x = 5 it starts at 0, at x = 4
// it starts at -1. The extreme cases guard the arithmetic: 40000 is negative as a signed 16-bit
// number, and 32767 + 7 does not fit one.
TEST_F(DrawingTest, RestoreBlockDrawsOnlyBlocksWhollyOnTheScreen) {
  struct Case {
    int16_t x, y;
    int w, h;
    bool centred;
    bool drawn;
  } cases[] = {
      {311, 0, 10, 10, false, false},     {310, 0, 10, 10, false, true},  {0, 190, 10, 10, false, true},
      {0, 191, 10, 10, false, false},     {-1, 0, 10, 10, false, false},  {0, -1, 10, 10, false, false},
      {310, 190, 10, 10, false, true},    {5, 5, 10, 10, true, true},     {4, 5, 10, 10, true, false},
      {0, 0, 320, 200, false, true},      {0, 0, 321, 1, false, false},   {0, 0, 1, 201, false, false},
      {0, 0, 40000, 1, false, false},     {0, 0, 1, 40000, false, false}, {-32768, -32768, 8, 8, true, false},
      {32767, 32767, 8, 8, false, false},
  };
  for (const Case& c : cases) {
    for (uint8_t processorClass : {3, 4}) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y
                                      << (c.centred ? " centred" : "") << ", class " << int{processorClass});
      ProcessorClass = processorClass;
      Clear(ActivePage.Address);
      std::vector<uint16_t> storage;
      const PixelBlock* block = FilledBlock(storage, c.w, c.h);
      RestoreBlock(c.x, c.y, block, c.centred);
      // Worked out in int, so -32768 - 4 stays negative instead of wrapping to a large positive
      // value.
      const int left = c.centred ? c.x - c.w / 2 : c.x;
      const int top = c.centred ? c.y - c.h / 2 : c.y;
      EXPECT_EQ(Drawn(ActivePage.Address),
                c.drawn ? Rect(left, top, left + c.w - 1, top + c.h - 1) : PixelSet{});
    }
  }
}

// Coordinates are compared as signed numbers, and the corners are not sorted: with left 10 and
// right 0 no point can be inside.
TEST_F(DrawingTest, PointInRectCountsBothEdgesAsInside) {
  struct Case {
    int16_t x, y, left, top, right, bottom;
    bool want;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, true},         {-1, 0, 0, 0, 10, 10, false}, {10, 10, 0, 0, 10, 10, true},
      {11, 5, 0, 0, 10, 10, false},     {5, 11, 0, 0, 10, 10, false}, {5, -1, 0, 0, 10, 10, false},
      {-5, -5, -10, -10, -1, -1, true}, {5, 5, 10, 10, 0, 0, false},  {-32768, 0, -32768, 0, 32767, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointInRect(c.x, c.y, c.left, c.top, c.right, c.bottom), c.want)
        << c.x << "," << c.y << " in " << c.left << "," << c.top << "," << c.right << "," << c.bottom;
}

}  // namespace
