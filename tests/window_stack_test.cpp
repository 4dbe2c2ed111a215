// Windows save what they cover and put it back, close newest first, are drawn as raised panels
// in the interface colours, and cope with a heap too small for their background.
#include "toolkit/window_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphics/screen_pages.h"
#include "platform/machine.h"
#include "support/exit_chain_list.h"
#include "tests/support/toolkit_fixture.h"
#include "toolkit/interface_colours.h"

namespace {

constexpr uint8_t kFace = 101, kLight = 102, kShadow = 103;
constexpr uint8_t kBackground = 200;

class WindowStackTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    // Colours of their own, so that every pixel tells which layer drew it.
    UseColours(kFace, kLight, kShadow, 104, 105, 106);
  }

  static Window* Top() { return WindowStack.Tail ? static_cast<Window*>(WindowStack.Tail->Item) : nullptr; }
  static int OpenCount() {
    int n = 0;
    for (ListNode* node = WindowStack.Head; node; node = node->Next) ++n;
    return n;
  }

  using Model = std::map<std::pair<int, int>, uint8_t>;
  // A horizontal or vertical line between two points, whichever comes first.
  static void Line(Model& px, int xa, int ya, int xb, int yb, uint8_t colour) {
    for (int y = std::min(ya, yb); y <= std::max(ya, yb); ++y)
      for (int x = std::min(xa, xb); x <= std::max(xa, xb); ++x) px[{x, y}] = colour;
  }
  // The panel as its layers paint it, bottom layer first: the face, the groove (shadow on the
  // upper and left sides, light on the right and lower ones), then the outer edge. A rectangle
  // under 4 pixels each way has no groove, and one a pixel wide or high no shadow edge: either
  // would reach outside it.
  static Model PanelModel(int x1, int y1, int x2, int y2, bool raised) {
    Model px;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) px[{x, y}] = kFace;
    if (x2 - x1 >= 3 && y2 - y1 >= 3) {
      Line(px, x1 + 2, y1 + 2, x2 - 2, y1 + 2, kShadow);
      Line(px, x1 + 2, y1 + 2, x1 + 2, y2 - 2, kShadow);
      Line(px, x2 - 2, y1 + 3, x2 - 2, y2 - 2, kLight);
      Line(px, x1 + 3, y2 - 2, x2 - 2, y2 - 2, kLight);
    }
    if (raised) {
      Line(px, x1, y1, x2, y1, kLight);
      Line(px, x1, y1, x1, y2, kLight);
      if (y2 > y1) Line(px, x2, y1 + 1, x2, y2, kShadow);
      if (x2 > x1) Line(px, x1 + 1, y2, x2, y2, kShadow);
    }
    return px;
  }

  // Takes every free byte of the heap but `leave` (as far as whole areas allow); answers the
  // blocks so a test can give them back.
  static std::vector<std::pair<void*, uint16_t>> Hog(int32_t leave) {
    std::vector<std::pair<void*, uint16_t>> blocks;
    while (pc::MaxAvail() > leave) {
      int32_t size = pc::MaxAvail() - leave;
      if (size > 65528) size = 65528;
      blocks.push_back({pc::GetMem(static_cast<uint16_t>(size)), static_cast<uint16_t>(size)});
    }
    return blocks;
  }
  static void GiveBack(std::vector<std::pair<void*, uint16_t>>& blocks) {
    for (auto& [p, size] : blocks) pc::FreeMem(p, size);
    blocks.clear();
  }
};

TEST_F(WindowStackTest, OpenWindowClampsTheCornerAndPullsInOnlyTheFarEdge) {
  struct Case {
    int16_t x, y, width, height;
    int16_t wantX, wantY, wantWidth, wantHeight;
  } cases[] = {
      {0, 0, 320, 200, 0, 0, 320, 200},      // the whole screen
      {300, 190, 50, 50, 300, 190, 20, 10},  // runs off the right and the bottom
      {-10, -5, 50, 20, 0, 0, 50, 20},       // the corner is moved, the size is kept
      {270, 150, 50, 50, 270, 150, 50, 50},  // ends exactly on column 319 and row 199
      {400, 300, 10, 10, 319, 199, 1, 1},    // entirely off the screen: one pixel in the corner
      {100, 60, 1, 1, 100, 60, 1, 1},
      {318, 100, 50, 50, 318, 100, 2, 50},  // two columns: too narrow for a groove
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    Clear(ActivePage.Address, kBackground);
    EXPECT_TRUE(OpenWindow(c.x, c.y, c.width, c.height, true));
    const Window* w = Top();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->X, c.wantX);
    EXPECT_EQ(w->Y, c.wantY);
    EXPECT_EQ(w->Width, c.wantWidth);
    EXPECT_EQ(w->Height, c.wantHeight);
    ASSERT_NE(w->Saved, nullptr);
    EXPECT_EQ(w->Saved->Width, c.wantWidth);
    EXPECT_EQ(w->Saved->Height, c.wantHeight);
    EXPECT_EQ(Drawn(ActivePage.Address, kBackground),
              Rect(c.wantX, c.wantY, c.wantX + c.wantWidth - 1, c.wantY + c.wantHeight - 1));
    CloseWindow();
    EXPECT_EQ(Drawn(ActivePage.Address, kBackground), PixelSet{}) << "closing put everything back";
  }
}

