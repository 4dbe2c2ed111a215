// The keyboard controller, the BIOS's interrupt 9 handler with its keyboard buffer, and the
// console service read from it.
#include <sstream>
#include <string>
#include <vector>

#include "platform/keyboard_hardware.h"
#include "platform/pc_keys.h"
#include "tests/support/machine_fixture.h"

namespace {

// Outlives the single test, so a test that uses it clears it first.
std::vector<uint8_t> seenBytes;
void RecordingHandler() { seenBytes.push_back(pc::PortIn(0x60)); }

// Splits at white space; an empty string gives no names, which is how a case says that no key is
// involved.
std::vector<std::string> Names(const std::string& list) {
  std::istringstream in(list);
  std::vector<std::string> names;
  for (std::string name; in >> name;) names.push_back(name);
  return names;
}

class BiosKeyboardTest : public MachineTest {
 protected:
  pc::KeyboardHardware& Kb() { return M().keyboard; }
  // A misspelt name yields make 0 and fails here. The assertion returns from this helper only, so
  // the calling test goes on.
  void Key(const std::string& name, bool down) {
    const pc::PcKey key = pc::KeyByName(name);
    ASSERT_NE(key.make, 0) << name;
    pc::KeyEvent(M(), key, down);
  }
  void Tap(const std::string& name) {
    Key(name, true);
    Key(name, false);
  }
  // Everything the console service hands out until nothing is waiting.
  std::vector<int> ReadAll() {
    // An extended key adds two entries, 0 and then its scan code. The cast keeps each code within
    // 0-255.
    std::vector<int> codes;
    while (pc::KeyPressed()) codes.push_back(static_cast<uint8_t>(pc::ReadKey()));
    return codes;
  }
};

TEST_F(BiosKeyboardTest, DataPortLatchesTheByteOfTheCurrentInterrupt) {
  std::vector<std::pair<uint8_t, uint8_t>> reads;
  // The handler below captures nothing; a static pointer can be named in it without a capture and
  // leads it to the local vector.
  static std::vector<std::pair<uint8_t, uint8_t>>* out;
  out = &reads;
  M().ivt[9] = [] {
    // Two reads within one interrupt must give the same byte: reading does not use it up.
    const uint8_t first = pc::PortIn(0x60);
    out->emplace_back(first, pc::PortIn(0x60));
  };
  // 0x1E is the make code of "a" and 0x9E, 80h more, its break code.
  M().keyboard.Deliver(M(), 0x1E);
  M().keyboard.Deliver(M(), 0x9E);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0], std::make_pair(uint8_t{0x1E}, uint8_t{0x1E}));
  EXPECT_EQ(reads[1], std::make_pair(uint8_t{0x9E}, uint8_t{0x9E}));
  // The byte stays latched after the interrupt.
  EXPECT_EQ(pc::PortIn(0x60), 0x9E);
}

TEST_F(BiosKeyboardTest, Bit7OfPort61PulsedIsOneAcknowledgement) {
  pc::PortOut(0x61, 0x0C);
  EXPECT_EQ(Kb().Acknowledgements(), 0u);
  // 8Ch is 0Ch with bit 7 raised; the other bits keep their values throughout the pulse. The
  // acknowledgement is expected once the bit has dropped again.
  pc::PortOut(0x61, 0x8C);
  EXPECT_EQ(pc::PortIn(0x61), 0x8C);
  pc::PortOut(0x61, 0x0C);
  EXPECT_EQ(Kb().Acknowledgements(), 1u);
  EXPECT_EQ(pc::PortIn(0x61), 0x0C);
  // Writing the value without the pulse acknowledges nothing.
  pc::PortOut(0x61, 0x0C);
  EXPECT_EQ(Kb().Acknowledgements(), 1u);
}

TEST_F(BiosKeyboardTest, ResetCommandIsAnsweredWithFAhThenAAhThroughInterrupt9) {
  seenBytes.clear();
  M().ivt[9] = &RecordingHandler;
  // Both answers are expected as soon as the write returns, each through its own run of the
  // handler.
  pc::PortOut(0x60, 0xFF);
  EXPECT_EQ(seenBytes, (std::vector<uint8_t>{0xFA, 0xAA}));
  // Other bytes written to the data port are not commands the keyboard answers.
  pc::PortOut(0x60, 0xED);
  EXPECT_EQ(seenBytes.size(), 2u);
}

// The break code of a grey key carries the prefix too: "up" is E0h 48h going down and E0h C8h
// coming up, while "kp8" sends 48h alone.
TEST_F(BiosKeyboardTest, KeyEventSendsThePrefixOnlyForGreyKeys) {
  struct Case {
    const char* name;
    bool down;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a", true, {0x1E}},
      {"a", false, {0x9E}},
      {"up", true, {0xE0, 0x48}},
      {"up", false, {0xE0, 0xC8}},
      {"kp8", true, {0x48}},
      {"rctrl", true, {0xE0, 0x1D}},
      {"kpenter", false, {0xE0, 0x9C}},
  };
  // The recording handler takes the place of the BIOS's, so the bytes are seen as sent and no
  // keystroke is made of them.
  M().ivt[9] = &RecordingHandler;
  for (const Case& c : cases) {
    seenBytes.clear();
    Key(c.name, c.down);
    EXPECT_EQ(seenBytes, c.bytes) << c.name << (c.down ? " down" : " up");
  }
}

