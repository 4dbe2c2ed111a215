// The briefing page: how its text file is read and where each line lands on the panel.
#include "frontend/briefing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "frontend/program_entry.h"
#include "graphics/screen_pages.h"
#include "platform/keyboard_hardware.h"
#include "platform/pc_keys.h"
#include "support/machine_fixture.h"
#include "support/poll_host.h"
#include "toolkit/window_stack.h"

namespace {

// Feeds made-up briefing bytes to the real page code and judges the result by the palette indexes
// left in video memory. Show writes the bytes to a file, starts the program's data, modules and
// graphics in that order, opens the page and hands back a copy of the screen. InkRows reduces that
// copy to the rows holding ink, and Rows builds the set expected for given line numbers, so a
// layout check becomes a comparison of two sets. TailUntouched reads the live machine instead of
// the copy, so it has to follow Show.
class BriefingTest : public MachineTest {
 protected:
  // Shows the briefing made of these bytes and answers the screen as it stood when the page
  // first waited for input; Esc then closes the page.
  std::vector<uint8_t> Show(const std::string& bytes) {
    std::ofstream(Dir() / "mission7.txt", std::ios::binary) << bytes;
    ZeroProgramData();
    InitModules();
    StartGraphics(2);
    std::vector<uint8_t> page;
    // An empty page vector marks the first poll. Later polls neither overwrite the copy nor send
    // another Esc.
    PollHost host([&](pc::Machine& m) {
      if (page.empty()) {
        page.assign(m.vga.memory.begin(), m.vga.memory.begin() + kPageBytes);
        pc::KeyEvent(m, pc::KeyByName("esc"), true);
        pc::KeyEvent(m, pc::KeyByName("esc"), false);
      }
    });
    M().host = &host;
    ShowBriefing("mission7.txt", "6");
    // The host lives in this stack frame, so the machine must drop its pointer before Show
    // returns.
    M().host = nullptr;
    EXPECT_EQ(WindowStack.Head, nullptr) << "the page closed again";
    return page;
  }
  // The screen rows above the buttons that hold briefing ink (palette index 15).
  static std::set<int> InkRows(const std::vector<uint8_t>& page, int below = 175) {
    std::set<int> rows;
    for (int y = 0; y < below; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        if (page[y * kScreenWidth + x] == 15) rows.insert(y);
    return rows;
  }
  static std::set<int> Rows(std::initializer_list<int> lines) {
    std::set<int> rows;
    for (int k : lines)
      for (int y = 10 + 7 * k; y <= 10 + 7 * k + 4; ++y) rows.insert(y);  // capitals cover five lines
    return rows;
  }
  bool TailUntouched() {
    // Memory past the visible page must still be zero, so ink drawn below the last row shows up
    // here.
    for (size_t i = kPageBytes; i < M().vga.memory.size(); ++i)
      if (M().vga.memory[i] != 0) return false;
    return true;
  }
};

TEST_F(BriefingTest, LinesLandSevenPixelsApart) {
  struct Case {
    const char* what;
    std::string bytes;
    std::set<int> rows;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"an empty line keeps its place", "T\r\n\r\nT\r\n", Rows({0, 2})},
      {"last line without CR LF", "T\r\nT", Rows({0, 1})},
      {"Ctrl-Z hides the rest", "T\r\n\x1AT\r\nT\r\n", Rows({0})},
      {"a lone LF stays in its line", "T\nT\r\nT\r\n", Rows({0, 1})},
  };
  for (const auto& c : cases) {
    Boot();
    EXPECT_EQ(InkRows(Show(c.bytes)), c.rows) << c.what;
  }
}

TEST_F(BriefingTest, TheTwentyFourthLineReachesTheButtonRow) {
  std::string text;
  for (int k = 0; k < 23; ++k) text += "\r\n";
  const auto page = Show(text + "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT\r\n");
  // Line 23 starts at y 171: its capitals cover rows 171-175, the top row of the buttons.
  EXPECT_EQ(InkRows(page), (std::set<int>{171, 172, 173, 174}));
  // InkRows stops before row 175, so the fifth row of these capitals needs its own look, within
  // the button's columns.
  bool onButton = false;
  for (int x = 65; x < 155; ++x) onButton |= page[175 * kScreenWidth + x] == 15;
  EXPECT_TRUE(onButton) << "drawn over the FLY MISSION button";
}

TEST_F(BriefingTest, TextPastTheEdgesIsClippedAtThePage) {
  std::string text;
  for (int k = 0; k < 40; ++k) text += std::string(255, 'W') + "\r\n";
  const auto page = Show(text);
  EXPECT_TRUE(TailUntouched());
  EXPECT_EQ(page[10 * kScreenWidth + 9], page[9 * kScreenWidth + 9]) << "nothing left of x 10";
  bool bottomRow = false;
  for (int x = 0; x < kScreenWidth; ++x) bottomRow |= page[199 * kScreenWidth + x] == 15;
  EXPECT_TRUE(bottomRow) << "line 27 starts at y 199: the top of its capitals is the last row";
}

TEST_F(BriefingTest, AVeryLongFileIsReadOnlyAsFarAsTheScreenGoes) {
  std::string text;
  for (int k = 0; k < 100000; ++k) text += "T\r\n";
  const auto page = Show(text);
  EXPECT_TRUE(TailUntouched());
  auto expected = Rows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22});
  expected.insert({171, 172, 173, 174});
  EXPECT_EQ(InkRows(page), expected);
  // The buttons share these rows, so the search keeps to columns 10 and 11, at the left edge of
  // the text.
  std::set<int> low;
  for (int y = 175; y < kScreenHeight; ++y)
    if (page[y * kScreenWidth + 10] == 15 || page[y * kScreenWidth + 11] == 15) low.insert(y);
  EXPECT_TRUE(low.count(199)) << "line 27 reaches the last row";
}

TEST_F(BriefingTest, AMissingBriefingEndsWithItsDosError) {
  ZeroProgramData();
  InitModules();
  StartGraphics(2);
  EXPECT_EQ(Ends([] { ShowBriefing("mission9.txt", "8"); }), 2);
  EXPECT_EQ(M().errorOutput, "Runtime error 2: file not found: mission9.txt\n");
  EXPECT_EQ(M().vga.Mode(), 0x13) << "the screen stays in graphics mode";
}

}  // namespace
