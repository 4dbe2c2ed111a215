// The two ready-made dialogs: sized from their text, centred, answered by key or click through a
// scripted host, closed again over the screen they covered, the cursor left as it was found.
#include "toolkit/message_boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/screen_pages.h"
#include "input/mouse_driver.h"
#include "tests/support/toolkit_fixture.h"
#include "toolkit/buttons.h"
#include "toolkit/interface_colours.h"
#include "toolkit/window_stack.h"

namespace {

// The six values differ from one another, so a pixel read back tells which interface colour drew
// it.
constexpr uint8_t kFace = 101, kLight = 102, kShadow = 103, kText = 104, kAltText = 105, kAccent = 106;

// What one look records while a dialog is waiting. It has to be copied out at that moment, because
// the window and its pixels are normally gone by the time the dialog returns. With an empty window
// stack the position and size stay zero and open is 0.
struct Seen {
  int16_t x = 0, y = 0, width = 0, height = 0;
  bool saved = false;
  int open = 0;
  std::vector<uint8_t> screen;
};

// A dialog loops inside its own call, so a test queues its input first: steps go onto host, the
// dialog runs them while it waits, and looks placed between them fill seen. The checks on
// position, size and colours then read seen after the dialog has returned.
class MessageBoxesTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    UseColours(kFace, kLight, kShadow, kText, kAltText, kAccent);
    Pattern(ActivePage.Address);
    Mouse(5, 5, 0);  // away from the boxes' buttons, which it would light
    // The machine keeps the address of this member. Tests that loop over cases can therefore
    // assign a fresh ScriptHost to host without attaching it again.
    M().host = &host;
  }

  // A step that notes the box on top of the stack and the screen as they are at that pass.
  ScriptHost::Step Look() {
    return [this](pc::Machine&) {
      Seen s;
      for (ListNode* n = WindowStack.Head; n; n = n->Next) ++s.open;
      // The tail of the list is the window opened last, which is the dialog itself.
      if (auto* w = WindowStack.Tail ? static_cast<Window*>(WindowStack.Tail->Item) : nullptr) {
        s.x = w->X;
        s.y = w->Y;
        s.width = w->Width;
        s.height = w->Height;
        // Saved is null when the window holds no copy of the pixels it covers, as happens when
        // memory is short.
        s.saved = w->Saved != nullptr;
      }
      s.screen = Screen();
      seen.push_back(std::move(s));
    };
  }
  // Runs a dialog to its end; a dialog still waiting after the script ran out fails the test.
  template <typename F>
  void RunDialog(F&& dialog) {
    // Ends gives -1 for a dialog that came back by itself. The assertion leaves this helper but
    // not the calling test, which goes on to its own checks.
    ASSERT_EQ(Ends(dialog), -1) << "the dialog did not return";
    // Catches the opposite mistake: a dialog closed by an earlier step than intended leaves the
    // later steps unused.
    EXPECT_TRUE(host.Finished()) << "the dialog returned before the script ended";
  }
  // The answer stays empty if the dialog never returned, and an empty optional equals neither true
  // nor false, so the caller's comparison fails as well.
  std::optional<bool> Confirm(const char* question) {
    std::optional<bool> answer;
    RunDialog([&] { answer = ConfirmBox(question); });
    return answer;
  }
  // The copy holds the screen row by row, one byte a pixel, so y whole rows come before column x.
  static uint8_t Pixel(const std::vector<uint8_t>& screen, int x, int y) {
    return screen[y * kScreenWidth + x];
  }
  // Where DrawCaption puts ink for this text and placement, found on a cleared page.
  PixelSet Ink(const CountedString& text, int16_t x, int16_t y, uint8_t normal, uint8_t alternate,
               uint8_t only) {
    // The caption is drawn on the active page itself, so the page is kept here and put back before
    // returning. That lets a test ask for ink while a box is still open and go on comparing the
    // live screen afterwards.
    const std::vector<uint8_t> keep = Screen();
    Clear(ActivePage.Address, 0);
    DrawCaption(x, y, text, normal, alternate);
    PixelSet set;
    // Filtering on one colour separates the plain characters from those between bars, provided the
    // two colours differ and neither is the 0 the page was cleared to.
    for (const auto& p : Drawn(ActivePage.Address, 0))
      if (At(p.first, p.second) == only) set.insert(p);
    std::copy(keep.begin(), keep.end(), ActivePage.Address);
    return set;
  }

  ScriptHost host;
  std::vector<Seen> seen;
};

