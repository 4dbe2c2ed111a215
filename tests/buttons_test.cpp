// Buttons light under the pointer and are chosen on the press or by their hotkey; a group
// offers each pass's input to every button and answers the one chosen, the last added winning.
// Captions are measured, placed and drawn with the bar toggle.
#include "toolkit/buttons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "graphics/font.h"
#include "graphics/screen_pages.h"
#include "input/mouse_driver.h"
#include "support/exit_chain.h"
#include "tests/support/toolkit_fixture.h"
#include "toolkit/input_state.h"
#include "toolkit/interface_colours.h"
#include "toolkit/window_stack.h"

namespace {

// Drives buttons and button groups with simulated keys and mouse states, and judges them by the
// ids returned, the count of actions run and the pixels drawn. A typical test adds buttons, draws
// the group, sets the pointer or taps a key, and then calls Pass, which answers the chosen id or
// 0. Passes build on one another: the previous pointer position and the captured button carry
// over, so many tests first make a pass with the pointer away from the buttons. The colours are
// all different, which lets a single pixel tell a lit frame from a flat one or from untouched
// background.
constexpr uint8_t kFace = 101, kLight = 102, kShadow = 103, kText = 104, kAltText = 105;
constexpr uint8_t kBackground = 200;

// Destructors and the exit procedure append to this one string, so its text gives the order in
// which they ran.
std::string trace;

// Records its presses and its end, so a test sees which buttons a pass reached.
class TracedButton : public Button {
 public:
  using Button::Button;
  ~TracedButton() override { trace += "done " + std::to_string(Id) + ";"; }
  void Action() override { ++actions; }
  int actions = 0;
};

class ButtonsTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    UseColours(kFace, kLight, kShadow, kText, kAltText, 106);
    Clear(ActivePage.Address, kBackground);
    // The previous test's TearDown destroys its buttons and so adds to the trace, which must be
    // empty before this test begins.
    trace.clear();
    group.Init();
  }
  void TearDown() override {
    // Done leaves Input null, so a test that has already ended the group is not followed by a
    // second Done.
    if (group.Input != nullptr) group.Done(false);
    ToolkitTest::TearDown();
  }
  // The buttons made here are 60 by 15 pixels, so one at 20,20 covers columns 20 to 79 and rows 20
  // to 34. The group owns them afterwards and destroys them in Done; tests must not delete them.
  TracedButton* Add(int16_t x, int16_t y, uint16_t id, char hotkey = 0, bool extended = false,
                    const char* caption = "OK") {
    return static_cast<TracedButton*>(
        group.Add(new TracedButton(x, y, 60, 15, id, hotkey, extended, caption)));
  }
  // Lit buttons show Light on their top row, flat ones Face.
  static bool Lit(const Button& b) { return At(b.X, b.Y) == kLight; }
  // Looks at two opposite corners, so a frame that is only partly redrawn counts as neither flat
  // nor lit.
  static bool Flat(const Button& b) {
    return At(b.X, b.Y) == kFace && At(b.X + b.Width - 1, b.Y + b.Height - 1) == kFace;
  }
  // Copies the rectangle row by row: the pixel at x, y lands at index (y - b.Y) * b.Width + (x -
  // b.X). The caption shadow test relies on this order.
  static std::vector<uint8_t> Pixels(const Button& b) {
    std::vector<uint8_t> px;
    for (int y = b.Y; y < b.Y + b.Height; ++y)
      for (int x = b.X; x < b.X + b.Width; ++x) px.push_back(At(x, y));
    return px;
  }

  ButtonGroup group;
};

// ---- Captions ---------------------------------------------------------------------------------

TEST_F(ButtonsTest, CaptionWidthCountsEachCharacterAndItsGapButNoBars) {
  // The added 1 is the blank column after a character. It counts after the last one too, so "OK"
  // is both glyph widths plus 2.
  const int o = CharWidth[uint8_t{'O'}] + 1, k = CharWidth[uint8_t{'K'}] + 1,
            space = CharWidth[uint8_t{' '}] + 1;
  struct Case {
    const char* caption;
    int want;
  } cases[] = {
      {"", 0}, {"OK", o + k}, {"|OK|", o + k}, {"O|K", o + k}, {"|||", 0}, {"O K", o + space + k},
  };
  for (const Case& c : cases) EXPECT_EQ(CaptionWidth(c.caption), c.want) << '"' << c.caption << '"';
  EXPECT_GT(o, 1) << "the font is loaded";
}