TEST_F(WindowStackTest, APanelIsPaintedLayerByLayerInTheInterfaceColours) {
  struct Case {
    int16_t x1, y1, x2, y2;
    bool raised;
  } cases[] = {
      {20, 30, 29, 37, true},
      {0, 0, 319, 199, true},
      {100, 100, 104, 104, true},
      {50, 60, 120, 90, false},
      // Too small for a groove, and as small as a window gets.
      {10, 10, 13, 13, true},
      {30, 30, 32, 40, true},
      {5, 5, 6, 6, true},
      {7, 7, 7, 7, true},
      {8, 9, 8, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " raised "
                                    << c.raised);
    Clear(ActivePage.Address, kBackground);
    DrawPanel(c.x1, c.y1, c.x2, c.y2);
    DrawBevel(c.x1, c.y1, c.x2, c.y2, c.raised);
    const auto model = PanelModel(c.x1, c.y1, c.x2, c.y2, c.raised);
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const auto it = model.find({x, y});
        const uint8_t want = it == model.end() ? kBackground : it->second;
        if (At(x, y) != want && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(At(x, y));
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(WindowStackTest, TheRaisedEdgeLeavesItsFarCornersToTheLightSides) {
  Clear(ActivePage.Address, kBackground);
  DrawBevel(40, 50, 90, 80, true);
  const struct {
    int x, y;
    uint8_t want;
  } pixels[] = {
      {40, 50, kLight},  {90, 50, kLight},  {40, 80, kLight},      {90, 80, kShadow},
      {90, 51, kShadow}, {41, 80, kShadow}, {41, 51, kBackground},
  };
  for (const auto& p : pixels) EXPECT_EQ(At(p.x, p.y), p.want) << p.x << "," << p.y;
}

TEST_F(WindowStackTest, AFlatEdgePaintsARaisedOneOverInTheFace) {
  Clear(ActivePage.Address, kBackground);
  DrawPanel(10, 10, 60, 40);
  DrawBevel(10, 10, 60, 40, true);
  const std::vector<uint8_t> raised = Screen();
  DrawBevel(10, 10, 60, 40, false);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool edge =
          (x == 10 || x == 60 || y == 10 || y == 40) && x >= 10 && x <= 60 && y >= 10 && y <= 40;
      const uint8_t want = edge ? kFace : raised[y * kScreenWidth + x];
      ASSERT_EQ(At(x, y), want) << x << "," << y;
    }
}

TEST_F(WindowStackTest, WindowsClosedInReverseOrderLeaveTheScreenAsItWas) {
  Pattern(ActivePage.Address);
  const std::vector<uint8_t> before = Screen();
  const int32_t freeBefore = pc::MemAvail();

  EXPECT_TRUE(OpenWindow(20, 20, 150, 100, true));
  const std::vector<uint8_t> withFirst = Screen();
  EXPECT_TRUE(OpenWindow(90, 60, 200, 120, true));  // overlaps the first
  EXPECT_EQ(OpenCount(), 2);
  EXPECT_NE(Screen(), withFirst);

  CloseWindow();
  EXPECT_EQ(Screen(), withFirst);
  CloseWindow();
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(WindowStack.Head, nullptr);
  EXPECT_EQ(WindowStack.Tail, nullptr);
  EXPECT_EQ(pc::MemAvail(), freeBefore);
}

TEST_F(WindowStackTest, TheSavedBlockHoldsWhatLayUnderTheWindow) {
  Pattern(ActivePage.Address, 5);
  const std::vector<uint8_t> before = Screen();
  const int32_t freeBefore = pc::MemAvail();
  ASSERT_TRUE(OpenWindow(0, 0, 320, 200, true));
  const Window* w = Top();
  ASSERT_NE(w->Saved, nullptr);
  EXPECT_EQ(w->Saved->Width * w->Saved->Height, 64000);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), w->Saved->Pixels()));
  // The pixels, the block's size header and the far block's own header, besides the window
  // object and its node.
  EXPECT_GE(freeBefore - pc::MemAvail(), 64000 + 8);
  CloseWindow();
  EXPECT_EQ(Screen(), before);
}

TEST_F(WindowStackTest, CloseWindowWithNoWindowOpenChangesNothing) {
  Pattern(ActivePage.Address);
  const std::vector<uint8_t> before = Screen();
  const auto liveBefore = M().heap.LiveBlocks().size();
  CloseWindow();
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(M().heap.LiveBlocks().size(), liveBefore);
  EXPECT_EQ(WindowStack.Tail, nullptr);
}