// The widths follow 6 pixels a character plus 11, and not less than 100: 15 characters give 101,
// 14 would give 95 and become 100, 26 give 167. The left edge is 160 less half the width rounded
// down, so 101 starts at 110 and 167 at 77.
TEST_F(MessageBoxesTest, AConfirmBoxIsSizedFromItsQuestionWithAMinimumOf100) {
  struct Case {
    const char* question;
    int16_t wantX, wantWidth;
  } cases[] = {
      {"Exit VORTELLAN?", 110, 101},  // 15 characters
      {"Exit the game?", 110, 100},   // 14: the minimum
      {"Y", 110, 100},
      {"Leave this place for good?", 77, 167},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    seen.clear();
    // A new script for each case, so that no step or finished state carries over from the one
    // before.
    host = ScriptHost();
    host.Then(Look()).Then(TapStep("y"));
    EXPECT_EQ(Confirm(c.question), true);
    ASSERT_EQ(seen.size(), 1u);
    const Seen& s = seen[0];
    EXPECT_EQ(s.open, 1);
    EXPECT_EQ(s.x, c.wantX);
    EXPECT_EQ(s.y, 80);
    EXPECT_EQ(s.width, c.wantWidth);
    EXPECT_EQ(s.height, 40);
    // A light top left corner and a shadowed bottom right one make the panel look raised. The last
    // row is 80 + 40 - 1 = 119.
    EXPECT_EQ(Pixel(s.screen, s.x, 80), kLight);
    EXPECT_EQ(Pixel(s.screen, s.x + s.width - 1, 119), kShadow);
    // Yes and No sit about the centre line whatever the width: 41 x 15 at x 115 and 165.
    for (int x : {115, 165}) {
      EXPECT_EQ(Pixel(s.screen, x, 98), kFace) << x;
      // Two pixels inside the button the edges are the other way round from the panel's: shadow at
      // the top left, light at the bottom right.
      EXPECT_EQ(Pixel(s.screen, x + 2, 100), kShadow) << x;
      EXPECT_EQ(Pixel(s.screen, x + 40, 112), kFace) << x;
      EXPECT_EQ(Pixel(s.screen, x + 38, 110), kLight) << x;
    }
  }
}

// The same 6 pixels a character plus 11 as the confirm box, but a single character really gives
// 17. "|AB|" counts as four characters, 24 + 11 = 35, although the bars are markup for the
// alternate colour.
TEST_F(MessageBoxesTest, AMessageBoxIsSizedFromItsTextWithNoMinimum) {
  struct Case {
    const char* text;
    int16_t wantX, wantWidth;
  } cases[] = {
      {"Mouse not installed", 98, 125},  // 19 characters
      {"A", 152, 17},
      {"|AB|", 143, 35},  // bars count in the length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    seen.clear();
    host = ScriptHost();
    host.Then(Look()).Then(TapStep("enter"));
    RunDialog([&] { MessageBox(c.text, true); });
    ASSERT_EQ(seen.size(), 1u);
    const Seen& s = seen[0];
    EXPECT_EQ(s.x, c.wantX);
    EXPECT_EQ(s.y, 76);
    EXPECT_EQ(s.width, c.wantWidth);
    EXPECT_EQ(s.height, 35);
    // The OK button, 31 x 13 at (145, 90), wider than the narrowest boxes.
    EXPECT_EQ(Pixel(s.screen, 145, 90), kFace);
    // These pixels lie two in from the button's corners, which are (145, 90) and (175, 102).
    EXPECT_EQ(Pixel(s.screen, 147, 92), kShadow);
    EXPECT_EQ(Pixel(s.screen, 175, 102), kFace);
    EXPECT_EQ(Pixel(s.screen, 173, 100), kLight);
  }
}

