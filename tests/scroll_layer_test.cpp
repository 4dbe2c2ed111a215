/*
 * Checks how a scroll layer draws one page from another, by comparing page 1 with bytes worked out
 * from a known pattern on page 2. A Render steps the phase, copies the region in the way its mode
 * asks, and then calls the layer's own Move, so offsets set beforehand shape this frame and the
 * ones Move changes shape the next. The backdrop's Move takes its direction from the keypad
 * entries of KeyStateTable, which the tests set directly or through the keyboard interrupt.
 * RowHook and KeyStateTable are global, so the fixture resets their modules before each test.
 */
#include "graphics/scroll_layer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "graphics/screen_pages.h"
#include "input/keyboard_handler.h"
#include "platform/keyboard_hardware.h"
#include "platform/pc_keys.h"
#include "support/exit_chain.h"
#include "tests/support/graphics_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ScrollLayerTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    ResetScrollLayerState();
    InitScrollLayer();
    ResetKeyboardHandlerState();
    // Page 2 is the source in these tests and page 1 the destination. A pixel that still holds
    // 0xEE on page 1 counts as not drawn.
    Pattern(PageTable[2], 1);
    Clear(PageTable[1], 0xEE);
  }
  static uint8_t Source(int x, int y) { return At(PageTable[2], x, y); }
  static uint8_t Shown(int x, int y) { return At(PageTable[1], x, y); }
  static Bytes PageBytes(int page) { return Bytes(PageTable[page], PageTable[page] + kPageBytes); }
  // Replaces the whole set of held keys: both entries of each digit are cleared, then only the
  // keypad entry, index 1, is set. Index 0 belongs to the letter key of the same digit.
  static void Hold(std::initializer_list<int> digits) {
    for (auto& d : KeyStateTable.DirectionPad) d[0] = d[1] = 0;
    for (int d : digits) KeyStateTable.DirectionPad[d][1] = 1;
  }
  // Stops at WaveCount, because the table can hold entries of an earlier, longer wave beyond it.
  static std::vector<int16_t> Wave(const ScrollLayer& layer) {
    return std::vector<int16_t>(layer.WaveTable, layer.WaveTable + layer.WaveCount);
  }
};

TEST_F(ScrollLayerTest, InitSetsTheFullScreenRegionAndTheWave) {
  const int32_t freeBefore = pc::MemAvail();
  ScrollLayer* layer = new BackdropLayer(8, 10);
  EXPECT_LT(pc::MemAvail(), freeBefore) << "layers live on the program's heap";
  EXPECT_EQ(layer->Phase, 0);
  EXPECT_EQ(layer->SourceX, 0);
  EXPECT_EQ(layer->SourceY, 0);
  EXPECT_EQ(layer->DestX, 0);
  EXPECT_EQ(layer->DestY, 0);
  EXPECT_EQ(layer->Width, 320);
  EXPECT_EQ(layer->Height, 200);
  EXPECT_EQ(layer->VerticalOffset, 0);
  EXPECT_EQ(layer->HorizontalOffset, 0);
  EXPECT_EQ(layer->WaveCount, 8);
  EXPECT_EQ(layer->Amplitude, 10);
  // Entry 1 is 10 * cos(45 degrees) = 7.07, rounded to 7.
  EXPECT_EQ(Wave(*layer), (std::vector<int16_t>{10, 7, 0, -7, -10, -7, 0, 7}));
  // Done(true) also gives the layer's memory back, so the pointer must not be used after it.
  layer->Done(true);
  EXPECT_EQ(pc::MemAvail(), freeBefore);
}

// Entry i is amplitude * cos(2 * pi * i / count). With 12 and 100, entry 1 is 86.6 and becomes 87;
// a negative amplitude turns the wave over, and a single entry is the amplitude itself.
TEST_F(ScrollLayerTest, SetWaveSpreadsOneCosinePeriodRoundedToNearest) {
  struct Case {
    int16_t count, amplitude;
    std::vector<int16_t> want;
  } cases[] = {
      {4, 10, {10, 0, -10, 0}},
      {8, 10, {10, 7, 0, -7, -10, -7, 0, 7}},
      {8, -10, {-10, -7, 0, 7, 10, 7, 0, -7}},
      {2, 3, {3, -3}},
      {1, -5, {-5}},
      {50, 0, std::vector<int16_t>(50, 0)},
      {12, 100, {100, 87, 50, 0, -50, -87, -100, -87, -50, 0, 50, 87}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << ", " << c.amplitude);
    ScrollLayer layer(50, 0);
    layer.SetWave(c.count, c.amplitude);
    EXPECT_EQ(layer.WaveCount, c.count);
    EXPECT_EQ(layer.Amplitude, c.amplitude);
    EXPECT_EQ(Wave(layer), c.want);
  }
}

