// The system's own interrupt 9 handler: the KeyStateTable, the hand-on to the BIOS, and its
// installation and removal.
#include "input/keyboard_handler.h"

#include <string>
#include <vector>

#include "platform/keyboard_hardware.h"
#include "platform/pc_keys.h"
#include "support/exit_chain.h"
#include "tests/support/machine_fixture.h"

namespace {

// Installs the handler for each test on top of the BIOS one. The exit chain is set up first
// because the handler's removal at program end runs through it.
class KeyboardHandlerTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetExitChainState();
    ResetKeyboardHandlerState();
    InitExitChain();
    InitKeyboardHandler();
  }
  // Sends one half of a keystroke through whatever handler is in vector 9, so the table follows
  // only while ours is installed.
  void Key(const std::string& name, bool down) {
    const pc::PcKey key = pc::KeyByName(name);
    ASSERT_NE(key.make, 0) << name;
    pc::KeyEvent(M(), key, down);
  }
  // Returns a reference to the live table, so each check sees the state after the latest byte.
  const KeyStates& T() { return KeyStateTable; }
};

TEST_F(KeyboardHandlerTest, InitialisationInstallsTheHandlerOverTheBiosAndResetsTheKeyboard) {
  EXPECT_TRUE(HandlerInstalled);
  EXPECT_EQ(M().ivt[9], &KeyboardInterrupt);
  EXPECT_EQ(SavedKeyboardVector, &pc::KeyboardHardware::BiosInt9Handler);
  // The reset's two answers went through the handler, each acknowledged at port 61h.
  EXPECT_EQ(M().keyboard.BytesDelivered(), 2u);
  EXPECT_EQ(M().keyboard.Acknowledgements(), 2u);
  // The last answer to the reset is the self-test result AAh. Its high bit marks a release, so
  // LastKey becomes 1 like after any key let go.
  EXPECT_EQ(T().LastScan, 0xAA);
  EXPECT_EQ(T().LastKey, 1);
  EXPECT_FALSE(T().SpecialKey);
}

TEST_F(KeyboardHandlerTest, InstallingTwiceKeepsTheBiosVectorForTheHandOn) {
  // If a second installation saved the vector again, it would save our own handler, and the
  // hand-on would then call itself without end.
  InstallKeyboardHandler();
  EXPECT_EQ(SavedKeyboardVector, &pc::KeyboardHardware::BiosInt9Handler);
  Key("a", true);
  EXPECT_TRUE(pc::KeyPressed()) << "the BIOS still gets the key";
}

TEST_F(KeyboardHandlerTest, RemovingPutsTheSavedVectorBackOnce) {
  RemoveKeyboardHandler();
  EXPECT_FALSE(HandlerInstalled);
  EXPECT_EQ(M().ivt[9], &pc::KeyboardHardware::BiosInt9Handler);
  M().ivt[9] = nullptr;  // someone else's vector now: a second removal must not touch it
  RemoveKeyboardHandler();
  EXPECT_EQ(M().ivt[9], nullptr);
  // The table no longer follows the keyboard.
  M().ivt[9] = &pc::KeyboardHardware::BiosInt9Handler;
  // Only the BIOS handler sees this press, so EscDown keeps its 0.
  Key("esc", true);
  EXPECT_EQ(T().EscDown, 0);
}

TEST_F(KeyboardHandlerTest, KeypadEightPressAndRelease) {
  Key("kp8", true);
  // The first index is the keypad digit; the second is 1 for the keypad and arrows, and 0 for the
  // letters that form a second pad.
  EXPECT_EQ(T().DirectionPad[8][1], 1);
  EXPECT_EQ(T().LastKey, 0x48);
  EXPECT_TRUE(T().SpecialKey);
  Key("kp8", false);
  EXPECT_EQ(T().DirectionPad[8][1], 0);
  // A release code is the press code plus 80h: 48h becomes C8h. LastKey does not keep the released
  // key but goes to 1.
  EXPECT_EQ(T().LastScan, 0xC8);
  EXPECT_EQ(T().LastKey, 1);
  EXPECT_FALSE(T().SpecialKey);
}