TEST_F(ButtonsTest, PlaceCaptionGivesTheCornerForEachMode) {
  const CountedString caption = "OK";
  const int w = CaptionWidth(caption), lh = LineHeight;
  // With these numbers the centre is column 99 / 2 = 49 and row 54 / 2 = 27, from which half the
  // caption's size is taken. Modes 1 and 2 give the same corner, while 3 and 4 differ only
  // vertically, by two pixels: 29 - lh against 31 - lh.
  const int16_t x1 = 10, y1 = 20, x2 = 89, y2 = 34;
  struct Case {
    uint8_t h, v;
    int wantX, wantY;
  } cases[] = {
      {0, 0, (x1 + x2) / 2 - w / 2, (y1 + y2) / 2 - (lh - 1) / 2},
      {1, 1, x1 + 4, y1 + 4},
      {2, 2, x1 + 4, y1 + 4},
      {3, 3, x2 - 4 - w, y2 - 5 - lh},
      {4, 4, x2 - 4 - w, y2 - 3 - lh},
      {0, 4, (x1 + x2) / 2 - w / 2, y2 - 3 - lh},
      {5, 9, -999, -999},  // no such mode: the corner is left alone
  };
  for (const Case& c : cases) {
    // Both outputs start at a value that no valid mode here produces, so a coordinate left
    // unwritten can be recognised.
    int16_t tx = -999, ty = -999;
    PlaceCaption(caption, x1, y1, x2, y2, c.h, c.v, tx, ty);
    EXPECT_EQ(tx, c.wantX) << "h " << int(c.h);
    EXPECT_EQ(ty, c.wantY) << "v " << int(c.v);
  }
  // The halves drop their remainders: an odd width and an odd rectangle.
  int16_t tx = 0, ty = 0;
  // 9 / 2 and 8 / 2 both give 4. Each half is cut to a whole number before the subtraction, not
  // the difference afterwards.
  PlaceCaption("K", 0, 0, 9, 8, 0, 0, tx, ty);
  EXPECT_EQ(tx, 9 / 2 - CaptionWidth("K") / 2);
  EXPECT_EQ(ty, 8 / 2 - (lh - 1) / 2);
}

TEST_F(ButtonsTest, DrawCaptionCentresOnColumn160ForANegativeX) {
  const CountedString ok = "OK";
  const int w = CaptionWidth(ok);
  struct Case {
    int16_t x;
    // A negative x centres the caption on column 159 - x: -1 gives 160, -2 gives 161 and -5 gives
    // 164. Zero and above are plain left edges.
    int wantX;
  } cases[] = {{-1, 160 - w / 2}, {-2, 161 - w / 2}, {-5, 164 - w / 2}, {0, 0}, {37, 37}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Clear(ActivePage.Address, kBackground);
    // Plain text drawn at the expected place serves as the reference; the page is then cleared so
    // that the caption's own ink can be compared with it.
    DrawText(static_cast<int16_t>(c.wantX), 50, kText, ok);
    const PixelSet want = Drawn(ActivePage.Address, kBackground);
    ASSERT_FALSE(want.empty());
    Clear(ActivePage.Address, kBackground);
    DrawCaption(c.x, 50, ok, kText, kAltText);
    EXPECT_EQ(Drawn(ActivePage.Address, kBackground), want);
    // The pen ends one full caption width to the right, including the gap after the last
    // character.
    EXPECT_EQ(PenX, c.wantX + w);
  }
}

