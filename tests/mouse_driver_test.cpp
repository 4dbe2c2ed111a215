// The emulated mouse driver behind interrupt 33h, and the system's MouseDriver module on it.
#include "input/mouse_driver.h"

#include <vector>

#include "platform/mouse_driver_emu.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/poll_host.h"

namespace {

// ---- The driver -------------------------------------------------------------------------------

class MouseDriverEmuTest : public MachineTest {
 protected:
  // Issues one driver call with the function number in AX. Int33 changes the registers in place,
  // so the returned copy holds the driver's answers, and whatever it left alone still has the
  // value passed in.
  pc::MouseRegisters Call(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::MouseRegisters regs{function, bx, cx, dx};
    pc::Int33(regs);
    return regs;
  }
  pc::MouseDriverEmu& Driver() { return M().mouse; }
};

// The cursor is moved and shown first, so the reset has something to undo. It puts the counter
// back to -1, one hide below visible, and the position to (320, 100).
TEST_F(MouseDriverEmuTest, ResetAnswersTwoButtonsHidesAndCentresTheCursor) {
  Driver().SetPosition(10, 10);
  Call(1);
  ASSERT_TRUE(Driver().CursorShown());
  const pc::MouseRegisters r = Call(0);
  EXPECT_EQ(r.AX, 0xFFFF);
  EXPECT_EQ(r.BX, 2);
  EXPECT_EQ(Driver().Visibility(), -1);
  EXPECT_FALSE(Driver().CursorShown());
  const pc::MouseRegisters p = Call(3);
  EXPECT_EQ(p.CX, 320);
  EXPECT_EQ(p.DX, 100);
}

// The distinct values 1, 2 and 3 go in and must come back, which shows that the registers were not
// touched.
TEST_F(MouseDriverEmuTest, NoDriverAnswersTheResetWithZeroAndLeavesOtherCallsAlone) {
  pc::MachineOptions options;
  options.mouse = false;
  Boot(options);
  EXPECT_EQ(Call(0, 7).AX, 0);
  const pc::MouseRegisters r = Call(3, 1, 2, 3);
  EXPECT_EQ(r.BX, 1);
  EXPECT_EQ(r.CX, 2);
  EXPECT_EQ(r.DX, 3);
  Call(1);
  EXPECT_FALSE(Driver().CursorShown());
}

// The counter runs -1 after the reset, 0 after the first show, still 0 after the second, -2 after
// two hides, then -1 and 0. The cursor is visible only at 0. The show that had no effect still
// counts as a call, hence four.
TEST_F(MouseDriverEmuTest, ShowAndHideMoveTheVisibilityCounterNeverAboveShown) {
  Call(0);
  Call(1);
  Call(1);
  EXPECT_EQ(Driver().Visibility(), 0);
  Call(2);
  Call(2);
  EXPECT_EQ(Driver().Visibility(), -2);
  Call(1);
  EXPECT_FALSE(Driver().CursorShown()) << "one hide is still outstanding";
  Call(1);
  EXPECT_TRUE(Driver().CursorShown());
  EXPECT_EQ(Driver().Calls(1), 4u);
  EXPECT_EQ(Driver().Calls(2), 2u);
}

// Coordinates are limited to 0..638 across and 0..199 down, and an odd x drops to the even unit
// below: 321 becomes 320, and both 639 and 700 end at 638.
TEST_F(MouseDriverEmuTest, PositionIsInDriverUnitsEvenAndOnTheScreen) {
  struct Case {
    int x, y, wantX, wantY;
  } cases[] = {{0, 0, 0, 0},   {639, 199, 638, 199}, {321, 50, 320, 50},
               {-5, -5, 0, 0}, {700, 300, 638, 199}, {2, 1, 2, 1}};
  for (const Case& c : cases) {
    Driver().SetPosition(c.x, c.y);
    const pc::MouseRegisters r = Call(3);
    EXPECT_EQ(r.CX, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(r.DX, c.wantY) << c.x << "," << c.y;
  }
}

TEST_F(MouseDriverEmuTest, ButtonBitsAreLeftRightMiddle) {
  for (uint16_t b : {0, 1, 2, 3, 4, 7}) {
    Driver().SetButtons(b);
    EXPECT_EQ(Call(3).BX, b);
  }
}

// The movements add up from the reset position (320, 100): to (360, 95) is 40 across and 5 lines
// up, reported as -10. The counters travel in unsigned registers, so negative movement has to be
// cast back to signed.
TEST_F(MouseDriverEmuTest, MotionCountersGiveTheMovementSinceTheLastCall) {
  Call(0);
  Driver().SetPosition(340, 90);
  Driver().SetPosition(360, 95);
  pc::MouseRegisters r = Call(11);
  EXPECT_EQ(static_cast<int16_t>(r.CX), 40);
  EXPECT_EQ(static_cast<int16_t>(r.DX), -10) << "two mickeys per line";
  // Reading clears the counters, so the next movement is measured from the last read: 100 - 360 =
  // -260.
  r = Call(11);
  EXPECT_EQ(r.CX, 0);
  EXPECT_EQ(r.DX, 0);
  Driver().SetPosition(100, 95);
  EXPECT_EQ(static_cast<int16_t>(Call(11).CX), -260);
}

// The machine lets its host act at polls, so a loop that waits on the mouse can receive new input
// from within its own driver calls.
TEST_F(MouseDriverEmuTest, EveryDriverCallIsAPoll) {
  PollHost host;
  M().host = &host;
  Call(0);
  Call(3);
  Call(11);
  EXPECT_EQ(host.polls, 3);
  EXPECT_EQ(M().polls, 3u);
}

// ---- The MouseDriver module --------------------------------------------------------------------

class MouseDriverTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Start();
  }
  // The module's variables outlive the machine, so they are put back before it is started. Neither
  // call reaches the driver; detection is left to the tests.
  void Start() {
    ResetMouseDriverState();
    InitMouseDriver();
  }
  // Starts over on a machine with or without a driver. resetX is the horizontal position its reset
  // will report.
  void BootWith(bool mouse, uint16_t resetX = 320) {
    pc::MachineOptions options;
    options.mouse = mouse;
    options.mouseResetX = resetX;
    Boot(options);
    Start();
  }
  // Adds up the calls to functions 0 to 15, so a zero means that none of these reached the driver.
  uint32_t Interrupts() {
    uint32_t n = 0;
    for (int function = 0; function < 16; ++function) n += M().mouse.Calls(function);
    return n;
  }
};