TEST_F(ScrollLayerTest, SetWaveCapsTheCountAt100AndKeepsTheEntriesBeyondIt) {
  ScrollLayer layer(150, 20);
  EXPECT_EQ(layer.WaveCount, 100);
  EXPECT_EQ(layer.WaveTable[0], 20);
  EXPECT_EQ(layer.WaveTable[25], 0);
  // The period is spread over the capped count of 100, so entry 50 is the trough. Spread over the
  // 150 asked for, it would be 20 * cos(120 degrees) = -10.
  EXPECT_EQ(layer.WaveTable[50], -20);
  EXPECT_EQ(layer.WaveTable[75], 0);
  EXPECT_EQ(layer.WaveTable[99], 20);

  layer.SetWave(8, 10);
  // The shorter wave rewrites entries 0 to 3 only, so 4 to 7 still hold the second half of the
  // eight-entry wave.
  layer.SetWave(4, 30);
  EXPECT_EQ(Wave(layer), (std::vector<int16_t>{30, 0, -30, 0}));
  EXPECT_EQ(std::vector<int16_t>(layer.WaveTable + 4, layer.WaveTable + 8),
            (std::vector<int16_t>{-10, -7, 0, 7}));
}

// A count no caller gives: one entry, so that Advance and the wave rows stay defined.
TEST_F(ScrollLayerTest, ACountBelowOneMakesAOneEntryWave) {
  for (int16_t count : {0, -3}) {
    ScrollLayer layer(count, 6);
    EXPECT_EQ(layer.WaveCount, 1);
    EXPECT_EQ(layer.WaveTable[0], 6);
    // With one entry the phase wraps straight back to 0.
    layer.Advance();
    EXPECT_EQ(layer.Phase, 0);
  }
}

TEST_F(ScrollLayerTest, AdvanceRunsThePhaseRoundTheWave) {
  ScrollLayer layer(50, 0);
  std::vector<int> phases;
  for (int i = 0; i < 51; ++i) {
    layer.Advance();
    phases.push_back(layer.Phase);
  }
  // Fifty steps make one full round: the phase counts 1 to 49, the fiftieth step returns it to 0,
  // and the next starts again at 1.
  for (int i = 0; i < 49; ++i) EXPECT_EQ(phases[i], i + 1);
  EXPECT_EQ(phases[49], 0);
  EXPECT_EQ(phases[50], 1);
}

TEST_F(ScrollLayerTest, ANewLayerCopiesThePageInModes0And1) {
  for (uint8_t mode : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "mode " << int{mode});
    // Without this the second mode would find the page already copied by the first, and would pass
    // even if it drew nothing.
    Clear(PageTable[1], 0xEE);
    BackdropLayer layer(50, 0);
    layer.Render(2, 1, mode);
    EXPECT_EQ(PageBytes(1), PageBytes(2));
    EXPECT_EQ(layer.Phase, 1) << "the first frame already uses phase 1";
  }
}

TEST_F(ScrollLayerTest, OtherModesCopyNothingButStillStepTheLayer) {
  for (uint8_t mode : {4, 255}) {
    BackdropLayer layer(50, 0);
    // The held 9 makes the backdrop's Move visible, which shows that Render reaches both Advance
    // and Move even when the mode draws nothing.
    Hold({9});
    layer.Render(2, 1, mode);
    EXPECT_EQ(Drawn(PageTable[1], 0xEE), PixelSet{});
    EXPECT_EQ(layer.Phase, 1);
    EXPECT_EQ(layer.HorizontalOffset, 1);
  }
}