// The colour is a toggle that starts at normal. In "|A|||B" the first bar turns the alternate
// colour on for A, then three bars turn it off, on and off again, so B is normal. In "A||B" the
// two bars cancel each other.
TEST_F(ButtonsTest, EachBarSwitchesBetweenTheNormalAndTheAlternateColour) {
  struct Case {
    const char* caption;
    const char* colours;  // one letter per character drawn: n normal, a alternate
  } cases[] = {{"|Y|es", "ann"}, {"|MIDWAY|", "aaaaaa"}, {"A|B|C", "nan"}, {"A||B", "nn"}, {"|A|||B", "an"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // What each character looks like drawn alone in its colour, one after the other.
    Clear(ActivePage.Address, kBackground);
    // The reference sets the pen once and then draws each character where the one before left it,
    // so its spacing comes from the font and not from the code under test.
    PenX = 40;
    int n = 0;
    for (const char ch : std::string(c.caption)) {
      // Bars are skipped before n moves on, so colours is indexed by drawn characters and not by
      // positions in the caption.
      if (ch == '|') continue;
      CountedString one;
      one.Length = 1;
      one.Text[0] = ch;
      DrawText(PenX, 60, c.colours[n++] == 'a' ? kAltText : kText, one);
    }
    const std::vector<uint8_t> want = Screen();
    Clear(ActivePage.Address, kBackground);
    DrawCaption(40, 60, c.caption, kText, kAltText);
    EXPECT_EQ(Screen(), want);
  }
}

// ---- Buttons ------------------------------------------------------------------------------------

// What a new button does before anything is changed on it: it is drawn over its own rectangle
// with its caption, centred, its key and the left and right mouse buttons choose it with its
// id, the middle button does not, and no hook stands in for its own drawing or press.
TEST_F(ButtonsTest, ANewButtonIsDrawnOverItsRectangleAndChosenByItsKeyAndTheLeftOrRightButton) {
  // The rectangle spans columns 5 to 74 and rows 6 to 20. The four points tested below lie one
  // pixel outside it, to the left, right, top and bottom.
  Button* made = group.Add(new TracedButton(5, 6, 70, 15, 42, 'q', false, "QUIT"));
  EXPECT_EQ(made->Owner, &group);
  EXPECT_EQ(made->Node, group.Tail);
  EXPECT_EQ(group.Tail->Item, made);
  group.DrawAll();
  EXPECT_TRUE(Flat(*made));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{4, 6}, {75, 6}, {5, 5}, {5, 21}})
    EXPECT_EQ(At(x, y), kBackground) << x << "," << y << ": outside the rectangle";
  int16_t tx = 0, ty = 0;
  PlaceCaption(made->Caption, 5, 6, 74, 20, 0, 0, tx, ty);
  // The caption is drawn again on a clear page, because on the button its ink would be mixed with
  // the frame and the groove.
  Clear(ActivePage.Address, kBackground);
  DrawCaption(tx, ty, made->Caption, kText, kAltText);
  const PixelSet ink = Drawn(ActivePage.Address, kBackground);
  ASSERT_FALSE(ink.empty());
  // The set is ordered by x first, so its first and last entries give the leftmost and rightmost
  // ink columns. The slack of 2 below leaves room for the halves cut to whole numbers and the
  // blank column after the last letter.
  const int left = ink.begin()->first, right = ink.rbegin()->first;
  EXPECT_LE(std::abs((left - 5) - (74 - right)), 2) << "the caption centred: " << left << " to " << right;

  // The pointer goes far from the button first, so that the key alone can account for the choice
  // that follows.
  Mouse(150, 150, 0);
  Pass(group);
  Tap("q");
  EXPECT_EQ(Pass(group), 42);
  for (uint16_t buttons : {1, 2}) {
    Mouse(40, 13, buttons);
    EXPECT_EQ(Pass(group), 42) << "buttons " << buttons;
    // A pass with the buttons up ends the capture, so the next round begins with a fresh press.
    Mouse(40, 13, 0);
    Pass(group);
  }
  Mouse(40, 13, 4);
  EXPECT_EQ(Pass(group), 0) << "the middle button";
  // One press came from the key and two from the mouse; the middle button added none.
  EXPECT_EQ(static_cast<TracedButton*>(made)->actions, 3) << "its own press, each time";
}

TEST_F(ButtonsTest, AButtonIsDrawnFlatWithItsCaptionAndShadowAndHidesTheCursor) {
  // The cursor must be showing beforehand, or finding it hidden after DrawAll would prove nothing.
  ShowMouse();
  Button* plain = Add(20, 20, 1, 0, false, "MIDWAY");
  Button* barred = Add(100, 20, 2, 0, false, "|MIDWAY|");
  Button* empty = Add(180, 20, 3, 0, false, "");
  group.DrawAll();
  EXPECT_FALSE(MouseShown) << "the caller shows it again";
  for (Button* b : {plain, barred, empty}) {
    EXPECT_TRUE(Flat(*b));
    EXPECT_EQ(At(b->X + 2, b->Y + 2), kShadow) << "the groove";
    EXPECT_EQ(At(b->X + b->Width - 3, b->Y + b->Height - 3), kLight) << "the groove";
    EXPECT_EQ(At(b->X - 1, b->Y), kBackground);
    EXPECT_EQ(At(b->X + b->Width, b->Y), kBackground);
  }
  auto count = [](const std::vector<uint8_t>& px, uint8_t colour) {
    return std::count(px.begin(), px.end(), colour);
  };
  const auto plainPx = Pixels(*plain), barredPx = Pixels(*barred), emptyPx = Pixels(*empty);
  EXPECT_GT(count(plainPx, kText), 0);
  EXPECT_EQ(count(plainPx, kAltText), 0);
  EXPECT_EQ(count(barredPx, kText), 0);
  EXPECT_EQ(count(barredPx, kAltText), count(plainPx, kText)) << "the same glyphs, in the alternate colour";
  // The shadow of a caption between bars is Face and vanishes: only the groove is Shadow.
  EXPECT_GT(count(plainPx, kShadow), count(emptyPx, kShadow));
  EXPECT_EQ(count(barredPx, kShadow), count(emptyPx, kShadow));

  // The caption sits at PlaceCaption's corner, its shadow one pixel down and right of the ink.
  int16_t tx = 0, ty = 0;
  PlaceCaption(plain->Caption, plain->X, plain->Y, plain->X + plain->Width - 1, plain->Y + plain->Height - 1,
               0, 0, tx, ty);
  Clear(ActivePage.Address, kBackground);
  DrawCaption(tx, ty, plain->Caption, kText, kAltText);
  const PixelSet ink = Drawn(ActivePage.Address, kBackground);
  // Turns screen coordinates into an index into the copied pixels, so the ink found on the cleared
  // page can be looked up on the button.
  auto at = [&](int x, int y) { return plainPx[(y - plain->Y) * plain->Width + (x - plain->X)]; };
  for (const auto& [x, y] : ink) {
    ASSERT_EQ(at(x, y), kText) << x << "," << y;
    // Where the shadow of one ink pixel falls on another ink pixel, the text colour wins. Shadow
    // is therefore expected only at spots the glyphs leave free.
    if (!ink.count({x + 1, y + 1})) {
      ASSERT_EQ(at(x + 1, y + 1), kShadow) << x + 1 << "," << y + 1;
    }
  }
}