TEST_F(KeyboardHandlerTest, KeysSetTheirEntriesAndLastValues) {
  struct Case {
    const char* key;
    std::vector<const uint8_t*> entries;  // all set while held, clear after the release
    uint8_t lastKey;
    bool special;
  };
  // The cases hold addresses inside the live table, so the same pointers serve for the check while
  // held and the one after the release.
  const KeyStates& t = KeyStateTable;
  const Case cases[] = {
      // The grey arrows come behind E0h and set the keypad's pad entries.
      {"up", {&t.DirectionPad[8][1]}, 0x48, true},
      {"down", {&t.DirectionPad[2][1]}, 0x50, true},
      {"left", {&t.DirectionPad[4][1]}, 0x4B, true},
      {"right", {&t.DirectionPad[6][1]}, 0x4D, true},
      {"kp2", {&t.DirectionPad[2][1]}, 0x50, true},
      {"kp5", {&t.DirectionPad[5][1]}, 0x4C, true},
      {"home", {&t.DirectionPad[7][1]}, 0x47, true},
      {"pgdn", {&t.DirectionPad[3][1]}, 0x51, true},
      // A pad letter is also a row key; the row's character wins.
      {"q", {&t.DirectionPad[7][0], &t.KeyRows[0][0]}, 'Q', true},
      {"c", {&t.DirectionPad[3][0], &t.KeyRows[2][2]}, 'C', true},
      {"s", {&t.DirectionPad[5][0], &t.KeyRows[1][1]}, 'S', true},
      {"p", {&t.KeyRows[0][9]}, 'P', false},
      {"semicolon", {&t.KeyRows[1][9]}, ';', false},
      {"slash", {&t.KeyRows[2][9]}, '/', false},
      {"1", {&t.KeyRows[3][0]}, '1', false},
      {"0", {&t.KeyRows[3][9]}, '0', false},
      {"f1", {&t.KeyRows[4][0]}, 0x3B, true},
      {"f10", {&t.KeyRows[4][9]}, 0x44, true},
      {"esc", {&t.EscDown}, 1, false},
      {"minus", {&t.MinusDown}, '-', false},
      {"kpminus", {&t.MinusDown}, '-', false},
      {"equals", {&t.PlusDown}, '+', false},
      {"kpplus", {&t.PlusDown}, '+', false},
      {"backspace", {&t.BackspaceDown}, 0x08, false},
      {"tab", {&t.TabDown}, 1, false},
      {"enter", {&t.EnterDown}, 0x0D, false},
      {"kpenter", {&t.EnterDown}, 0x0D, false},
      {"ctrl", {&t.CtrlDown}, 1, false},
      {"rctrl", {&t.CtrlDown}, 1, false},
      {"lshift", {&t.LeftShiftDown}, 1, false},
      {"rshift", {&t.RightShiftDown}, 1, false},
      {"alt", {&t.AltDown}, 1, false},
      {"ralt", {&t.AltDown}, 1, false},
      {"space", {&t.SpaceDown}, ' ', false},
      // Keys in no table change only the last values.
      {"v", {&t.KeyRows[2][3]}, 'V', false},
      {"capslock", {}, 1, false},
      {"f11", {}, 1, false},
  };
  // Each key is released before the next is pressed; otherwise the count of set entries would
  // include earlier keys.
  for (const Case& c : cases) {
    Key(c.key, true);
    for (const uint8_t* e : c.entries) EXPECT_EQ(*e, 1) << c.key;
    EXPECT_EQ(T().LastKey, c.lastKey) << c.key;
    EXPECT_EQ(T().SpecialKey, c.special) << c.key;
    // Nothing else in the table is set.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&KeyStateTable);
    // The key entries lie before LastScan, so this offset keeps the last values out of the sum. It
    // depends on the order of the fields in KeyStates.
    const size_t entries = offsetof(KeyStates, LastScan);
    size_t set = 0;
    // A held entry is 1, so the sum is the number of entries set: "q" gives 2 and "capslock" gives
    // 0.
    for (size_t i = 0; i < entries; ++i) set += bytes[i];
    EXPECT_EQ(set, c.entries.size()) << c.key;
    Key(c.key, false);
    for (const uint8_t* e : c.entries) EXPECT_EQ(*e, 0) << c.key << " released";
    EXPECT_EQ(T().LastKey, 1) << c.key << " released";
  }
}