TEST_F(ScrollLayerTest, TheVerticalOffsetScrollsTheSourceUpWithWrap) {
  for (uint8_t mode : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "mode " << int{mode});
    ScrollLayer layer(50, 0);
    layer.VerticalOffset = 210;  // taken modulo the height: 10
    layer.Render(2, 1, mode);
    // The rows on either side of the seam: 189 shows the last source row and 190 starts again at
    // row 0. They are compared first, then the whole page.
    const int pairs[][2] = {{0, 10}, {189, 199}, {190, 0}, {199, 9}};
    for (const auto& p : pairs)
      for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(Shown(x, p[0]), Source(x, p[1])) << p[0];
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        ASSERT_EQ(Shown(x, y), Source(x, (y + 10) % 200)) << x << "," << y;
  }
}

TEST_F(ScrollLayerTest, TheHorizontalOffsetRotatesEveryRowLeft) {
  struct Case {
    uint16_t offset;
  } cases[] = {{1}, {0}, {319}, {320}, {160}};
  // An offset equal to the width must act as 0. At 319, column 0 shows source column 319 and
  // column 1 shows source column 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset);
    ScrollLayer layer(50, 0);
    layer.HorizontalOffset = c.offset;
    layer.Render(2, 1, 1);
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        ASSERT_EQ(Shown(x, y), Source((x + c.offset) % 320, y)) << x << "," << y;
  }
  ScrollLayer layer(50, 0);
  layer.HorizontalOffset = 1;
  layer.Render(2, 1, 1);
  // The two ends of a row are checked against fixed columns as well, independently of the formula
  // above.
  EXPECT_EQ(Shown(0, 0), Source(1, 0));
  EXPECT_EQ(Shown(319, 0), Source(0, 0));
}

TEST_F(ScrollLayerTest, ModeTwoRotatesEachRowByItsWaveEntryWrappedOnce) {
  // Entry -5 with no horizontal offset becomes a shift of -5 + 320 = 315.
  ScrollLayer flat(1, -5);  // every row's entry is -5
  flat.Render(2, 1, 2);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      ASSERT_EQ(Shown(x, y), Source((x + 315) % 320, y)) << x << "," << y;

  // Row i takes entry (i + phase) mod count; the first frame runs at phase 1.
  ScrollLayer wave(4, 10);  // 10, 0, -10, 0
  wave.HorizontalOffset = 3;
  wave.Render(2, 1, 2);
  // At phase 1 rows 0 to 3 take entries 0, -10, 0 and 10. Adding the offset of 3 gives 3, -7, 3
  // and 13, and the -7 wraps to 313.
  const int shifts[4] = {3, 313, 3, 13};
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      ASSERT_EQ(Shown(x, y), Source((x + shifts[y % 4]) % 320, y)) << x << "," << y;

  // The next frame moves the wave on by one row.
  wave.Render(2, 1, 2);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      ASSERT_EQ(Shown(x, y), Source((x + shifts[(y + 1) % 4]) % 320, y)) << x << "," << y;
}

TEST_F(ScrollLayerTest, WrapShiftAddsOrTakesTheWidthOnce) {
  ScrollLayer layer(50, 0);
  struct Case {
    int16_t v, want;
  } cases[] = {{-5, 315}, {-1, 319}, {0, 0},      {319, 319}, {320, 0},
               {325, 5},  {-320, 0}, {-400, -80}, {700, 380}};
  // One correction is enough only for values from -Width to 2 * Width - 1. Beyond that the result
  // stays out of range, as -400 + 320 = -80 and 700 - 320 = 380 show, so an offset plus a wave
  // entry has to stay within those bounds.
  for (const Case& c : cases) EXPECT_EQ(layer.WrapShift(c.v), c.want) << c.v;
  layer.Width = 100;
  EXPECT_EQ(layer.WrapShift(-5), 95);
  EXPECT_EQ(layer.WrapShift(100), 0);
}