TEST_F(ButtonsTest, DrawAllDrawsOnlyVisibleButtonsAndADrawHookReplacesTheDrawing) {
  // The hook is a lambda without captures, so it reaches the test through a static variable. That
  // outlives the test body and is reset here in case the test runs again.
  static Button* hooked;
  hooked = nullptr;
  Button* hidden = Add(20, 20, 1);
  hidden->Visible = false;
  Button* custom = Add(100, 20, 2);
  // The hook paints a single corner pixel, so background right beside it shows that the usual
  // drawing did not run as well.
  custom->DrawHook = [](Button& b) {
    hooked = &b;
    FillRect(b.X, b.Y, b.X, b.Y, 7);
  };
  Button* disabled = Add(180, 20, 3);
  disabled->Disabled = true;
  group.DrawAll();
  EXPECT_EQ(Pixels(*hidden), std::vector<uint8_t>(60 * 15, kBackground));
  EXPECT_EQ(hooked, custom);
  EXPECT_EQ(At(100, 20), 7);
  EXPECT_EQ(At(101, 20), kBackground) << "the hook alone draws";
  EXPECT_TRUE(Flat(*disabled)) << "a disabled button is still drawn";
}

TEST_F(ButtonsTest, HooksReplacePressAndHighlightWhenSet) {
  static std::string hooks;
  hooks.clear();
  TracedButton* b = Add(20, 20, 1, 'A');
  b->Press();
  EXPECT_EQ(b->actions, 1) << "unset, Press runs Action";
  // A hook takes the place of Action instead of running beside it, so the count stays at 1 after
  // the second Press.
  b->PressHook = [](Button& button) { hooks += "press " + std::to_string(button.Id) + ";"; };
  b->Press();
  EXPECT_EQ(b->actions, 1);
  EXPECT_EQ(hooks, "press 1;");

  group.DrawAll();
  b->Highlight(true);
  EXPECT_TRUE(Lit(*b)) << "unset, Highlight draws the frame";
  b->Highlight(false);
  EXPECT_TRUE(Flat(*b));
  b->HighlightHook = [](Button& button, bool on) {
    hooks += std::string(on ? "on " : "off ") + std::to_string(button.Id) + ";";
  };
  b->Highlight(true);
  EXPECT_TRUE(Flat(*b));
  b->Highlight(false);
  EXPECT_EQ(hooks, "press 1;on 1;off 1;");
  // The two states are tried one at a time: disabled but visible first, then hidden but enabled.
  // Each alone has to keep the hook from being called.
  b->Disabled = true;
  b->Highlight(true);
  b->Visible = false;
  b->Disabled = false;
  b->Highlight(true);
  EXPECT_EQ(hooks, "press 1;on 1;off 1;") << "neither a disabled nor a hidden button lights";
}

// ---- Choosing by key ----------------------------------------------------------------------------

TEST_F(ButtonsTest, EscSharedBySeveralButtonsChoosesTheLastAndPressesThemAll) {
  TracedButton* first = Add(20, 20, 5, kEsc);
  TracedButton* second = Add(20, 40, 6, kEsc);
  TracedButton* last = Add(20, 60, 7, kEsc);
  Add(20, 80, 8, 'Q');
  Tap("esc");
  // The two steps are called separately here because the test also wants the pointer to the chosen
  // button, which Dispatch hands back through its argument.
  group.ReadInput();
  Button* chosen = nullptr;
  // All three Esc buttons run their action, and each match replaces the one before, which leaves
  // 7. The Q button was added later still but does not match, so it does not disturb the answer.
  EXPECT_EQ(group.Dispatch(chosen), 7);
  EXPECT_EQ(chosen, last);
  EXPECT_EQ(first->actions, 1);
  EXPECT_EQ(second->actions, 1);
  EXPECT_EQ(last->actions, 1);
  EXPECT_EQ(Pass(group), 0) << "each key chooses once";
}