// Each variable starts at its own recognisable value to show whether it was written. GetMouse
// alone changes something: it sets the buttons to 0 and leaves the position as it was, so callers
// see a mouse with nothing pressed.
TEST_F(MouseDriverTest, NoInterruptBeforeDetection) {
  ShowMouse();
  HideMouse();
  ReshowMouse();
  uint16_t buttons = 9;
  int16_t x = 5, y = 6, h = 7, v = 8;
  GetMouse(buttons, x, y);
  GetMouseMotion(h, v);
  WaitMouseRelease();
  SetMouseXDivisor();
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
  EXPECT_EQ(Interrupts(), 0u);
  EXPECT_EQ(M().polls, 0u);
  EXPECT_EQ(ax, 0) << "MouseCall changes nothing while disabled";
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(h, 7);
  EXPECT_EQ(v, 8);
  EXPECT_EQ(MouseXDivisor, 1);
}

TEST_F(MouseDriverTest, DetectionFindsTheDriverAndItsButtons) {
  EXPECT_EQ(DetectMouse(), 2);
  EXPECT_TRUE(MouseInstalled);
  EXPECT_TRUE(MouseCallsEnabled);
  EXPECT_EQ(M().mouse.Calls(0), 1u);
  EXPECT_FALSE(MouseShown) << "the reset leaves the cursor hidden";
}