// The high byte is the scan code, the low byte the character: "a" is 1Eh and 61h, so 0x1E61, and
// with Ctrl the character becomes 01h. Shift reverses Caps Lock for letters and Num Lock for the
// keypad, so either pair together gives the plain result. A grey key is stored without its prefix:
// "up" and "kp8" both give 0x4800 while Num Lock is off.
TEST_F(BiosKeyboardTest, KeystrokesBecomeTheStandardCharacterAndScanCodePairs) {
  struct Case {
    const char* toggles;  // lock keys pressed and released first
    const char* held;     // keys held while the key is pressed
    const char* key;
    uint16_t word;  // scan << 8 | character; 0: nothing stored
  } cases[] = {
      {"", "", "a", 0x1E61},
      {"", "lshift", "a", 0x1E41},
      {"", "rshift", "q", 0x1051},
      {"capslock", "", "a", 0x1E41},
      {"capslock", "lshift", "a", 0x1E61},
      {"capslock", "", "1", 0x0231},
      {"", "ctrl", "a", 0x1E01},
      {"", "rctrl", "c", 0x2E03},
      {"", "alt", "a", 0x1E00},
      {"", "ralt", "x", 0x2D00},
      {"", "", "1", 0x0231},
      {"", "lshift", "1", 0x0221},
      {"", "alt", "1", 0x7800},
      {"", "", "minus", 0x0C2D},
      {"", "lshift", "equals", 0x0D2B},
      {"", "", "semicolon", 0x273B},
      {"", "", "comma", 0x332C},
      {"", "", "period", 0x342E},
      {"", "", "slash", 0x352F},
      {"", "", "esc", 0x011B},
      {"", "", "enter", 0x1C0D},
      {"", "ctrl", "enter", 0x1C0A},
      {"", "", "kpenter", 0x1C0D},
      {"", "", "kpslash", 0x352F},
      {"", "", "space", 0x3920},
      {"", "", "tab", 0x0F09},
      {"", "lshift", "tab", 0x0F00},
      {"", "", "backspace", 0x0E08},
      {"", "", "f1", 0x3B00},
      {"", "", "f10", 0x4400},
      {"", "lshift", "f1", 0x5400},
      {"", "ctrl", "f2", 0x5F00},
      {"", "alt", "f10", 0x7100},
      {"", "", "up", 0x4800},
      {"", "", "kp8", 0x4800},
      {"numlock", "", "kp8", 0x4838},
      {"numlock", "lshift", "kp8", 0x4800},
      {"", "lshift", "kp8", 0x4838},
      {"numlock", "", "up", 0x4800},
      {"numlock", "", "pgdn", 0x5100},
      {"", "", "home", 0x4700},
      {"", "ctrl", "left", 0x7300},
      {"", "", "kpminus", 0x4A2D},
      {"", "", "kpplus", 0x4E2B},
      {"", "", "kp5", 0},
      {"numlock", "", "kp5", 0x4C35},
      {"", "alt", "up", 0},
  };
  for (const Case& c : cases) {
    // Every case counts on cleared lock states and an empty buffer. Without a fresh start the
    // second "capslock" case would switch the lock off again and get 0x1E41 instead of 0x1E61.
    Boot();
    for (const std::string& name : Names(c.toggles)) Tap(name);
    // The held keys go down before the tested key and come up after it, so their state covers its
    // whole press.
    for (const std::string& name : Names(c.held)) Key(name, true);
    Key(c.key, true);
    Key(c.key, false);
    for (const std::string& name : Names(c.held)) Key(name, false);
    const std::string what = std::string(c.toggles) + " / " + c.held + " / " + c.key;
    if (c.word == 0) {
      EXPECT_EQ(Kb().BufferedKeys(), 0) << what;
    } else {
      // Exactly one word: neither the releases nor the lock and shift keys may add any.
      ASSERT_EQ(Kb().BufferedKeys(), 1) << what;
      EXPECT_EQ(Kb().BufferedKey(0), c.word) << what;
    }
  }
}

// Both Ctrl keys share the kCtrl flag, so it may drop only when the second one is released. The
// Shift keys have a flag each, and those change independently.
TEST_F(BiosKeyboardTest, ShiftStatesFollowBothKeysOfAPair) {
  Key("ctrl", true);
  Key("rctrl", true);
  Key("ctrl", false);
  EXPECT_TRUE(Kb().ShiftFlags() & pc::KeyboardHardware::kCtrl) << "right Ctrl still held";
  Key("rctrl", false);
  EXPECT_FALSE(Kb().ShiftFlags() & pc::KeyboardHardware::kCtrl);

  Key("lshift", true);
  EXPECT_EQ(Kb().ShiftFlags(), pc::KeyboardHardware::kLeftShift);
  Key("rshift", true);
  Key("lshift", false);
  EXPECT_EQ(Kb().ShiftFlags(), pc::KeyboardHardware::kRightShift);
  Key("rshift", false);
  EXPECT_EQ(Kb().ShiftFlags(), 0);
}