// The box covers columns 152 to 168 and the button columns 145 to 175, so the button is drawn
// partly over the screen beside the box. What the dialog covers is therefore more than its window.
TEST_F(MessageBoxesTest, AOneCharacterBoxIsNarrowerThanItsButton) {
  const std::vector<uint8_t> before = Screen();
  host.Then(Look()).Then(TapStep("enter"));
  RunDialog([] { MessageBox("A", true); });
  const std::vector<uint8_t>& s = seen.at(0).screen;
  // The button reaches out of the box on both sides: left of column 152 and right of 168.
  for (int x : {145, 150, 170, 175}) EXPECT_NE(Pixel(s, x, 96), Pixel(before, x, 96)) << x;
  // Columns 144 and 176 are the first ones beyond the button on either side and must keep the
  // pattern.
  EXPECT_EQ(Pixel(s, 144, 96), Pixel(before, 144, 96));
  EXPECT_EQ(Pixel(s, 176, 96), Pixel(before, 176, 96));
  EXPECT_EQ(Pixel(s, 150, 89), Pixel(before, 150, 89)) << "above the button, outside the box";
}

// With false as its second argument MessageBox returns at once and leaves its window on the stack,
// so no script is needed and the caller has to close the window.
TEST_F(MessageBoxesTest, ANonModalBoxStaysOnTheScreenWithoutItsButton) {
  const std::vector<uint8_t> before = Screen();
  ShowMouse();
  MessageBox("A", false);
  EXPECT_TRUE(MouseShown);
  ASSERT_NE(WindowStack.Tail, nullptr);
  const auto* w = static_cast<Window*>(WindowStack.Tail->Item);
  EXPECT_EQ(w->X, 152);
  EXPECT_EQ(w->Y, 76);
  EXPECT_EQ(w->Width, 17);
  // Together with the next check this fixes LineHeight at 6. The modal box is 35 high, as it also
  // has to hold the button.
  EXPECT_EQ(w->Height, LineHeight + 13);
  EXPECT_EQ(w->Height, 19);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      // A box of 17 x 19 at (152, 76) ends at column 168 and row 94. Everything outside must be
      // untouched, including the columns the OK button would reach.
      const bool inBox = x >= 152 && x <= 168 && y >= 76 && y <= 94;
      if (!inBox) {
        ASSERT_EQ(At(x, y), Pixel(before, x, y)) << x << "," << y << ": the OK button is not drawn";
      }
    }
  // Without this check an empty set would let the loop below pass having compared nothing.
  EXPECT_FALSE(Ink("A", -1, 82, kText, kAccent, kText).empty());
  for (const auto& [x, y] : Ink("A", -1, 82, kText, kAccent, kText))
    EXPECT_EQ(At(x, y), kText) << x << "," << y;
  HideMouse();
  // A box that does not wait is taken down by its caller, and closing it brings back the pixels
  // underneath.
  CloseWindow();
  EXPECT_EQ(Screen(), before);
}

