// The pointer and buttons on their way to the mouse driver, and what the host notices the
// program has changed between two polls.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/common/change_watch.h"
#include "hosts/common/mouse_feed.h"
#include "platform/keyboard_hardware.h"
#include "platform/machine.h"
#include "platform/pc_keys.h"

namespace window_host {
namespace {

// The test plays both sides: it pushes host pointer states into the feed, lets Deliver hand them
// to the driver, and looks as the program does only where Read() is called.
class MouseFeedTest : public ::testing::Test {
 protected:
  pc::MouseDriverEmu mouse{true, 320, 100};
  MouseFeed feed;
  // What the program reads with function 3.
  uint16_t Read() {
    pc::MouseRegisters regs;
    regs.AX = 3;
    mouse.Interrupt(regs);
    // Function 3 returns the buttons in BX, bit 0 for the left and bit 1 for the right; the
    // position is checked on the driver itself.
    return regs.BX;
  }
};

TEST_F(MouseFeedTest, AClickDeliveredInOneBatchIsReadPressedThenReleased) {
  feed.Push({110, 17, 0});
  feed.Push({110, 17, 1});
  feed.Push({110, 17, 0});
  std::vector<uint16_t> seen;
  // The first pass hands on the motion and the press, so it reads 1. That read lets the release
  // through on the second pass, and the last two find nothing waiting.
  for (int pass = 0; pass < 4; ++pass) {
    feed.Deliver(mouse);
    seen.push_back(Read());
  }
  EXPECT_EQ(seen, (std::vector<uint16_t>{1, 0, 0, 0}));
  EXPECT_EQ(mouse.X(), 110);
  EXPECT_EQ(mouse.Y(), 17);
}

TEST_F(MouseFeedTest, NothingAfterAButtonChangeGoesOnUntilTheProgramHasRead) {
  feed.Push({200, 50, 2});
  feed.Push({300, 60, 0});
  // Deliver returns whether it handed anything on. The press passes at once because no earlier
  // button change is still unread.
  EXPECT_TRUE(feed.Deliver(mouse));
  EXPECT_FALSE(feed.Deliver(mouse));  // no read yet: the release and its motion wait
  EXPECT_EQ(mouse.Buttons(), 2);
  EXPECT_EQ(mouse.X(), 200);
  EXPECT_TRUE(feed.Pending());
  // The value is ignored; the call itself is what frees the waiting release.
  Read();
  EXPECT_TRUE(feed.Deliver(mouse));
  EXPECT_EQ(mouse.Buttons(), 0);
  EXPECT_EQ(mouse.X(), 300);
  EXPECT_FALSE(feed.Pending());
}

TEST_F(MouseFeedTest, MotionAloneGoesStraightOnAndHeldBackMotionIsMerged) {
  feed.Push({10, 10, 0});
  EXPECT_TRUE(feed.Deliver(mouse));
  feed.Push({20, 20, 0});
  EXPECT_TRUE(feed.Deliver(mouse));
  EXPECT_EQ(mouse.X(), 20);
  // A press, then a drag while the program has not looked: one state waits, the latest.
  feed.Push({20, 20, 1});
  feed.Deliver(mouse);
  // Twenty motions with the same button held, x 22 to 60. They merge, so a single Deliver after
  // the read empties the feed.
  for (int x = 22; x <= 60; x += 2) feed.Push({x, 30, 1});
  Read();
  feed.Deliver(mouse);
  EXPECT_EQ(mouse.X(), 60);
  EXPECT_EQ(mouse.Y(), 30);
  EXPECT_FALSE(feed.Pending());
}

TEST_F(MouseFeedTest, ForcingHandsOnAChangeTheProgramDidNotRead) {
  feed.Push({0, 0, 1});
  feed.Push({0, 0, 0});
  feed.Deliver(mouse);
  EXPECT_EQ(mouse.Buttons(), 1);
  // No Read() has come since the press, so Deliver would hold the release back; Force passes it
  // regardless.
  EXPECT_TRUE(feed.Force(mouse));
  EXPECT_EQ(mouse.Buttons(), 0);
  EXPECT_FALSE(feed.Pending());
}

TEST_F(MouseFeedTest, ABacklogOfUnreadClicksIsBounded) {
  // The button bit flips on every push, so these states cannot be merged as plain motion.
  for (int i = 0; i < 1000; ++i) feed.Push({0, 0, static_cast<uint16_t>(i % 2)});
  int reads = 0;
  // The limit of 2000 ends the loop even if the feed never drains.
  while (feed.Pending() && reads < 2000) {
    feed.Deliver(mouse);
    Read();
    ++reads;
  }
  EXPECT_FALSE(feed.Pending());
  EXPECT_LE(reads, 64);
}

class ChangeWatchTest : public ::testing::Test {
 protected:
  pc::Machine machine;
  ChangeWatch watch;
  void SetUp() override {
    machine.vga.SetMode(0x13);
    // Look reports what changed since the look before, so this one absorbs the mode set and each
    // test starts from a settled picture.
    watch.Look(machine, true);
  }
  void MouseCall(uint16_t function) {
    pc::MouseRegisters regs;
    regs.AX = function;
    machine.mouse.Interrupt(regs);
  }
};

TEST_F(ChangeWatchTest, NothingDoneIsNothingChanged) {
  const Changes c = watch.Look(machine, true);
  EXPECT_FALSE(c.visible);
  EXPECT_FALSE(c.any);
}

TEST_F(ChangeWatchTest, EveryChangeToThePictureIsSeenOnce) {
  struct Case {
    const char* what;
    void (*change)(pc::Machine&);
  };
  // The cases share one machine, and the second look of each is the baseline for the next. A mode
  // 13h screen is 320 x 200 = 64000 bytes, so 63999 is its last pixel; the XOR changes a byte
  // whatever it held.
  const Case cases[] = {
      {"the last pixel", [](pc::Machine& m) { m.vga.memory[63999] ^= 1; }},
      {"the first pixel", [](pc::Machine& m) { m.vga.memory[0] ^= 0x80; }},
      {"a DAC entry",
       [](pc::Machine& m) {
         const uint8_t rgb[3] = {63, 0, 0};
         m.vga.SetDacBlock(200, 1, rgb);
       }},
      {"the video mode", [](pc::Machine& m) { m.vga.SetMode(0x03); }},
  };
  for (const Case& c : cases) {
    c.change(machine);
    const Changes first = watch.Look(machine, true);
    EXPECT_TRUE(first.visible) << c.what;
    EXPECT_TRUE(first.any) << c.what;
    EXPECT_FALSE(watch.Look(machine, true).visible) << c.what << ", looked at twice";
  }
}

TEST_F(ChangeWatchTest, VideoMemoryWaitsForTheLookThatAsksForIt) {
  machine.vga.memory[31999] ^= 1;
  // Passing false leaves video memory unexamined, and these looks must not mark the change as
  // seen.
  EXPECT_FALSE(watch.Look(machine, false).visible);
  EXPECT_FALSE(watch.Look(machine, false).any);
  const Changes looked = watch.Look(machine, true);
  EXPECT_TRUE(looked.visible) << "a change seen by no look was lost";
  EXPECT_TRUE(looked.any);
  EXPECT_FALSE(watch.Look(machine, true).visible);
  // The DAC is known without looking at the bytes.
  const uint8_t rgb[3] = {0, 63, 0};
  machine.vga.SetDacBlock(9, 1, rgb);
  EXPECT_TRUE(watch.Look(machine, false).visible);
}

TEST_F(ChangeWatchTest, TheCursorCountsWhileShown) {
  MouseCall(0);
  // Absorbs whatever the reset changed, so the next look can report only the move.
  watch.Look(machine, true);
  machine.mouse.SetPosition(100, 100);
  EXPECT_FALSE(watch.Look(machine, true).visible) << "a hidden cursor moved";
  MouseCall(1);
  const Changes shown = watch.Look(machine, true);
  EXPECT_TRUE(shown.visible);
  machine.mouse.SetPosition(102, 100);
  EXPECT_TRUE(watch.Look(machine, true).visible) << "a shown cursor moved";
}

TEST_F(ChangeWatchTest, AKeyTakenOrAHideThatShowsNothingStillCountsAsActivity) {
  pc::MachineScope scope(machine);
  pc::KeyEvent(machine, pc::KeyByName("a"), true);
  // Absorbs the key press, leaving only the program's taking of the key for the next look.
  watch.Look(machine, true);
  (void)machine.keyboard.BiosReadKey();
  Changes c = watch.Look(machine, true);
  EXPECT_FALSE(c.visible);
  EXPECT_TRUE(c.any);
  MouseCall(0);
  watch.Look(machine, true);
  MouseCall(2);  // hides a cursor that was already hidden: nothing on the screen changes
  c = watch.Look(machine, true);
  EXPECT_FALSE(c.visible);
  EXPECT_TRUE(c.any);
}

}  // namespace
}  // namespace window_host
