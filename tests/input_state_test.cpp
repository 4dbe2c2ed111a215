// KeyInput and InputState: one poll of the keyboard service and the mouse per Update.
#include "toolkit/input_state.h"

#include <string>

#include "input/mouse_driver.h"
#include "platform/keyboard_hardware.h"
#include "platform/pc_keys.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/poll_host.h"

namespace {

// Runs each test on a machine whose mouse has already been detected. Detection results belong to
// one boot, so a test that boots again and uses the mouse must call Detect again.
class InputStateTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Detect();
  }
  void Detect() {
    ResetMouseDriverState();
    InitMouseDriver();
    DetectMouse();
  }
  // Sends press and release together, which leaves the key waiting until a poll reads it. The
  // assertion for an unknown name leaves only this helper; the calling test carries on.
  void Tap(const std::string& name) {
    const pc::PcKey key = pc::KeyByName(name);
    ASSERT_NE(key.make, 0) << name;
    pc::KeyEvent(M(), key, true);
    pc::KeyEvent(M(), key, false);
  }
  // Sends only one half of a keystroke, so a modifier can stay down around a Tap.
  void Hold(const std::string& name, bool down) { pc::KeyEvent(M(), pc::KeyByName(name), down); }
};

TEST_F(InputStateTest, InitTakesItsArgumentsAndTheMousePositionUndivided) {
  M().mouse.SetPosition(500, 120);
  // The driver says 1 and the argument says 2, so the check on Buttons shows which of them was
  // used.
  M().mouse.SetButtons(1);
  InputState s(0x41, true, 2);
  EXPECT_EQ(s.Key, 0x41);
  EXPECT_TRUE(s.Extended);
  EXPECT_EQ(s.Buttons, 2) << "from the argument, not the driver";
  EXPECT_EQ(s.X, 500);
  EXPECT_EQ(s.Y, 120);
}

TEST_F(InputStateTest, PollKeyReadsOneKeyPerPoll) {
  // An extended key reads as 0 followed by its code, yet must use up a single poll: "up" gives
  // 0x48 with Extended set, and the next poll already finds nothing.
  struct Case {
    const char* typed;                        // keys typed before the first poll, space-separated
    std::vector<std::pair<int, bool>> polls;  // Key and Extended at each poll
  } cases[] = {
      {"", {{NoKey, false}}},
      {"a", {{'a', false}, {NoKey, false}}},
      {"up", {{0x48, true}, {NoKey, false}}},
      {"f10", {{0x44, true}}},
      // Two ordinary keys at one poll: the first, then the second at the next poll.
      {"y n", {{'y', false}, {'n', false}, {NoKey, false}}},
      {"y left", {{'y', false}, {0x4B, true}, {NoKey, false}}},
      {"down 7", {{0x50, true}, {'7', false}}},
  };
  for (const Case& c : cases) {
    Boot();
    std::string list = c.typed;
    for (size_t at = 0; at < list.size();) {
      // Without a further space, find returns npos and min cuts it to the list's length. For "y n"
      // the words are 0 to 1 and 2 to 3, then at becomes 4 and the loop ends.
      const size_t end = std::min(list.find(' ', at), list.size());
      Tap(list.substr(at, end - at));
      at = end + 1;
    }
    // No case expects this pair at its first poll, so PollKey has to write the fields even when no
    // key is waiting.
    KeyInput k(0x55, true);
    for (const auto& [key, extended] : c.polls) {
      k.PollKey();
      EXPECT_EQ(k.Key, key) << c.typed;
      EXPECT_EQ(k.Extended, extended) << c.typed;
      EXPECT_EQ(k.HasKey(), key != NoKey) << c.typed;
    }
  }
}

TEST_F(InputStateTest, AKeyWhoseCodeIsOneLooksLikeNoKey) {
  Hold("ctrl", true);
  Tap("a");  // Ctrl-A: character 1
  Hold("ctrl", false);
  KeyInput k(NoKey, false);
  k.PollKey();
  EXPECT_EQ(k.Key, 1);
  // HasKey only compares Key with NoKey, which is also 1, so this keystroke is consumed without
  // being reported.
  EXPECT_FALSE(k.HasKey());
  EXPECT_FALSE(pc::KeyPressed()) << "it was read all the same";
}

TEST_F(InputStateTest, DrainKeysDropsEverythingWaiting) {
  Tap("a");
  Tap("f1");
  Tap("b");
  // Starts with a key set, so the checks below fail unless DrainKeys also resets the fields.
  KeyInput k('x', true);
  k.DrainKeys();
  EXPECT_FALSE(pc::KeyPressed());
  EXPECT_EQ(k.Key, NoKey);
  EXPECT_FALSE(k.Extended);
}

TEST_F(InputStateTest, UpdateKeepsThePreviousPositionAndTheTwoButtons) {
  // Only the two lowest driver bits survive: 5 becomes 1, 7 becomes 3 and 4 becomes 0.
  struct Case {
    uint16_t driverButtons;
    int16_t buttons;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 1}, {7, 3}};
  InputState s(NoKey, false, 0);
  for (const Case& c : cases) {
    M().mouse.SetPosition(100 + c.driverButtons * 2, 50 + c.driverButtons);
    M().mouse.SetButtons(c.driverButtons);
    // Taken before Update, which must save the old position before it reads the new one.
    const int16_t x = s.X, y = s.Y;
    s.Update();
    EXPECT_EQ(s.PrevX, x);
    EXPECT_EQ(s.PrevY, y);
    EXPECT_EQ(s.X, 100 + c.driverButtons * 2);
    EXPECT_EQ(s.Y, 50 + c.driverButtons);
    EXPECT_EQ(s.Buttons, c.buttons) << "driver bits " << c.driverButtons;
    EXPECT_EQ(s.MouseDown(), c.buttons > 0);
  }
}

