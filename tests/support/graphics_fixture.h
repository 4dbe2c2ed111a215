#pragma once
// A fresh emulated PC in mode 13h with two pages, page 1 active, for the drawing, picture and
// scrolling tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "graphics/screen_pages.h"
#include "tests/support/machine_fixture.h"

class GraphicsTest : public MachineTest {
 protected:
  using Pixel = std::pair<int, int>;  // x, y
  using PixelSet = std::set<Pixel>;

  void SetUp() override {
    MachineTest::SetUp();
    StartPages();
  }
  // After a Boot with other options, the pages are made again on the new machine.
  void StartPages() {
    ResetScreenPagesState();
    InitGraphics();
    StartGraphics(2);
    SelectPage(1);
  }

  static uint8_t& At(uint8_t* page, int x, int y) { return page[kScreenWidth * y + x]; }
  static uint8_t& At(int x, int y) { return At(ActivePage.Address, x, y); }
  static void Clear(uint8_t* page, uint8_t value = 0) {
    for (int i = 0; i < kPageBytes; ++i) page[i] = value;
  }
  // A page where every pixel tells where it is, so a misplaced byte shows.
  static void Pattern(uint8_t* page, int seed = 0) {
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) At(page, x, y) = static_cast<uint8_t>(x * 7 + y * 13 + seed);
  }
  // Every pixel of the page that is not the background.
  static PixelSet Drawn(const uint8_t* page, uint8_t background = 0) {
    PixelSet set;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        if (page[kScreenWidth * y + x] != background) set.insert({x, y});
    return set;
  }
  static PixelSet Rect(int left, int top, int right, int bottom) {
    PixelSet set;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) set.insert({x, y});
    return set;
  }
};
