// Screen pages, the video mode and the palette.
#include "graphics/screen_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/drawing.h"
#include "support/machine_fixture.h"

namespace {

class ScreenPagesTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The module's state is cleared before InitGraphics, so that page pointers left by an earlier
    // test play no part in this one.
    ResetScreenPagesState();
    InitGraphics();
  }
};

// Page 1 is video memory itself, so a program that asks for one page takes nothing from the heap
// and has nothing to give back.
TEST_F(ScreenPagesTest, OnePageAllocatesNothing) {
  const int32_t before = pc::MemAvail();
  StartGraphics(1);
  EXPECT_EQ(PageCount, 1);
  EXPECT_EQ(PageTable[1], pc::VideoMemory());
  EXPECT_EQ(PageTable[2], nullptr);
  EXPECT_EQ(pc::MemAvail(), before);
  EndGraphics();
  EXPECT_EQ(pc::MemAvail(), before);
}

TEST_F(ScreenPagesTest, TwoPagesStartBlackInModeThirteen) {
  pc::VideoMemory()[500] = 7;  // whatever text mode left there
  StartGraphics(2);
  EXPECT_EQ(pc::BiosDataByte(0x49), 0x13);
  EXPECT_EQ(ActivePage.Number, 1);
  EXPECT_EQ(ActivePage.Address, pc::VideoMemory());
  ASSERT_NE(PageTable[2], nullptr);
  EXPECT_EQ(std::vector<uint8_t>(PageTable[2], PageTable[2] + kPageBytes),
            std::vector<uint8_t>(kPageBytes, 0));
  // The 7 written before the start is gone: StartGraphics has to blacken page 1 as well as the
  // page it allocates.
  EXPECT_EQ(pc::VideoMemory()[500], 0);
  uint8_t palette[kPaletteBytes];
  ReadPalette(palette);
  // The OR of the three components is zero only if each of them is, so colour 0 is black.
  EXPECT_EQ(palette[0] | palette[1] | palette[2], 0);
  EndGraphics();
  EXPECT_EQ(PageCount, 1);
  EXPECT_EQ(PageTable[2], nullptr);
}

TEST_F(ScreenPagesTest, EndGraphicsRestoresTheModeFound) {
  // Three modes are tried because a fixed return to mode 3 would pass with the first alone.
  for (uint8_t mode : {0x03, 0x07, 0x01}) {
    pc::Int10SetMode(mode);
    StartGraphics(2);
    EndGraphics();
    EXPECT_EQ(pc::BiosDataByte(0x49), mode);
  }
}

TEST_F(ScreenPagesTest, SelectedOffScreenPageLeavesTheScreenAlone) {
  StartGraphics(2);
  SelectPage(2);
  ActivePage.Address[1234] = 9;
  EXPECT_EQ(pc::VideoMemory()[1234], 0);
  // The source page comes first, so byte 1234 reaches the screen only with this copy. Copying page
  // 1 onto itself afterwards must change nothing.
  CopyPage(2, 1);
  EXPECT_EQ(pc::VideoMemory()[1234], 9);
  CopyPage(1, 1);
  EXPECT_EQ(pc::VideoMemory()[1234], 9);
  EndGraphics();
}

TEST_F(ScreenPagesTest, BothCopyWidthsGiveTheSameBytes) {
  StartGraphics(3);
  // Going down one row adds 193 to the byte in any column (320 * 7 + 1 modulo 256). As 193 is odd,
  // no two of the 200 rows agree in a column, so a copy that lands whole rows off still shows.
  for (int i = 0; i < kPageBytes; ++i) PageTable[2][i] = static_cast<uint8_t>(i * 7 + i / 320);
  // Classes 0 and 3 copy without wide moves, 4 and 6 with them. Page 3 is refilled with 0xEE each
  // time, so that bytes from the previous class cannot hide a part that was not copied.
  for (uint8_t cls : {0, 3, 4, 6}) {
    ProcessorClass = cls;
    pc::FillChar(PageTable[3], kPageBytes, 0xEE);
    CopyPage(2, 3);
    EXPECT_EQ(std::vector<uint8_t>(PageTable[2], PageTable[2] + kPageBytes),
              std::vector<uint8_t>(PageTable[3], PageTable[3] + kPageBytes))
        << "class " << int(cls);
  }
  EndGraphics();
}