TEST_F(BiosKeyboardTest, LockKeysToggleOncePerPressEvenWhenTheKeyRepeats) {
  Key("capslock", true);
  // A repeat is another make code with no break code in between, which is how it can be told from
  // a new press.
  Key("capslock", true);  // typematic repeat
  Key("capslock", true);
  Key("capslock", false);
  EXPECT_EQ(Kb().ShiftFlags(), pc::KeyboardHardware::kCapsLock);
  // The key was released before this, so the tap counts as a new press and turns the lock off.
  Tap("capslock");
  EXPECT_EQ(Kb().ShiftFlags(), 0);
  Tap("numlock");
  Tap("scrolllock");
  EXPECT_EQ(Kb().ShiftFlags(), pc::KeyboardHardware::kNumLock | pc::KeyboardHardware::kScrollLock);
  // Lock keys change the flags but leave no keystroke for the program to read.
  EXPECT_EQ(Kb().BufferedKeys(), 0);
}

TEST_F(BiosKeyboardTest, FakeShiftsAroundGreyKeysAreIgnored) {
  // What a keyboard sends for the grey Home key while Num Lock is on: a fake left Shift press
  // around it, all behind the prefix.
  for (uint8_t b : {0xE0, 0x2A, 0xE0, 0x47, 0xE0, 0xC7, 0xE0, 0xAA}) Kb().Deliver(M(), b);
  // AAh behind the prefix is the fake Shift's break code, 2Ah + 80h. Of the eight bytes only the
  // make code 47h leaves a trace, one Home keystroke.
  EXPECT_EQ(Kb().ShiftFlags(), 0);
  ASSERT_EQ(Kb().BufferedKeys(), 1);
  EXPECT_EQ(Kb().BufferedKey(0), 0x4700);
}

// None of these bytes may pass for a key, although all but 00h have bit 7 set as break codes do.
TEST_F(BiosKeyboardTest, CommandAnswersStoreNothing) {
  for (uint8_t b : {0xFA, 0xFE, 0x00, 0xFF, 0xE1}) Kb().Deliver(M(), b);
  EXPECT_EQ(Kb().BufferedKeys(), 0);
  EXPECT_EQ(Kb().ShiftFlags(), 0);
}

// F1 is stored as 0x3B00. Its character is 0, so the console hands out the scan code as a second
// read; "a" has a character and takes one read only.
TEST_F(BiosKeyboardTest, ConsoleGivesAnExtendedKeyAsZeroThenItsScanCode) {
  Tap("f1");
  Tap("a");
  ASSERT_TRUE(pc::KeyPressed());
  EXPECT_EQ(pc::ReadKey(), 0);
  ASSERT_TRUE(pc::KeyPressed()) << "the scan code waits after the zero";
  EXPECT_EQ(pc::ReadKey(), 0x3B);
  ASSERT_TRUE(pc::KeyPressed());
  EXPECT_EQ(pc::ReadKey(), 'a');
  EXPECT_FALSE(pc::KeyPressed());
}

// A full buffer loses the newest key, not the oldest: "a" to "o" are read back in order and "p" is
// gone.
TEST_F(BiosKeyboardTest, BufferHoldsFifteenKeysAndDropsTheSixteenth) {
  const std::string keys = "abcdefghijklmnop";  // sixteen keys
  // Each letter is also the name of its key, so one character makes a whole name.
  for (char c : keys) Tap(std::string(1, c));
  EXPECT_EQ(Kb().BufferedKeys(), 15);
  std::vector<int> expected(keys.begin(), keys.begin() + 15);
  EXPECT_EQ(ReadAll(), expected);
  // Room again once read: the buffer goes round.
  Tap("z");
  EXPECT_EQ(ReadAll(), std::vector<int>{'z'});
}

TEST_F(BiosKeyboardTest, NothingReachesTheBufferWhenInterrupt9DoesNotPassItOn) {
  // This handler neither reads the port nor calls the BIOS's handler, so no keystroke can be
  // stored.
  M().ivt[9] = [] {};
  Tap("a");
  EXPECT_FALSE(pc::KeyPressed());
  // Still counted as delivered: the make code 1Eh and the break code 9Eh.
  EXPECT_EQ(Kb().BytesDelivered(), 2u);
}

// The call must return rather than wait. Zero is also the first half of an extended key, so only
// KeyPressed tells the two apart.
TEST_F(BiosKeyboardTest, ReadKeyWithoutAnythingWaitingAndNoHostAnswersZero) { EXPECT_EQ(pc::ReadKey(), 0); }

}  // namespace