TEST_F(KeyboardHandlerTest, PrefixByteChangesOnlyTheLastValues) {
  Key("kp8", true);
  // E0h has its high bit set like a release, but it must not clear any entry: keypad 8 is still
  // held and stays 1.
  M().keyboard.Deliver(M(), 0xE0);
  EXPECT_EQ(T().LastScan, 0xE0);
  EXPECT_EQ(T().LastKey, 1);
  EXPECT_FALSE(T().SpecialKey);
  EXPECT_EQ(T().DirectionPad[8][1], 1);
}

TEST_F(KeyboardHandlerTest, SelfTestReplyClearsLeftShift) {
  Key("lshift", true);
  ASSERT_EQ(T().LeftShiftDown, 1);
  // Writing FFh to port 60h resets the keyboard, which ends its answer with AAh. That is also the
  // release code of left shift, 2Ah plus 80h, so the entry is cleared although the key was never
  // let go.
  pc::PortOut(0x60, 0xFF);
  EXPECT_EQ(T().LastScan, 0xAA);
  EXPECT_EQ(T().LeftShiftDown, 0);
}

TEST_F(KeyboardHandlerTest, EveryKeystrokeAlsoReachesTheBiosBuffer) {
  // Installation has already caused two acknowledgements, so the test counts from here.
  const uint32_t acksBefore = M().keyboard.Acknowledgements();
  Key("y", true);
  Key("y", false);
  Key("up", true);
  Key("up", false);
  // "y" sends one byte for the press and one for the release; "up" sends two for each because of
  // its E0h prefix: 2 + 4 = 6.
  EXPECT_EQ(M().keyboard.Acknowledgements() - acksBefore, 6u) << "one per byte, the prefixes included";
  ASSERT_TRUE(pc::KeyPressed());
  EXPECT_EQ(pc::ReadKey(), 'y');
  // The arrow takes two reads, 0 and then its scan code. Releases add nothing to the buffer.
  EXPECT_EQ(pc::ReadKey(), 0);
  EXPECT_EQ(pc::ReadKey(), 0x48);
  EXPECT_FALSE(pc::KeyPressed());
}

TEST_F(KeyboardHandlerTest, InitialisationClearsTheTable) {
  // Both keys stay down, so the zeros checked below can only come from the initialisation.
  Key("q", true);
  Key("esc", true);
  // Initialisation runs once per program, over the BIOS's vector: take ours out first.
  RemoveKeyboardHandler();
  InitKeyboardHandler();
  EXPECT_EQ(SavedKeyboardVector, &pc::KeyboardHardware::BiosInt9Handler);
  EXPECT_EQ(T().DirectionPad[7][0], 0);
  EXPECT_EQ(T().KeyRows[0][0], 0);
  EXPECT_EQ(T().EscDown, 0);
}

// A program's end, normal or by run-time error, takes the handler out of the vector.
void EndNormally() {
  // Runs as a whole program on its own machine, so it repeats the fixture's set-up.
  // HandlerInstalled and the saved vector live outside the machine and still hold values from
  // SetUp until they are reset.
  ResetExitChainState();
  ResetKeyboardHandlerState();
  InitExitChain();
  InitKeyboardHandler();
  pc::Halt(0);
}
void EndWithError() {
  ResetExitChainState();
  ResetKeyboardHandlerState();
  InitExitChain();
  InitKeyboardHandler();
  // The error number becomes the program's exit code, which the test compares.
  pc::RunError(pc::kDiskReadError, "test");
}

TEST_F(KeyboardHandlerTest, ExitChainRemovesTheHandlerHoweverTheProgramEnds) {
  for (auto entry : {&EndNormally, &EndWithError}) {
    // A new machine for each way of ending, so the vector checked below was put back by that run.
    pc::Machine machine;
    const int code = pc::Run(machine, entry);
    EXPECT_EQ(code, entry == &EndNormally ? 0 : pc::kDiskReadError);
    EXPECT_FALSE(HandlerInstalled);
    EXPECT_EQ(machine.ivt[9], &pc::KeyboardHardware::BiosInt9Handler);
  }
}

}  // namespace