// DetectMouse asks the driver once and leaves MouseCallsEnabled off. From then on the operations
// return without an interrupt, and WaitMouseRelease does not hang.
TEST_F(MouseDriverTest, WithoutADriverEveryOperationIsHarmless) {
  BootWith(false);
  EXPECT_EQ(DetectMouse(), 0);
  EXPECT_FALSE(MouseInstalled);
  EXPECT_FALSE(MouseCallsEnabled);
  ShowMouse();
  EXPECT_FALSE(MouseShown);
  EXPECT_FALSE(HideMouse());
  uint16_t buttons = 3;
  int16_t x = 40, y = 50, h = 1, v = 2;
  GetMouse(buttons, x, y);
  GetMouseMotion(h, v);
  WaitMouseRelease();
  SetMouseXDivisor();
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(MouseXDivisor, 1);
  EXPECT_EQ(Interrupts(), 1u) << "only the reset of the detection";
}

// Here the driver does answer the reset, but it reports zero buttons, and that is enough to keep
// later calls disabled.
TEST_F(MouseDriverTest, ADriverWithNoButtonsCountsAsNoMouse) {
  M().mouse.SetButtonCount(0);
  EXPECT_EQ(DetectMouse(), 0);
  EXPECT_FALSE(MouseInstalled);
  EXPECT_FALSE(MouseCallsEnabled);
  ShowMouse();
  uint16_t buttons = 1;
  int16_t x = 0, y = 0;
  GetMouse(buttons, x, y);
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(Interrupts(), 1u);
  EXPECT_FALSE(M().mouse.CursorShown());
}

// The module remembers whether the cursor is shown and passes on only real changes. Two shows give
// one call and two hides give one call, so the driver's counter stays at 0 or -1 and a single show
// is enough to undo any hide.
TEST_F(MouseDriverTest, ShowAndHideCallTheDriverOnlyOnAChange) {
  DetectMouse();
  ShowMouse();
  ShowMouse();
  EXPECT_EQ(M().mouse.Calls(1), 1u);
  EXPECT_TRUE(MouseShown);
  EXPECT_TRUE(M().mouse.CursorShown());
  // The result tells the caller whether this very call hid the cursor, so a second hide returns
  // false.
  EXPECT_TRUE(HideMouse());
  EXPECT_TRUE(MouseReshowPending);
  EXPECT_FALSE(HideMouse()) << "already hidden";
  EXPECT_TRUE(MouseReshowPending) << "left as the first hide left it";
  EXPECT_EQ(M().mouse.Calls(2), 1u);
  EXPECT_EQ(M().mouse.Visibility(), -1) << "never more than one hide outstanding";
}

TEST_F(MouseDriverTest, ReshowAfterAShowDoesNotShowTwice) {
  DetectMouse();
  ShowMouse();
  HideMouse();
  ShowMouse();
  // Two by now: the first ShowMouse and the one after the hide. The reshow must add nothing to it.
  const uint32_t shows = M().mouse.Calls(1);
  ReshowMouse();
  EXPECT_EQ(M().mouse.Calls(1), shows) << "function 1 only from the ShowMouse";
  EXPECT_TRUE(MouseShown);
  EXPECT_FALSE(MouseReshowPending);
  EXPECT_TRUE(M().mouse.CursorShown());
}

TEST_F(MouseDriverTest, ReshowShowsWhatAHideHid) {
  DetectMouse();
  // Right after detection the cursor is hidden by the reset and not by HideMouse, so there is
  // nothing to bring back.
  ReshowMouse();
  EXPECT_FALSE(MouseShown) << "nothing was hidden";
  ShowMouse();
  HideMouse();
  ReshowMouse();
  EXPECT_TRUE(MouseShown);
  EXPECT_FALSE(MouseReshowPending);
  EXPECT_EQ(M().mouse.Calls(1), 2u);
}

