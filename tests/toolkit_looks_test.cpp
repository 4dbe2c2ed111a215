// What the toolkit looks like to a player: a panel, a menu with a lit button and an entry
// between bars, a message box and a confirmation box, over the default palette and over a
// picture with a palette of its own after the interface colours were matched to it. Each shot
// is compared byte for byte with its golden PNG (tests/golden/README.md tells how to renew them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "graphics/drawing.h"
#include "graphics/screen_pages.h"
#include "input/mouse_driver.h"
#include "tests/support/toolkit_fixture.h"
#include "toolkit/buttons.h"
#include "toolkit/input_state.h"
#include "toolkit/interface_colours.h"
#include "toolkit/message_boxes.h"
#include "toolkit/window_stack.h"

namespace {

// A dusk over the sea, with a palette of our own: the sky, the sea, the sun, an island, and a
// few greys, a white, reds and blues, none of them at the default palette's indices.
struct Picture {
  uint8_t palette[kPaletteBytes] = {};

  static void Ramp(uint8_t* palette, int first, int last, const int from[3], const int to[3]) {
    for (int i = first; i <= last; ++i)
      for (int c = 0; c < 3; ++c) {
        const int span = last - first;
        palette[3 * i + c] =
            static_cast<uint8_t>(from[c] + (to[c] - from[c]) * (i - first) / (span ? span : 1));
      }
  }
  Picture() {
    const int night[3] = {6, 4, 22}, glow[3] = {63, 38, 14};
    Ramp(palette, 1, 100, night, glow);
    const int deep[3] = {3, 8, 24}, shallow[3] = {12, 26, 40};
    Ramp(palette, 101, 160, deep, shallow);
    const int sunEdge[3] = {63, 50, 16}, sunCore[3] = {63, 62, 46};
    Ramp(palette, 161, 176, sunEdge, sunCore);
    const int darkLand[3] = {2, 8, 3}, land[3] = {10, 22, 8};
    Ramp(palette, 177, 199, darkLand, land);
    const int darkGrey[3] = {7, 6, 6}, lightGrey[3] = {60, 58, 55};
    Ramp(palette, 200, 223, darkGrey, lightGrey);
    const int white[3] = {62, 62, 60};
    Ramp(palette, 224, 224, white, white);
    const int darkRed[3] = {28, 6, 6}, red[3] = {60, 14, 12};
    Ramp(palette, 225, 239, darkRed, red);
    const int darkBlue[3] = {8, 8, 36}, blue[3] = {18, 20, 63};
    Ramp(palette, 240, 255, darkBlue, blue);
  }

  static void Paint(uint8_t* page) {
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        uint8_t c;
        if (y < 120) {
          c = static_cast<uint8_t>(1 + y * 99 / 119);
        } else {
          const double wave = std::sin(x / 9.0 + y * 0.7) * 4 + (y - 120) * 0.7;
          c = static_cast<uint8_t>(101 + std::clamp(static_cast<int>(wave) + 4, 0, 59));
        }
        const int dx = x - 236, dy = y - 78;
        const int d2 = dx * dx + dy * dy;
        if (d2 < 24 * 24 && y < 120) c = static_cast<uint8_t>(176 - std::min(15, d2 / 40));
        // A low island on the horizon.
        const int hill = 120 - static_cast<int>(std::lround(14 * std::exp(-((x - 80) * (x - 80)) / 1800.0)));
        if (y >= hill && y < 122) c = static_cast<uint8_t>(177 + (y - hill) % 23);
        page[y * kScreenWidth + x] = c;
      }
  }
};

class LooksTest : public ToolkitTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    Mouse(5, 5, 0);
    M().host = &host;
  }
  // The default palette shown as its 256 swatches: every colour the interface might land on.
  void DefaultScreen() {
    WritePalette(DefaultPalette);
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        At(x, y) = y < 192 ? static_cast<uint8_t>((y / 12) * 16 + x / 20) : 0;
    LoadTargetScheme();
    MatchInterfaceColours();
  }
  void PictureScreen() {
    const Picture picture;
    WritePalette(picture.palette);
    Picture::Paint(ActivePage.Address);
    LoadTargetScheme();
    MatchInterfaceColours();
  }
  // Every look over both kinds of screen: the default palette's swatches and a picture.
  bool OverPicture() const { return GetParam(); }
  void Prepare() { OverPicture() ? PictureScreen() : DefaultScreen(); }
  const char* Suffix() const { return OverPicture() ? "_picture" : "_default"; }

  ScriptHost host;
};

TEST_P(LooksTest, APanel) {
  Prepare();
  OpenWindow(60, 40, 200, 120, true);
  ExpectGolden(std::string("panel") + Suffix(), Shot());
  CloseWindow();
}

TEST_P(LooksTest, AMenuWithALitButtonAndAnEntryBetweenBars) {
  Prepare();
  ButtonGroup group;
  group.Init();
  group.Add(new Button(15, 10, 80, 15, 1, ' ', false, "HISTORICAL MISSION"));
  group.Add(new Button(15, 25, 80, 15, 2, kEsc, false, "|MISSION BUILDER|"));
  group.Add(new Button(15, 40, 80, 15, 3, kEsc, false, "|ENCYCLOPEDIA|"));
  group.Add(new Button(15, 70, 80, 15, 5, kEsc, false, "QUIT"));
  OpenWindow(10, 5, 90, 85, true);
  group.DrawAll();
  ShowMouse();
  Pass(group);
  Mouse(52, 16, 0);  // the pointer over the first entry lights it
  Pass(group);
  ExpectGolden(std::string("menu") + Suffix(), Shot());
  HideMouse();
  CloseWindow();
  group.Done(false);
}

TEST_P(LooksTest, AMessageBox) {
  Prepare();
  ShowMouse();
  pc::Frame frame{};
  host = ScriptHost();
  host.Then(MouseStep(120, 130, 0))
      .Then([&](pc::Machine& m) { pc::ComposeFrame(m, frame); })
      .Then(TapStep("enter"));
  // Over the picture, a part between bars shows the accent colour.
  const char* text = OverPicture() ? "JAPAN CAMPAIGN |NOT AVAILABLE|" : "Mouse not installed";
  ASSERT_EQ(Ends([&] { MessageBox(text, true); }), -1);
  ExpectGolden(std::string("message_box") + Suffix(), frame);
}

TEST_P(LooksTest, AConfirmBoxWithThePointerOverYes) {
  Prepare();
  ShowMouse();
  pc::Frame frame{};
  host = ScriptHost();
  host.Then(MouseStep(152, 109, 0))
      .Then([&](pc::Machine& m) { pc::ComposeFrame(m, frame); })
      .Then(TapStep("n"));
  bool answer = true;
  ASSERT_EQ(Ends([&] { answer = ConfirmBox("Exit VORTELLAN?"); }), -1);
  EXPECT_FALSE(answer);
  ExpectGolden(std::string("confirm_box") + Suffix(), frame);
}

INSTANTIATE_TEST_SUITE_P(Palettes, LooksTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "OverAPicture" : "OverTheDefaultPalette";
                         });

}  // namespace