TEST_F(ScreenPagesTest, PaletteRoundTripsThroughTheDacPorts) {
  StartGraphics(1);
  uint8_t written[kPaletteBytes], read[kPaletteBytes];
  // The mask keeps each component within 0 to 63, so six bits hold it and the two arrays must
  // match exactly.
  for (int i = 0; i < kPaletteBytes; ++i) written[i] = static_cast<uint8_t>((i * 13) & 63);
  WritePalette(written);
  ReadPalette(read);
  EXPECT_EQ(std::vector<uint8_t>(read, read + kPaletteBytes),
            std::vector<uint8_t>(written, written + kPaletteBytes));
  // The DAC keeps six bits.
  written[0] = 0xFF;
  WritePalette(written);
  ReadPalette(read);
  EXPECT_EQ(read[0], 63);
}

TEST_F(ScreenPagesTest, ProcessorClassDecidesWideMoves) {
  struct Case {
    uint8_t result, cls;
    bool wide;
  };
  // Results 0 and 1 both give class 0, and from 2 on the class is one less than the result.
  // Results 4 and 5 stand on either side of the change to wide moves.
  const Case cases[] = {{0, 0, false}, {1, 0, false}, {2, 1, false}, {3, 2, false},
                        {4, 3, false}, {5, 4, true},  {6, 5, true},  {7, 6, true}};
  for (const auto& c : cases) {
    pc::MachineOptions options;
    options.processorResult = c.result;
    Boot(options);
    // ProcessorClass is set from the machine just booted, so this has to follow Boot in each case.
    InitGraphics();
    EXPECT_EQ(ProcessorClass, c.cls) << int(c.result);
    EXPECT_EQ(WideMoves(), c.wide) << int(c.result);
  }
}

// Every row drawn through the row offsets lands where the screen shows that row.
TEST_F(ScreenPagesTest, EachRowDrawnLandsOnItsOwnLineOfVideoMemory) {
  StartGraphics(1);
  uint8_t* const screen = pc::VideoMemory();
  for (int y = 0; y < kScreenHeight; ++y) {
    std::memset(screen, 0, kPageBytes);
    FillRect(0, static_cast<int16_t>(y), kScreenWidth - 1, static_cast<int16_t>(y), 7);
    // Byte i belongs to row i / 320, and the rectangle's corners are inclusive: for y = 2, exactly
    // bytes 640 to 959 must hold 7.
    for (int i = 0; i < kPageBytes; ++i)
      if ((screen[i] == 7) != (i / kScreenWidth == y)) FAIL() << "row " << y << ": byte " << i;
  }
}

TEST_F(ScreenPagesTest, DefaultPaletteHoldsTheTextColoursGreysAndRowSeven) {
  const uint8_t row0[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                               {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                               {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                               {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  const uint8_t greys[16] = {0, 0, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 63};
  const uint8_t row7[16][3] = {{28, 28, 28}, {0, 0, 63},   {0, 63, 0},   {0, 63, 63},
                               {63, 0, 0},   {63, 0, 63},  {63, 44, 0},  {63, 63, 63},
                               {44, 44, 44}, {43, 43, 63}, {50, 63, 51}, {58, 63, 63},
                               {63, 49, 49}, {63, 56, 63}, {63, 63, 59}, {35, 35, 35}};
  // A colour takes three bytes and a row sixteen colours, so row 7 starts at colour 112 and column
  // 0 of row c is colour 16 * c.
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(DefaultPalette[c * 3 + k], row0[c][k]) << "row 0 column " << c;
      EXPECT_EQ(DefaultPalette[(112 + c) * 3 + k], row7[c][k]) << "row 7 column " << c;
      EXPECT_EQ(DefaultPalette[(16 * c) * 3 + k], greys[c]) << "column 0 row " << c;
    }
  for (uint8_t v : DefaultPalette) EXPECT_LE(v, 63);
}

TEST_F(ScreenPagesTest, AMissingOffScreenPageStopsBeforeTheModeSwitch) {
  pc::MachineOptions options;
  options.heapBytes = 100000;  // room for one page, not two
  Boot(options);
  InitGraphics();
  // Page 1 needs no heap, page 2 fits, and page 3 ends the program with 203, the heap overflow
  // error. The pages are allocated before the mode changes, so the screen is still in text mode
  // when the message is written.
  EXPECT_EQ(Ends([] { StartGraphics(3); }), 203);
  EXPECT_EQ(pc::BiosDataByte(0x49), 0x03) << "still in text mode";
  EXPECT_NE(M().errorOutput.find("screen page 3"), std::string::npos);
}

}  // namespace
