#include "input/keyboard_handler.h"

#include "support/exit_chain.h"

KeyStates KeyStateTable;
bool HandlerInstalled;
pc::InterruptHandler SavedKeyboardVector;

namespace {

constexpr uint8_t kKeyboardInterrupt = 9;
constexpr uint16_t kKeyboardData = 0x60;
constexpr uint16_t kSystemControl = 0x61;
constexpr uint8_t kResetCommand = 0xFF;
constexpr uint8_t kBreak = 0x80;
constexpr uint8_t kNoCharacter = 1;

// Make codes of the direction pad, [entry][d]: the letter keys, then the numeric keypad.
constexpr uint8_t kPadCodes[2][10] = {
    {0, 0x2C, 0x2D, 0x2E, 0x1E, 0x1F, 0x20, 0x10, 0x11, 0x12},
    {0, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49},
};

constexpr uint8_t kRowFirstCodes[5] = {0x10, 0x1E, 0x2C, 0x02, 0x3B};
// Row 5, the function keys, stands for no character: the make code is the key's value.
constexpr const char* kRowCharacters[4] = {"QWERTYUIOP", "ASDFGHJKL;", "ZXCVBNM,./", "1234567890"};

struct NamedKey {
  uint8_t KeyStates::*Entry;
  uint8_t Make1;
  uint8_t Make2;      // a second key for the same entry, 0 when there is none
  uint8_t Character;  // 0 when the key stands for no character
};

constexpr NamedKey kNamedKeys[] = {
    {&KeyStates::EscDown, 0x01, 0, 0},        {&KeyStates::MinusDown, 0x0C, 0x4A, '-'},
    {&KeyStates::PlusDown, 0x0D, 0x4E, '+'},  {&KeyStates::BackspaceDown, 0x0E, 0, 0x08},
    {&KeyStates::TabDown, 0x0F, 0, 0},        {&KeyStates::EnterDown, 0x1C, 0, 0x0D},
    {&KeyStates::CtrlDown, 0x1D, 0, 0},       {&KeyStates::LeftShiftDown, 0x2A, 0, 0},
    {&KeyStates::RightShiftDown, 0x36, 0, 0}, {&KeyStates::AltDown, 0x38, 0, 0},
    {&KeyStates::SpaceDown, 0x39, 0, ' '},
};

bool IsMake(const NamedKey& k, uint8_t b) { return b == k.Make1 || (k.Make2 != 0 && b == k.Make2); }
bool IsBreak(const NamedKey& k, uint8_t b) {
  return b == static_cast<uint8_t>(k.Make1 + kBreak) ||
         (k.Make2 != 0 && b == static_cast<uint8_t>(k.Make2 + kBreak));
}

}  // namespace

void InitKeyboardHandler() {
  for (const NamedKey& k : kNamedKeys) KeyStateTable.*k.Entry = 0;
  HandlerInstalled = false;
  AddExitProc(&RemoveKeyboardHandler);
  for (auto& row : KeyStateTable.KeyRows)
    for (uint8_t& key : row) key = 0;
  for (auto& digit : KeyStateTable.DirectionPad) digit[0] = digit[1] = 0;
  InstallKeyboardHandler();
  // The keyboard's answers (FAh, then AAh after its self-test) arrive through the handler.
  pc::PortOut(kKeyboardData, kResetCommand);
}

void InstallKeyboardHandler() {
  if (HandlerInstalled) return;
  SavedKeyboardVector = pc::GetIntVec(kKeyboardInterrupt);
  pc::SetIntVec(kKeyboardInterrupt, &KeyboardInterrupt);
  HandlerInstalled = true;
}

void RemoveKeyboardHandler() {
  if (!HandlerInstalled) return;
  pc::SetIntVec(kKeyboardInterrupt, SavedKeyboardVector);
  HandlerInstalled = false;
}

void KeyboardInterrupt() {
  // The timer may run inside us; the controller holds further keyboard bytes back until the
  // BIOS's end of interrupt.
  pc::EnableInterrupts();
  KeyStates& t = KeyStateTable;
  const uint8_t b = pc::PortIn(kKeyboardData);
  t.LastScan = b;
  t.LastKey = kNoCharacter;
  t.SpecialKey = false;

  // Every comparison is made, with no early exit: a direction-pad letter also belongs to a key
  // row, and the row's later match leaves its character in LastKey.
  for (int entry = 0; entry < 2; ++entry) {
    for (int d = 1; d <= 9; ++d) {
      const uint8_t make = kPadCodes[entry][d];
      if (b == make) {
        t.DirectionPad[d][entry] = 1;
        t.LastKey = b;
        t.SpecialKey = true;
      }
      if (b == static_cast<uint8_t>(make + kBreak)) t.DirectionPad[d][entry] = 0;
    }
  }
  for (int row = 0; row < 5; ++row) {
    for (int key = 0; key < 10; ++key) {
      const uint8_t make = static_cast<uint8_t>(kRowFirstCodes[row] + key);
      if (b == make) {
        t.KeyRows[row][key] = 1;
        if (row < 4) {
          t.LastKey = static_cast<uint8_t>(kRowCharacters[row][key]);
        } else {
          t.SpecialKey = true;
          t.LastKey = make;
        }
      }
      if (b == static_cast<uint8_t>(make + kBreak)) t.KeyRows[row][key] = 0;
    }
  }
  for (const NamedKey& k : kNamedKeys) {
    if (IsMake(k, b)) {
      t.*k.Entry = 1;
      if (k.Character != 0) t.LastKey = k.Character;
      break;
    }
    if (IsBreak(k, b)) {
      t.*k.Entry = 0;
      break;
    }
  }

  (void)pc::PortIn(kKeyboardData);
  // Pulse bit 7 of the system control port: the keyboard interface takes the byte as read.
  const uint8_t control = pc::PortIn(kSystemControl);
  pc::PortOut(kSystemControl, static_cast<uint8_t>(control | 0x80));
  pc::PortOut(kSystemControl, control);
  // The BIOS reads the same byte again, fills its keyboard buffer and ends the interrupt.
  pc::CallInterruptHandler(SavedKeyboardVector);
}

void ResetKeyboardHandlerState() {
  KeyStateTable = {};
  HandlerInstalled = false;
  SavedKeyboardVector = nullptr;
}