TEST_F(WindowStackTest, OpeningAndClosingLeaveTheMouseCursorAlone) {
  ShowMouse();
  const uint32_t shows = M().mouse.Calls(1), hides = M().mouse.Calls(2);
  OpenWindow(10, 10, 50, 50, true);
  CloseWindow();
  EXPECT_EQ(M().mouse.Calls(1), shows);
  EXPECT_EQ(M().mouse.Calls(2), hides);
  EXPECT_TRUE(MouseShown);
}

TEST_F(WindowStackTest, AWindowWithoutRoomForItsBackgroundOpensAndLeavesItsPanelBehind) {
  Pattern(ActivePage.Address);
  auto hog = Hog(2000);  // room for the window and its node, not for 100 x 80 pixels
  EXPECT_FALSE(OpenWindow(30, 40, 100, 80, true));
  ASSERT_NE(Top(), nullptr);
  EXPECT_EQ(Top()->Saved, nullptr);
  const std::vector<uint8_t> drawn = Screen();
  const auto model = PanelModel(30, 40, 129, 119, true);
  for (const auto& [p, colour] : model)
    ASSERT_EQ(At(p.first, p.second), colour) << p.first << "," << p.second;

  CloseWindow();
  EXPECT_EQ(WindowStack.Tail, nullptr);
  EXPECT_EQ(Screen(), drawn);
  GiveBack(hog);
  EXPECT_EQ(pc::MemAvail(), pc::MaxAvail()) << "the window and its node were given back";
}

TEST_F(WindowStackTest, AWindowLargerThanABlockCanHoldSavesNothing) {
  // Corners clamped onto the screen never make one, but a window of a size past the screen's
  // would: the block holds at most a full page.
  Window* w = new Window(0, 0, 321, 200);
  EXPECT_EQ(w->Saved, nullptr);
  w->Done(true);
}

TEST_F(WindowStackTest, AnExhaustedHeapEndsWithRunTimeError203AndTheExitChainStillRuns) {
  struct Case {
    const char* name;
    bool roomForTheNode;
  } cases[] = {{"no room for the node", false}, {"room for the node, not the window", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot();
    StartToolkit();
    Pattern(ActivePage.Address, 3);
    const std::vector<uint8_t> before = Screen();
    ASSERT_TRUE(OpenWindow(10, 10, 100, 60, true));

    // A hole just big enough for a node, below everything else, then nothing else free.
    void* hole = pc::GetMem(sizeof(ListNode));
    Hog(0);
    ASSERT_GT((sizeof(Window) + 7) / 8, (sizeof(ListNode) + 7) / 8);
    if (c.roomForTheNode) pc::FreeMem(hole, sizeof(ListNode));

    EXPECT_EQ(Ends([] { OpenWindow(50, 50, 20, 20, true); }), pc::kHeapOverflow);
    EXPECT_NE(M().errorOutput.find("203"), std::string::npos) << M().errorOutput;
    // The exit chain closed the window that was open: its background is back.
    EXPECT_EQ(WindowStack.Head, nullptr);
    EXPECT_EQ(Screen(), before);
  }
}

TEST_F(WindowStackTest, StartUpLoadsTheTargetsAndClosesEveryWindowAtProgramEnd) {
  EXPECT_TRUE(std::equal(TargetScheme, TargetScheme + 24, ColourScheme));
  ASSERT_NE(ExitChain.Head, nullptr);
  EXPECT_EQ(static_cast<ExitProcNode*>(ExitChain.Head->Item)->Proc, &CloseAllWindows);

  Pattern(ActivePage.Address);
  const std::vector<uint8_t> before = Screen();
  // The exit procedure's node and object go with the chain.
  const size_t liveBefore = M().heap.LiveBlocks().size() - 2;
  OpenWindow(20, 20, 100, 100, true);
  const std::vector<uint8_t> withFirst = Screen();
  OpenWindow(70, 70, 100, 100, true);
  EXPECT_EQ(Ends([] { pc::Halt(0); }), 0);

  EXPECT_EQ(WindowStack.Head, nullptr);
  EXPECT_EQ(M().heap.LiveBlocks().size(), liveBefore) << "every window's memory is given back";
  // Oldest first: the first window puts back its own background, then the second puts back
  // what it covered, which holds part of the first window's panel.
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool underSecond = x >= 70 && x < 170 && y >= 70 && y < 170;
      const uint8_t want = underSecond ? withFirst[y * kScreenWidth + x] : before[y * kScreenWidth + x];
      ASSERT_EQ(At(x, y), want) << x << "," << y;
    }
}

TEST_F(WindowStackTest, AtProgramEndAPageThatIsGoneReceivesNothing) {
  SelectPage(2);
  OpenWindow(0, 0, 320, 200, true);
  EndGraphics();
  // The page's memory goes to whoever asks next.
  auto* reused = static_cast<uint8_t*>(pc::GetMem(64004));
  pc::FillChar(reused, 64004, 0x55);
  CloseAllWindows();
  EXPECT_EQ(WindowStack.Head, nullptr);
  EXPECT_TRUE(std::all_of(reused, reused + 64004, [](uint8_t b) { return b == 0x55; }));
}

}  // namespace