TEST_F(InputStateTest, WithoutAMouseThePositionStaysOffTheScreenAndNoButtonIsHeld) {
  pc::MachineOptions options;
  options.mouse = false;
  Boot(options);
  Detect();
  InputState s(NoKey, false, 0);
  s.Update();
  EXPECT_EQ(s.X, kNoMousePosition);
  EXPECT_EQ(s.Y, kNoMousePosition);
  // Update moved the constructor's X here, so the constructor must have stored the off-screen
  // value too.
  EXPECT_EQ(s.PrevX, kNoMousePosition);
  EXPECT_EQ(s.Buttons, 0);
  EXPECT_FALSE(s.Pending());
}

TEST_F(InputStateTest, PendingIsAKeyOrAButton) {
  InputState s(NoKey, false, 0);
  s.Update();
  EXPECT_FALSE(s.Pending());
  Tap("a");
  s.Update();
  EXPECT_TRUE(s.Pending());
  M().mouse.SetButtons(2);
  // This poll finds no key and sets Key back to NoKey, so Pending now rests on the button alone.
  s.Update();
  EXPECT_TRUE(s.Pending());
  M().mouse.SetButtons(4);
  s.Update();
  EXPECT_FALSE(s.Pending()) << "the middle button does not count";
}

TEST_F(InputStateTest, FlushDrainsTypedAheadKeysAndWaitsForTheButton) {
  Tap("a");
  Tap("b");
  Tap("up");
  M().mouse.SetButtons(1);
  uint64_t releasedAt = 0;
  // Releases the button from inside the polling. Without it the button would stay down and Flush
  // would never finish.
  PollHost host([&](pc::Machine& m) {
    if (m.polls == 20) {
      m.mouse.SetButtons(0);
      releasedAt = m.polls;
    }
  });
  M().host = &host;
  // The arguments describe idle input, so Flush has to run Update before it first asks Pending, or
  // it would stop at once.
  InputState s(NoKey, false, 0);
  s.Flush();
  EXPECT_EQ(releasedAt, 20u) << "Flush waited for the release";
  EXPECT_GT(M().polls, releasedAt);
  EXPECT_EQ(s.Key, NoKey);
  EXPECT_FALSE(s.Extended);
  EXPECT_EQ(s.Buttons, 0);
  EXPECT_FALSE(pc::KeyPressed());
}

TEST_F(InputStateTest, FlushCatchesKeysTypedWhileItWaits) {
  M().mouse.SetButtons(2);
  PollHost host([&](pc::Machine& m) {
    // Arrives before the release at poll 15, while Flush is still looping, so a drain done only at
    // the start would miss it.
    if (m.polls == 10) pc::KeyEvent(m, pc::KeyByName("esc"), true);
    if (m.polls == 15) m.mouse.SetButtons(0);
  });
  M().host = &host;
  InputState s(NoKey, false, 0);
  s.Flush();
  EXPECT_FALSE(pc::KeyPressed());
  EXPECT_FALSE(s.Pending());
}

// The operations reach each other through the method table: a descendant's MouseDown is what
// Pending asks, and its Update is what Flush runs.
class CountingInput : public InputState {
 public:
  CountingInput() : InputState(NoKey, false, 0) {}
  void Update() override {
    ++updates;
    InputState::Update();
  }
  // Says true as many times as downAnswers was set to, then false; the count goes on below zero,
  // which still reads as false.
  bool MouseDown() override { return downAnswers-- > 0; }
  int updates = 0;
  int downAnswers = 0;
};

TEST_F(InputStateTest, PendingAndFlushGoThroughTheMethodTable) {
  CountingInput s;
  s.downAnswers = 2;
  EXPECT_TRUE(s.Pending());
  // Set again because the Pending call above used up one answer. Flush then runs Update, true,
  // Update, true, Update, false: three updates.
  s.downAnswers = 2;
  s.Flush();
  EXPECT_EQ(s.updates, 3) << "one Update, then one per pass while Pending";
}

TEST_F(InputStateTest, CreatedAndReleasedOnTheProgramHeap) {
  const int32_t before = pc::MemAvail();
  auto* s = new InputState(NoKey, false, 0);
  EXPECT_LT(pc::MemAvail(), before);
  // Gives the object's memory back as well, so s must not be used afterwards.
  s->Done(true);
  EXPECT_EQ(pc::MemAvail(), before);
}

TEST_F(InputStateTest, CreatingItWithTheHeapExhaustedIsARunTimeError) {
  pc::MachineOptions options;
  // Too little for one InputState, so the allocation itself must end the program.
  options.heapBytes = 16;
  Boot(options);
  Detect();
  EXPECT_EQ(Ends([] { new InputState(NoKey, false, 0); }), pc::kHeapOverflow);
}

}  // namespace