TEST_F(ButtonsTest, ALetterHotkeyMatchesTheKeyInEitherCase) {
  Add(20, 20, 255, 'Y', false, "|Y|es");
  Add(20, 40, 254, 'n', false, "|N|o");  // a lower-case hotkey is upper-cased as well
  struct Case {
    const char* key;
    bool shifted;
    uint16_t want;
    uint8_t wantCurrent;
  } cases[] = {
      {"y", false, 255, 'Y'}, {"y", true, 255, 'Y'}, {"n", false, 254, 'N'},
      {"n", true, 254, 'N'},  {"t", false, 0, 'T'},  {"1", false, 0, '1'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << (c.shifted ? " with shift" : ""));
    c.shifted ? ShiftTap(c.key) : Tap(c.key);
    EXPECT_EQ(Pass(group), c.want);
    // CurrentKey holds the upper-cased key even when no button wants it: "t" chooses nothing, yet
    // leaves 'T'. A character without case, such as '1', stays as it is.
    EXPECT_EQ(CurrentKey, c.wantCurrent);
    EXPECT_FALSE(CurrentExtended);
  }
  // A pass without a key puts CurrentKey back to NoKey, so a key is not seen twice.
  EXPECT_EQ(Pass(group), 0);
  EXPECT_EQ(CurrentKey, NoKey);
}