// The bars in the text switch between the normal and the alternate colour. Ink draws the same
// caption alone on a cleared page to learn which pixels belong to which colour, and the screen
// captured during the dialog is then compared at those places.
TEST_F(MessageBoxesTest, TheTextAndItsShadowAreDrawnInTheirColours) {
  struct Case {
    const char* name;
    bool confirm;
    int16_t textY;
    uint8_t shadowAlternate;
  } cases[] = {{"message", false, 82, kFace}, {"confirm", true, 86, kShadow}};
  const CountedString text = "Go |now|";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    host = ScriptHost();
    host.Then(Look()).Then(TapStep(c.confirm ? "y" : "enter"));
    // MessageBox returns nothing, so the answer of ConfirmBox is cast to void to give both
    // branches of the conditional the same type.
    RunDialog([&] { c.confirm ? (void)ConfirmBox(text) : MessageBox(text, true); });
    const std::vector<uint8_t>& s = seen.at(0).screen;
    const PixelSet normal = Ink(text, -1, c.textY, kText, kAccent, kText);
    const PixelSet barred = Ink(text, -1, c.textY, kText, kAccent, kAccent);
    ASSERT_FALSE(normal.empty());
    ASSERT_FALSE(barred.empty());
    for (const auto& [x, y] : normal) ASSERT_EQ(Pixel(s, x, y), kText) << x << "," << y;
    for (const auto& [x, y] : barred) ASSERT_EQ(Pixel(s, x, y), kAccent) << x << "," << y;
    // The shadow, one pixel right and down, wherever the text does not cover it.
    const int16_t shadowY = static_cast<int16_t>(c.textY + 1);
    // Placement -2 lies one pixel to the right of placement -1. Shadow pixels that coincide with
    // the text are skipped, because the text is drawn over them.
    for (const auto& [x, y] : Ink(text, -2, shadowY, kShadow, c.shadowAlternate, kShadow))
      if (!normal.count({x, y}) && !barred.count({x, y})) {
        ASSERT_EQ(Pixel(s, x, y), kShadow) << x << "," << y;
      }
    // Counts the places diagonally below barred ink where shadow colour shows and no barred ink
    // covers it.
    int barredShadow = 0;
    for (const auto& [x, y] : barred)
      if (!barred.count({x + 1, y + 1}) && Pixel(s, x + 1, y + 1) == kShadow) ++barredShadow;
    // In a message box the part between bars has its shadow in Face: none shows.
    if (c.confirm)
      EXPECT_GT(barredShadow, 0);
    else
      EXPECT_EQ(barredShadow, 0);
  }
}

// Esc, Enter and Space must neither close the box nor spoil it for the real answer that follows,
// which is why they come before a y or an n.
TEST_F(MessageBoxesTest, AConfirmBoxIsAnsweredByYAndNInEitherCaseAndNotByEsc) {
  struct Case {
    const char* name;
    std::vector<ScriptHost::Step> steps;
    bool want;
  } cases[] = {
      {"y", {TapStep("y")}, true},
      {"Y",
       {[](pc::Machine& m) {
         // Shift is held around the tap and let go again in the same step, so the key arrives as a
         // capital and later steps are unaffected.
         pc::KeyEvent(m, pc::KeyByName("lshift"), true);
         TapStep("y")(m);
         pc::KeyEvent(m, pc::KeyByName("lshift"), false);
       }},
       true},
      {"n", {TapStep("n")}, false},
      {"esc, enter and space, then n",
       {TapStep("esc"), TapStep("enter"), TapStep("space"), TapStep("n")},
       false},
      {"esc, then y", {TapStep("esc"), TapStep("y")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    host = ScriptHost();
    // A look after every step but the answer: the box is still open, the keys did nothing.
    for (size_t i = 0; i < c.steps.size(); ++i) {
      host.Then(c.steps[i]);
      if (i + 1 < c.steps.size()) host.Then(Look());
    }
    EXPECT_EQ(Confirm("Exit VORTELLAN?"), c.want);
    // One look for each step but the last: four steps give three looks, a single answer gives
    // none.
    ASSERT_EQ(seen.size(), c.steps.size() - 1);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].open, 1) << "after step " << i + 1;
  }
}