TEST_F(ScrollLayerTest, RotateRowMovesTwoPartsAndKeepsTheRestOfTheRow) {
  const uint8_t source[6] = {1, 2, 3, 4, 5, 6};
  struct Case {
    uint16_t shift, width;
    Bytes want;
  } cases[] = {
      {0, 6, {1, 2, 3, 4, 5, 6, 0xEE}}, {2, 6, {3, 4, 5, 6, 1, 2, 0xEE}},
      {6, 6, {1, 2, 3, 4, 5, 6, 0xEE}}, {1, 4, {2, 3, 4, 1, 0xEE, 0xEE, 0xEE}},
      {5, 6, {6, 1, 2, 3, 4, 5, 0xEE}},
  };
  // The bytes from shift to the end of the width come first, then the first shift bytes: 2 of 6
  // gives 3 4 5 6, then 1 2. The seventh destination byte must stay 0xEE, which shows that nothing
  // is written past the width.
  for (const Case& c : cases) {
    Bytes dest(7, 0xEE);
    ScrollLayer::RotateRow(source, dest.data(), c.shift, c.width);
    EXPECT_EQ(dest, c.want) << c.shift << " of " << c.width;
  }
}

TEST_F(ScrollLayerTest, ARegionWrapsWithinItsOwnRowsAndLandsAtItsDestination) {
  ScrollLayer layer(50, 0);
  layer.SourceX = 10;
  layer.SourceY = 20;
  layer.Width = 50;
  layer.Height = 30;
  layer.DestX = 100;
  layer.DestY = 150;
  layer.VerticalOffset = 5;
  layer.HorizontalOffset = 2;
  layer.Render(2, 1, 1);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inside = x >= 100 && x < 150 && y >= 150 && y < 180;
      // Both offsets wrap inside the region and not at the page edge. Pixel (100, 150) shows
      // source (12, 25), column 148 returns to source column 10, and row 175 returns to source row
      // 20.
      const uint8_t want = inside ? Source(10 + (x - 100 + 2) % 50, 20 + (y - 150 + 5) % 30) : 0xEE;
      ASSERT_EQ(Shown(x, y), want) << x << "," << y;
    }
}

// A region that runs past the bottom of the page wraps at row 199, whichever comes first.
TEST_F(ScrollLayerTest, TheSourceWrapsAtTheLastRowOfThePage) {
  ScrollLayer layer(50, 0);
  layer.SourceY = 180;
  layer.Height = 50;
  layer.Render(2, 1, 0);
  // Only source rows 180 to 199 exist, so destination row 20 shows row 180 again and not row 0.
  // All 50 rows are still drawn, and row 50 is left alone.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(Shown(x, y), Source(x, 180 + y % 20)) << x << "," << y;
  for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(Shown(x, 50), 0xEE);
}

// The hook receives nothing but its two pointers and the row number, so the record has to live
// outside the test. It outlasts a test, which is why it is cleared before use.
std::vector<std::vector<int64_t>> hookCalls;
void RecordRow(uint8_t* source, uint8_t* dest, int32_t row) {
  hookCalls.push_back({source - PageTable[2], dest - PageTable[1], row});
}

TEST_F(ScrollLayerTest, ModeThreeHandsEveryRowToTheHook) {
  ScrollLayer layer(50, 0);
  layer.VerticalOffset = 7;
  hookCalls.clear();
  RowHook = RecordRow;
  layer.Render(2, 1, 3);
  ASSERT_EQ(hookCalls.size(), 200u);
  // The source pointer already includes the vertical offset: row 0 gets source row 7 and row 193
  // gets source row 0. Mode 3 leaves the drawing to the hook, and this one writes nothing, so page
  // 1 stays as it was.
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(hookCalls[i], (std::vector<int64_t>{320 * ((i + 7) % 200), 320 * i, i})) << i;
  EXPECT_EQ(Drawn(PageTable[1], 0xEE), PixelSet{});
}

TEST_F(ScrollLayerTest, TheModuleHookDoesNothingAndResetClearsIt) {
  ScrollLayer layer(50, 0);
  layer.Render(2, 1, 3);
  EXPECT_EQ(Drawn(PageTable[1], 0xEE), PixelSet{});
  ResetScrollLayerState();
  EXPECT_EQ(RowHook, nullptr);
  // A reset leaves RowHook null, and InitScrollLayer puts the do-nothing hook back, so it has to
  // run before a layer is rendered in mode 3.
  InitScrollLayer();
  EXPECT_NE(RowHook, nullptr);
}