TEST_F(ButtonsTest, AnExtendedHotkeyAndTheCharacterWithTheSameCodeAreDifferentKeys) {
  // CurrentKey reads 'H' in all four cases below, so the extended flag alone separates the arrow
  // from the letter. The assertion pins the clash of codes that the test depends on.
  constexpr char kUpScan = 0x48;  // also 'H'
  static_assert(kUpScan == 'H');
  Add(20, 20, 1, 'H', false);
  Add(20, 40, 2, kUpScan, true);
  struct Case {
    const char* key;
    bool shifted;
    uint16_t want;
    bool wantExtended;
  } cases[] = {
      {"h", false, 1, false}, {"h", true, 1, false}, {"up", false, 2, true}, {"kp8", false, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    c.shifted ? ShiftTap(c.key) : Tap(c.key);
    EXPECT_EQ(Pass(group), c.want);
    EXPECT_EQ(CurrentExtended, c.wantExtended);
    EXPECT_EQ(CurrentKey, 'H');
  }
}

// ---- Choosing by mouse --------------------------------------------------------------------------

struct MousePass {
  int x, y;
  uint16_t buttons;
  uint16_t want;
  bool aLit, bLit;
};

class MouseSequenceTest : public ButtonsTest {
 protected:
  void SetUp() override {
    ButtonsTest::SetUp();
    // A covers columns 20 to 79 and B columns 100 to 159, both on rows 20 to 34. The coordinates
    // in the scripts below depend on these places.
    a = Add(20, 20, 10);
    b = Add(100, 20, 20);
    group.DrawAll();
    Mouse(5, 5, 0);
    Pass(group);  // the first pass after Init sees a previous position in driver units
  }
  // Makes one pass per row without resetting anything in between, so the order of the rows matters
  // and a second Run continues where the first stopped.
  void Run(const std::vector<MousePass>& passes) {
    int n = 0;
    for (const MousePass& p : passes) {
      SCOPED_TRACE(testing::Message()
                   << "pass " << ++n << " at " << p.x << "," << p.y << " buttons " << p.buttons);
      Mouse(p.x, p.y, p.buttons);
      EXPECT_EQ(Pass(group), p.want);
      EXPECT_EQ(Lit(*a), p.aLit);
      EXPECT_EQ(Lit(*b), p.bLit);
      // Lit and Flat read different corners; requiring them to be opposites catches a frame that
      // was only half redrawn.
      EXPECT_EQ(Lit(*a), !Flat(*a));
    }
  }
  Button* a = nullptr;
  Button* b = nullptr;
};

// Lighting and choosing follow separate rules: the light follows the pointer, while the held mouse
// belongs to the button first pressed. That is why B can be lit in a pass that answers 0.
TEST_F(MouseSequenceTest, APressInsideCapturesTheMouseUntilReleased) {
  Run({
      {30, 25, 0, 0, true, false},   // over A: lit, not chosen
      {30, 25, 1, 10, true, false},  // pressed: chosen on the press
      {31, 26, 1, 10, true, false},  // held inside: chosen again
      {110, 25, 1, 0, false, true},  // dragged onto B: B lights, A keeps the mouse
      {111, 25, 1, 0, false, true},
      {111, 25, 0, 0, false, true},   // released: the capture ends
      {111, 25, 1, 20, false, true},  // the next press on B chooses B
      {111, 25, 2, 20, false, true},  // the right button presses too
      {111, 25, 4, 0, false, true},   // the middle one does not
  });
}

TEST_F(MouseSequenceTest, APressOutsideCapturesNothingAndDraggingInChooses) {
  Run({
      {5, 5, 1, 0, false, false},
      {90, 25, 1, 0, false, false},   // between the buttons
      {110, 25, 1, 20, false, true},  // chosen as the pointer enters
      {30, 25, 1, 0, true, false},    // B has the mouse now
      {5, 5, 1, 0, false, false},
      {5, 5, 0, 0, false, false},
      {30, 25, 1, 10, true, false},
  });
}

TEST_F(MouseSequenceTest, TheCaptureHoldsWhileThePointerLeavesAndComesBack) {
  Run({
      {30, 25, 1, 10, true, false},
      {5, 5, 1, 0, false, false},
      {30, 25, 1, 10, true, false},  // back inside, still held: chosen again
  });
  // The pointer left and came back without ending the capture. Releasing outside ends it, although
  // the pointer is not over A at that moment.
  EXPECT_EQ(group.Captured, a);
  Mouse(5, 5, 0);
  Pass(group);
  EXPECT_EQ(group.Captured, nullptr);
}

TEST_F(MouseSequenceTest, AKeyChoiceInTheReleasingPassStillEndsTheCapture) {
  b->Hotkey = 'B';
  Run({{30, 25, 1, 10, true, false}});
  // The key makes B the choice in the very pass that releases the mouse. If that choice cut the
  // release short, A would still hold the mouse and the next press on B would answer 0.
  Tap("b");
  Run({
      {110, 25, 0, 20, false, true},  // released, and B chosen by its key in the same pass
      {110, 25, 1, 20, false, true},  // so the press on B is B's
  });
}

TEST_F(MouseSequenceTest, ACaptureByAButtonDisabledSinceEndsWithTheRelease) {
  Run({{30, 25, 1, 10, true, false}});
  // A was lit when it was disabled, and a disabled button ignores Highlight. Its frame therefore
  // stays lit in both rows below although the pointer has moved to B.
  a->Disabled = true;  // it no longer hears the passes, so the group lets go for it
  Run({
      {110, 25, 0, 0, true, true},
      {110, 25, 1, 20, true, true},
  });
}

TEST_F(MouseSequenceTest, AButtonIsRedrawnOnlyWhenThePointerCrossesItsEdge) {
  static std::string changes;
  changes.clear();
  a->HighlightHook = [](Button& button, bool on) {
    changes += std::to_string(button.Id) + (on ? " on;" : " off;");
  };
  b->HighlightHook = a->HighlightHook;
  // The points step over the edges: 79,34 is the last pixel of A and 80,34 is outside, while
  // 100,20 and 159,34 are opposite corners of B and 160,35 is outside. Nine passes cross an edge
  // four times.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{
           {30, 25}, {31, 25}, {79, 34}, {80, 34}, {85, 25}, {100, 20}, {159, 34}, {160, 35}, {160, 35}}) {
    Mouse(x, y, 0);
    Pass(group);
  }
  EXPECT_EQ(changes, "10 on;10 off;20 on;20 off;");
}

TEST_F(MouseSequenceTest, AMouseMaskLimitsTheButtonsThatPress) {
  // With only the left bit in the mask, a right press still lights B but neither chooses nor
  // captures it, so the left press that follows works normally.
  b->MouseMask = 1;
  Run({
      {110, 25, 2, 0, false, true},
      {110, 25, 0, 0, false, true},
      {110, 25, 1, 20, false, true},
  });
}

TEST_F(ButtonsTest, AHiddenButtonIsChosenByItsHotkeyOnly) {
  TracedButton* hidden = Add(20, 20, 3, 'H');
  hidden->Visible = false;
  group.DrawAll();
  Mouse(5, 5, 0);
  Pass(group);
  // The four passes hover, press, hold and release over the hidden button, so each stage of a
  // click gets its chance to draw or choose.
  for (uint16_t buttons : {0, 1, 1, 0}) {
    Mouse(30, 25, buttons);
    EXPECT_EQ(Pass(group), 0);
  }
  EXPECT_EQ(Pixels(*hidden), std::vector<uint8_t>(60 * 15, kBackground)) << "never drawn or lit";
  EXPECT_EQ(group.Captured, nullptr);
  Tap("h");
  EXPECT_EQ(Pass(group), 3);
  EXPECT_EQ(hidden->actions, 1);
}