// The divisor is the reset position divided by 160 without remainder, but at least 1: 320 gives 2,
// 319 gives 1, 480 gives 3, and 100 or 0 would give 0 and become 1.
TEST_F(MouseDriverTest, DivisorComesFromTheResetPosition) {
  struct Case {
    uint16_t resetX;
    int16_t divisor;
  } cases[] = {{320, 2}, {160, 1}, {319, 1}, {480, 3}, {100, 1}, {0, 1}};
  for (const Case& c : cases) {
    BootWith(true, c.resetX);
    ASSERT_EQ(DetectMouse(), 2);
    SetMouseXDivisor();
    EXPECT_EQ(MouseXDivisor, c.divisor) << "reset x " << c.resetX;
  }
}

// Buttons 5 is left and middle together, bits 1 and 4.
TEST_F(MouseDriverTest, GetMouseReportsDriverUnitsAndAllButtonBits) {
  DetectMouse();
  M().mouse.SetPosition(600, 150);
  M().mouse.SetButtons(5);
  uint16_t buttons = 0;
  int16_t x = 0, y = 0;
  GetMouse(buttons, x, y);
  EXPECT_EQ(buttons, 5);
  EXPECT_EQ(x, 600);
  EXPECT_EQ(y, 150);
}

// From the reset position (320, 100), 10 units across count as 10 and one line down counts as 2.
TEST_F(MouseDriverTest, MotionReadsTheCounters) {
  DetectMouse();
  M().mouse.SetPosition(330, 101);
  int16_t h = 0, v = 0;
  GetMouseMotion(h, v);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(v, 2);
}

// WaitMouseRelease reads the buttons until neither left nor right is held; the middle button
// never keeps it waiting. The reads are polls 2, 3, ... after the detection's reset at poll 1;
// a change set at a poll is what that poll's read sees.
TEST_F(MouseDriverTest, WaitMouseReleaseWaitsForLeftAndRightOnly) {
  // From the given poll onwards the buttons are set to this value.
  struct Change {
    uint32_t Poll;
    uint16_t Buttons;
  };
  // Reads is the number of function 3 calls expected. In the last case reads happen at polls 2 to
  // 10, which makes nine: at poll 5 left is released but right still holds the wait, and at poll
  // 10 only the middle button remains.
  struct Case {
    const char* What;
    uint16_t Held;
    std::vector<Change> Changes;
    uint32_t Reads;
  } cases[] = {
      {"nothing held", 0, {}, 1},
      {"the middle button alone", 4, {}, 1},
      {"left, let go at the third read", 1, {{4, 0}}, 3},
      {"right, let go for the middle at the fifth read", 2, {{6, 4}}, 5},
      {"left and right, let go one after the other", 3, {{5, 2}, {10, 4}}, 9},
  };
  for (const Case& c : cases) {
    // A new machine for each case, so the poll numbers and call counts start from zero again.
    BootWith(true);
    DetectMouse();
    M().mouse.SetButtons(c.Held);
    // The host is attached after detection, so its first poll is the first button read.
    PollHost host([&c](pc::Machine& m) {
      for (const Change& change : c.Changes)
        if (m.polls == change.Poll) m.mouse.SetButtons(change.Buttons);
    });
    M().host = &host;
    WaitMouseRelease();
    EXPECT_EQ(M().mouse.Calls(3), c.Reads) << c.What;
    // The host is local to this pass of the loop, so it is detached before it is destroyed.
    M().host = nullptr;
  }
}

// Screen pixels and driver units: two units to a pixel across (so always even), and back to the
// pixel under any unit.
TEST(MouseDriverUnits, AreTwoToAPixelAcross) {
  // The last check in the loop takes the odd unit of the pair: units 638 and 639 both belong to
  // pixel 319.
  struct Case {
    int pixel, units;
  };
  for (const Case c : {Case{0, 0}, Case{1, 2}, Case{55, 110}, Case{160, 320}, Case{319, 638}}) {
    EXPECT_EQ(pc::MouseDriverEmu::UnitsFromPixel(c.pixel), c.units) << c.pixel;
    EXPECT_EQ(pc::MouseDriverEmu::PixelFromUnits(c.units), c.pixel) << c.units;
    EXPECT_EQ(pc::MouseDriverEmu::PixelFromUnits(c.units + 1), c.pixel) << c.units + 1;
  }
}

}  // namespace