// The first two points are near the middle of the buttons, the last two are extreme corners: (115,
// 98) is the first pixel of Yes and (205, 112) the last of No, since 165 + 40 = 205 and 98 + 14 =
// 112.
TEST_F(MessageBoxesTest, AClickOnABoxButtonAnswersIt) {
  struct Case {
    int x, y;
    bool want;
  } cases[] = {{135, 105, true}, {185, 105, false}, {115, 98, true}, {205, 112, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    host = ScriptHost();
    // Move, press, release. The final release is required, because a dialog does not return while
    // the button is still held.
    host.Then(MouseStep(c.x, c.y, 0)).Then(MouseStep(c.x, c.y, 1)).Then(MouseStep(c.x, c.y, 0));
    EXPECT_EQ(Confirm("Exit VORTELLAN?"), c.want);
  }
  host = ScriptHost();
  host.Then(MouseStep(100, 50, 0)).Then(MouseStep(160, 96, 1)).Then(MouseStep(160, 96, 0));
  RunDialog([] { MessageBox("Mouse not installed", true); });
}

TEST_F(MessageBoxesTest, AMessageBoxClosesOnEnterOnlyAndPutsTheScreenBack) {
  const std::vector<uint8_t> before = Screen();
  // Counted before the dialog opens, so that a block left allocated afterwards shows up as a
  // difference.
  const size_t liveBefore = M().heap.LiveBlocks().size();
  host.Then(TapStep("esc")).Then(TapStep("y")).Then(TapStep("space")).Then(Look()).Then(TapStep("enter"));
  RunDialog([] { MessageBox("FOR FUTURE EXPANSION", true); });
  EXPECT_EQ(seen.at(0).open, 1) << "Esc and other keys leave it open";
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(M().heap.LiveBlocks().size(), liveBefore) << "the group, its button and the window are gone";
}

TEST_F(MessageBoxesTest, ADialogPutsTheScreenBackAndGivesBackItsMemory) {
  const std::vector<uint8_t> before = Screen();
  const size_t liveBefore = M().heap.LiveBlocks().size();
  host.Then(TapStep("n"));
  EXPECT_EQ(Confirm("Exit VORTELLAN?"), false);
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(M().heap.LiveBlocks().size(), liveBefore);
  EXPECT_EQ(WindowStack.Tail, nullptr);
}

// Input that is already pending when the dialog is called must be dropped, or the key or click
// that opened a box could also answer it.
TEST_F(MessageBoxesTest, TheInputThatOpenedADialogDoesNotAnswerIt) {
  struct Case {
    const char* name;
    bool confirm;
    bool key;  // else a mouse button held over the box's first button
  } cases[] = {
      {"confirm, a key typed ahead", true, true},
      {"confirm, a button held", true, false},
      {"message, a key typed ahead", false, true},
      {"message, a button held", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    host = ScriptHost();
    // This input is given directly, before the dialog is called, whereas the queued steps run only
    // once it is polling.
    if (c.key)
      Tap(c.confirm ? "y" : "enter");
    else
      Mouse(c.confirm ? 135 : 160, 100, 1);  // inside Yes, inside OK
    // The flush waits for the release, so the press cannot have answered.
    host.Then(MouseStep(c.confirm ? 135 : 160, 100, 0)).Then(MouseStep(5, 5, 0)).Then(Look());
    // The scripted answer is n, so a typed y that got through would return true instead. For the
    // message box a leaked Enter would close it early and leave the script unfinished, which
    // RunDialog reports.
    if (c.confirm) {
      host.Then(TapStep("n"));
      EXPECT_EQ(Confirm("Exit VORTELLAN?"), false);
    } else {
      host.Then(TapStep("enter"));
      RunDialog([] { MessageBox("Mouse not installed", true); });
    }
    EXPECT_EQ(seen.at(0).open, 1);
  }
}

TEST_F(MessageBoxesTest, TheInputThatAnsweredADialogDoesNotReachTheScreenBelow) {
  struct Case {
    const char* name;
    bool confirm;
    bool key;  // else a click, released only later
  } cases[] = {
      {"confirm, keys", true, true},
      {"confirm, a click", true, false},
      {"message, keys", false, true},
      {"message, a click", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host = ScriptHost();
    const char* answer = c.confirm ? "y" : "enter";
    // Row 100 lies inside both Yes and OK; column 135 is in Yes and column 160 in OK.
    const int x = c.confirm ? 135 : 160;
    if (c.key)
      host.Then([answer](pc::Machine& m) {
        // All three keys are tapped within one step, so q and x are already waiting behind the
        // answer when the dialog reads it. They must be gone when it returns.
        for (const char* key : {answer, "q", "x"}) TapStep(key)(m);
      });
    else
      host.Then(MouseStep(x, 100, 1)).Then(MouseStep(x, 100, 0));
    if (c.confirm)
      EXPECT_EQ(Confirm("Exit VORTELLAN?"), true);
    else
      RunDialog([] { MessageBox("Mouse not installed", true); });
    EXPECT_EQ(M().keyboard.BufferedKeys(), 0);
    EXPECT_EQ(M().mouse.Buttons(), 0) << "it waited for the release";
  }
}

TEST_F(MessageBoxesTest, EachDialogLeavesTheCursorAsItFoundIt) {
  struct Case {
    const char* name;
    bool shown;
    bool staleHide;  // an earlier hide that nobody undid
  } cases[] = {
      {"shown", true, false}, {"hidden", false, false}, {"hidden after an earlier hide", false, true}};
  for (const Case& c : cases)
    for (int dialog = 0; dialog < 3; ++dialog) {
      SCOPED_TRACE(testing::Message() << c.name << ", dialog " << dialog);
      // The cursor state carries over from the previous pass, so each pass starts from hidden.
      HideMouse();
      // Leaves the cursor hidden with MouseReshowPending still set. A dialog that simply called
      // ReshowMouse on its way out would then show a cursor that its caller had hidden.
      if (c.staleHide) {
        ShowMouse();
        HideMouse();
        ASSERT_TRUE(MouseReshowPending);
      }
      if (c.shown) ShowMouse();
      host = ScriptHost();
      switch (dialog) {
        case 0:
          host.Then(TapStep("y"));
          EXPECT_EQ(Confirm("Exit VORTELLAN?"), true);
          break;
        case 1:
          host.Then(TapStep("enter"));
          RunDialog([] { MessageBox("Mouse not installed", true); });
          break;
        case 2:
          MessageBox("Please wait", false);
          CloseWindow();
          break;
      }
      // The module's flag and the driver's own cursor are both checked, since one could be right
      // while the other is not.
      EXPECT_EQ(MouseShown, c.shown);
      EXPECT_EQ(M().mouse.CursorShown(), c.shown);
    }
}

TEST_F(MessageBoxesTest, WithoutAMouseTheKeysStillAnswer) {
  pc::MachineOptions options;
  options.mouse = false;
  // Booting again replaces the machine set up for the test, so the toolkit has to be started and
  // the host attached once more.
  Boot(options);
  StartToolkit();
  M().host = &host;
  host.Then(TapStep("n"));
  EXPECT_EQ(Confirm("Exit VORTELLAN?"), false);
  host = ScriptHost();
  host.Then(TapStep("enter"));
  RunDialog([] { MessageBox("Mouse not installed", true); });
}

// The loop takes memory until no free block is larger than 2000 bytes, at most 65528 at a time.
// The pixels under the box need 101 x 40 = 4040 bytes at a byte each, so the window opens without
// a saved copy, yet the dialog still works and returns its answer.
TEST_F(MessageBoxesTest, ABoxWithoutRoomForTheScreenUnderItLeavesItsPanel) {
  const std::vector<uint8_t> before = Screen();
  // Room for the objects, not for the 101 x 40 pixels under the box.
  while (pc::MaxAvail() > 2000)
    pc::GetMem(static_cast<uint16_t>(std::min<int32_t>(pc::MaxAvail() - 2000, 65528)));
  host.Then(Look()).Then(TapStep("y"));
  EXPECT_EQ(Confirm("Exit VORTELLAN?"), true);
  EXPECT_FALSE(seen.at(0).saved);
  EXPECT_NE(Screen(), before);
  // The panel's opposite corners are still there: 110 + 101 - 1 = 210 and 80 + 40 - 1 = 119.
  EXPECT_EQ(At(110, 80), kLight);
  EXPECT_EQ(At(210, 119), kShadow);
}

}  // namespace