TEST_F(ButtonsTest, ADisabledButtonIsNeverLitOrChosen) {
  TracedButton* disabled = Add(20, 20, 4, 'D');
  disabled->Disabled = true;
  group.DrawAll();
  // The pixels are saved before any input, so the comparison at the end would show even a small
  // change in drawing.
  const std::vector<uint8_t> drawn = Pixels(*disabled);
  Mouse(5, 5, 0);
  Pass(group);
  for (uint16_t buttons : {0, 1, 1, 0}) {
    Mouse(30, 25, buttons);
    EXPECT_EQ(Pass(group), 0);
  }
  Tap("d");
  EXPECT_EQ(Pass(group), 0);
  EXPECT_EQ(Pixels(*disabled), drawn);
  EXPECT_TRUE(Flat(*disabled));
  EXPECT_EQ(disabled->actions, 0);
}

TEST_F(ButtonsTest, AHotkeyAndAMousePressInOnePassArePressedIndependently) {
  TracedButton* a = Add(20, 20, 1, 'A');
  TracedButton* b = Add(100, 20, 2, 'B');
  group.DrawAll();
  Mouse(5, 5, 0);
  Pass(group);
  struct Case {
    const char* key;
    int x;
    uint16_t want;
    int aPresses, bPresses;
  } cases[] = {
      {"b", 30, 2, 1, 1},  // A by the mouse, B by its key: B was added last
      {"a", 110, 2, 1, 1},
      {"a", 30, 1, 2, 0},  // both ways at once press the same button twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " at " << c.x);
    a->actions = b->actions = 0;
    // Releasing the mouse away from both buttons ends the capture left by the previous case.
    // Without this pass, A could still hold the mouse when the next case presses on B.
    Mouse(5, 5, 0);
    Pass(group);
    Tap(c.key);
    Mouse(c.x, 25, 1);
    EXPECT_EQ(Pass(group), c.want);
    EXPECT_EQ(a->actions, c.aPresses);
    EXPECT_EQ(b->actions, c.bPresses);
  }
}

// ---- The group ----------------------------------------------------------------------------------