TEST_F(ScrollLayerTest, BackdropMoveFollowsTheKeypad) {
  struct Case {
    const char* keys;
    std::initializer_list<int> held;
    uint16_t h, v;          // before
    uint16_t wantH, wantV;  // after
  } cases[] = {
      {"9", {9}, 5, 5, 6, 6},          {"6 and 4", {6, 4}, 5, 5, 6, 5},
      {"4 at 0", {4}, 0, 5, 319, 5},   {"8 at 199", {8}, 5, 199, 5, 0},
      {"7", {7}, 5, 5, 4, 6},          {"1", {1}, 5, 5, 4, 4},
      {"3", {3}, 5, 5, 6, 4},          {"2", {2}, 5, 5, 5, 4},
      {"2 at 0", {2}, 5, 0, 5, 199},   {"6 at 319", {6}, 319, 5, 0, 5},
      {"8 and 2", {8, 2}, 5, 5, 5, 6}, {"5", {5}, 5, 5, 5, 5},
      {"none", {}, 5, 5, 5, 5},        {"all", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 5, 5, 6, 6},
  };
  // 3, 6 and 9 add one to the horizontal offset and 1, 4 and 7 take one; 7, 8 and 9 add one to the
  // vertical offset and 1, 2 and 3 take one. If opposite keys are held the increase wins, and each
  // axis moves by one step at most, even with all nine down.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    BackdropLayer layer(50, 0);
    layer.HorizontalOffset = c.h;
    layer.VerticalOffset = c.v;
    Hold(c.held);
    layer.Move();
    EXPECT_EQ(layer.HorizontalOffset, c.wantH);
    EXPECT_EQ(layer.VerticalOffset, c.wantV);
  }
}

TEST_F(ScrollLayerTest, BackdropMoveIgnoresTheLetterKeysAndUsesTheScreensModuli) {
  BackdropLayer layer(50, 0);
  Hold({});
  for (auto& d : KeyStateTable.DirectionPad) d[0] = 1;
  layer.Move();
  EXPECT_EQ(layer.HorizontalOffset, 0);
  EXPECT_EQ(layer.VerticalOffset, 0);

  // The offsets wrap at 320 and 200 whatever the region's size, so 99 and 49 go on to 100 and 50
  // here. Render takes them modulo the region when it draws.
  layer.Width = 100;
  layer.Height = 50;
  layer.HorizontalOffset = 99;
  layer.VerticalOffset = 49;
  Hold({9});
  layer.Move();
  EXPECT_EQ(layer.HorizontalOffset, 100);
  EXPECT_EQ(layer.VerticalOffset, 50);
}

TEST_F(ScrollLayerTest, RenderEndsWithTheLayersOwnMove) {
  Hold({9});
  BackdropLayer backdrop(50, 0);
  // Render is called through the base type, so the backdrop's offsets change only if Move is
  // dispatched to the derived class. The plain layer's own Move leaves them at 0.
  ScrollLayer& layer = backdrop;
  layer.Render(2, 1, 1);
  EXPECT_EQ(PageBytes(1), PageBytes(2)) << "the frame is drawn before the offsets move";
  EXPECT_EQ(backdrop.HorizontalOffset, 1);
  EXPECT_EQ(backdrop.VerticalOffset, 1);

  ScrollLayer plain(50, 0);
  plain.Render(2, 1, 1);
  EXPECT_EQ(plain.HorizontalOffset, 0);
  EXPECT_EQ(plain.VerticalOffset, 0);
}

// The whole way from the keyboard: the key's make code raises interrupt 9, the handler marks
// the keypad entry, and the next Move sees it.
TEST_F(ScrollLayerTest, AKeypadKeyHeldOnTheKeyboardScrollsTheBackdrop) {
  ResetExitChainState();
  InitExitChain();
  InitKeyboardHandler();
  BackdropLayer layer(50, 0);
  pc::KeyEvent(M(), pc::KeyByName("kp3"), true);
  layer.Move();
  EXPECT_EQ(layer.HorizontalOffset, 1);
  EXPECT_EQ(layer.VerticalOffset, 199);
  // The release must clear the keypad entry, or the next Move would go on to 2 and 198.
  pc::KeyEvent(M(), pc::KeyByName("kp3"), false);
  layer.Move();
  EXPECT_EQ(layer.HorizontalOffset, 1);
  EXPECT_EQ(layer.VerticalOffset, 199);
  pc::KeyEvent(M(), pc::KeyByName("c"), true);  // the letter key of the same digit
  layer.Move();
  EXPECT_EQ(layer.HorizontalOffset, 1);
}

}  // namespace