TEST_F(ButtonsTest, FindAnswersTheFirstButtonWithTheIdAndNothingForANegativeOne) {
  Button* first = Add(20, 20, 7);
  Add(20, 40, 7);
  // The id 65535 has the same 16 bits as -1 in a signed number. Searching for -1 must still find
  // nothing, although this button is in the group.
  Button* top = Add(20, 60, 65535);
  struct Case {
    int16_t id;
    Button* want;
  } cases[] = {{7, first}, {8, nullptr}, {0, nullptr}, {-1, nullptr}, {-32768, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(group.Find(c.id), c.want) << c.id;
  EXPECT_NE(top, nullptr);
}

TEST_F(ButtonsTest, DispatchOnAnEmptyGroupAnswersNothing) {
  Button elsewhere(0, 0, 10, 10, 1, 0, false, "X");
  // The pointer starts out at a button that is not in the group, so the null found later must have
  // been written by Dispatch.
  Button* chosen = &elsewhere;
  Tap("esc");
  Mouse(30, 25, 1);
  group.ReadInput();
  EXPECT_EQ(group.Dispatch(chosen), 0);
  EXPECT_EQ(chosen, nullptr);
  EXPECT_EQ(group.Captured, nullptr);
}

TEST_F(ButtonsTest, ReadInputGivesThePointerInScreenPixels) {
  ASSERT_EQ(MouseXDivisor, 2);
  struct Case {
    // Driver columns run at twice the screen's resolution and are halved with the remainder
    // dropped: 638 becomes 319 and 321 becomes 160. Rows are taken as they are.
    int driverX, y;
    int16_t wantX;
  } cases[] = {{0, 0, 0}, {638, 199, 319}, {321, 100, 160}, {200, 50, 100}};
  for (const Case& c : cases) {
    M().mouse.SetPosition(c.driverX, c.y);
    // X is saved before the read, because ReadInput moves it to PrevX and then overwrites it.
    // Dispatch passes both values on to the group.
    const int16_t x = group.Input->X;
    group.ReadInput();
    EXPECT_EQ(group.Input->X, c.wantX);
    EXPECT_EQ(group.Input->Y, c.y);
    EXPECT_EQ(group.Input->PrevX, x);
    group.Dispatch();
    EXPECT_EQ(group.X, c.wantX);
    EXPECT_EQ(group.PrevX, x);
  }
}

TEST_F(ButtonsTest, DispatchShowsTheCursorAgainOnlyWhenItWasShown) {
  Add(20, 20, 1);
  group.DrawAll();
  Mouse(5, 5, 0);
  Pass(group);
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    if (shown)
      ShowMouse();
    else
      HideMouse();
    // Function 2 of the mouse driver hides the cursor. The calls are counted from here: lighting
    // the button and then putting it out costs one each, two in all, and none when the cursor was
    // already hidden.
    const uint32_t hides = M().mouse.Calls(2);
    Mouse(30, 25, 0);  // lights the button: drawing hides the cursor
    Pass(group);
    Mouse(5, 5, 0);
    Pass(group);
    EXPECT_EQ(MouseShown, shown);
    EXPECT_EQ(M().mouse.Calls(2) - hides, shown ? 2u : 0u);
  }
}

TEST_F(ButtonsTest, DoneDestroysTheButtonsFirstAddedFirstAndGivesBackTheirMemory) {
  // The fixture's own group ends first, so its input state is not part of the starting count.
  // After Init and three Adds the difference is 1 + 3 + 3 = 7 blocks.
  group.Done(false);
  const size_t liveBefore = M().heap.LiveBlocks().size();
  group.Init();
  Add(20, 20, 1);
  Add(20, 40, 2);
  Add(20, 60, 3);
  EXPECT_EQ(M().heap.LiveBlocks().size(), liveBefore + 7) << "the input state, three buttons, three nodes";
  group.Done(false);
  EXPECT_EQ(trace, "done 1;done 2;done 3;");
  EXPECT_EQ(M().heap.LiveBlocks().size(), liveBefore);
  EXPECT_EQ(group.Head, nullptr);
  EXPECT_EQ(group.Input, nullptr);

  // A group made on the heap is released when asked.
  auto* made = new ButtonGroup;
  made->Init();
  made->Add(new TracedButton(0, 0, 10, 10, 9, 0, false, "X"));
  // The argument decides whether the group's own block is released along with its contents; false,
  // as used above, suits a group that is a member of the fixture.
  made->Done(true);
  EXPECT_EQ(trace, "done 1;done 2;done 3;done 9;");
  EXPECT_EQ(M().heap.LiveBlocks().size(), liveBefore);
}

// Runs as an exit procedure and leaves a mark in the trace, which proves that the run-time error
// went through the exit chain on its way out.
void NoteExit() { trace += "exit chain;"; }

TEST_F(ButtonsTest, AnExhaustedHeapForAButtonOrItsNodeEndsWithRunTimeError203) {
  // The cases are plain function pointers and cannot capture, so the button for the node case is
  // static. It is made while memory is still free, which leaves the node as the allocation that
  // fails.
  static Button* spare;
  struct Case {
    const char* name;
    void (*run)(ButtonGroup&);
  } cases[] = {
      {"the node", [](ButtonGroup& g) { g.Add(spare); }},
      {"the button", [](ButtonGroup&) { (void)new Button(0, 0, 10, 10, 1, 0, false, "X"); }},
      {"the input state", [](ButtonGroup& g) { g.Init(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The group gives up its blocks before Boot starts the machine over, and Init takes new ones
    // once the toolkit is running again.
    group.Done(false);
    Boot();
    StartToolkit();
    group.Init();
    spare = new Button(0, 0, 10, 10, 1, 0, false, "X");
    AddExitProc(&NoteExit);
    // What the case needs has been allocated by now. The loop then takes the largest free block
    // again and again, at most 65528 bytes at a time because GetMem takes a 16-bit size, until
    // nothing is left.
    trace.clear();
    while (pc::MaxAvail() > 0) pc::GetMem(static_cast<uint16_t>(std::min<int32_t>(pc::MaxAvail(), 65528)));
    EXPECT_EQ(Ends([&] { c.run(group); }), pc::kHeapOverflow);
    EXPECT_EQ(trace, "exit chain;");
    EXPECT_NE(M().errorOutput.find("203"), std::string::npos);
  }
}

TEST_F(ButtonsTest, TheCurrentKeyStartsAsNoKey) {
  EXPECT_EQ(CurrentKey, NoKey);
  EXPECT_FALSE(CurrentExtended);
  // The group has no buttons here, yet the pass still records the key as extended. This gives
  // ResetButtonsState something to undo.
  Tap("up");
  Pass(group);
  EXPECT_TRUE(CurrentExtended);
  ResetButtonsState();
  EXPECT_EQ(CurrentKey, NoKey);
  EXPECT_FALSE(CurrentExtended);
}

}  // namespace
