#include "platform/keyboard_hardware.h"

#include "platform/machine.h"

namespace pc {

namespace {

// The keyboard's answers to commands.
constexpr uint8_t kAcknowledge = 0xFA;
constexpr uint8_t kSelfTestPassed = 0xAA;
constexpr uint8_t kResetCommand = 0xFF;
constexpr uint8_t kResend = 0xFE;
constexpr uint8_t kPrefixE0 = 0xE0;
constexpr uint8_t kPrefixE1 = 0xE1;
constexpr uint8_t kBreakBit = 0x80;

// The character and scan code words of the standard BIOS tables (scan << 8 | character) for
// each make code, by shift state; 0 where the BIOS stores nothing. Alt combinations and the
// cursor and function keys carry character 0, which the console service turns into the
// extended-key pair.
struct KeyWords {
  uint16_t normal, shift, ctrl, alt;
};

constexpr uint16_t Letter(uint8_t scan, char lower) { return static_cast<uint16_t>(scan << 8 | lower); }

constexpr KeyWords LetterKey(uint8_t scan, char lower) {
  return {Letter(scan, lower), Letter(scan, static_cast<char>(lower - 0x20)),
          Letter(scan, static_cast<char>(lower - 0x60)), static_cast<uint16_t>(scan << 8)};
}

constexpr KeyWords FunctionKey(int n) {  // F1 to F10, n from 0
  return {static_cast<uint16_t>((0x3B + n) << 8), static_cast<uint16_t>((0x54 + n) << 8),
          static_cast<uint16_t>((0x5E + n) << 8), static_cast<uint16_t>((0x68 + n) << 8)};
}

constexpr int kTableSize = 0x59;

constexpr std::array<KeyWords, kTableSize> MakeKeyTable() {
  std::array<KeyWords, kTableSize> t{};
  t[0x01] = {0x011B, 0x011B, 0x011B, 0};
  t[0x02] = {0x0231, 0x0221, 0, 0x7800};
  t[0x03] = {0x0332, 0x0340, 0x0300, 0x7900};
  t[0x04] = {0x0433, 0x0423, 0, 0x7A00};
  t[0x05] = {0x0534, 0x0524, 0, 0x7B00};
  t[0x06] = {0x0635, 0x0625, 0, 0x7C00};
  t[0x07] = {0x0736, 0x075E, 0x071E, 0x7D00};
  t[0x08] = {0x0837, 0x0826, 0, 0x7E00};
  t[0x09] = {0x0938, 0x092A, 0, 0x7F00};
  t[0x0A] = {0x0A39, 0x0A28, 0, 0x8000};
  t[0x0B] = {0x0B30, 0x0B29, 0, 0x8100};
  t[0x0C] = {0x0C2D, 0x0C5F, 0x0C1F, 0x8200};
  t[0x0D] = {0x0D3D, 0x0D2B, 0, 0x8300};
  t[0x0E] = {0x0E08, 0x0E08, 0x0E7F, 0};
  t[0x0F] = {0x0F09, 0x0F00, 0, 0};
  const char* row1 = "qwertyuiop";
  for (int i = 0; i < 10; ++i) t[0x10 + i] = LetterKey(static_cast<uint8_t>(0x10 + i), row1[i]);
  t[0x1A] = {0x1A5B, 0x1A7B, 0x1A1B, 0};
  t[0x1B] = {0x1B5D, 0x1B7D, 0x1B1D, 0};
  t[0x1C] = {0x1C0D, 0x1C0D, 0x1C0A, 0};
  const char* row2 = "asdfghjkl";
  for (int i = 0; i < 9; ++i) t[0x1E + i] = LetterKey(static_cast<uint8_t>(0x1E + i), row2[i]);
  t[0x27] = {0x273B, 0x273A, 0, 0};
  t[0x28] = {0x2827, 0x2822, 0, 0};
  t[0x29] = {0x2960, 0x297E, 0, 0};
  t[0x2B] = {0x2B5C, 0x2B7C, 0x2B1C, 0};
  const char* row3 = "zxcvbnm";
  for (int i = 0; i < 7; ++i) t[0x2C + i] = LetterKey(static_cast<uint8_t>(0x2C + i), row3[i]);
  t[0x33] = {0x332C, 0x333C, 0, 0};
  t[0x34] = {0x342E, 0x343E, 0, 0};
  t[0x35] = {0x352F, 0x353F, 0, 0};
  t[0x37] = {0x372A, 0x372A, 0, 0};
  t[0x39] = {0x3920, 0x3920, 0x3920, 0x3920};
  for (int i = 0; i < 10; ++i) t[0x3B + i] = FunctionKey(i);
  // The numeric keypad: the shift column holds the digits, which Num Lock also selects.
  t[0x47] = {0x4700, 0x4737, 0x7700, 0};
  t[0x48] = {0x4800, 0x4838, 0, 0};
  t[0x49] = {0x4900, 0x4939, 0x8400, 0};
  t[0x4A] = {0x4A2D, 0x4A2D, 0, 0};
  t[0x4B] = {0x4B00, 0x4B34, 0x7300, 0};
  t[0x4C] = {0, 0x4C35, 0, 0};
  t[0x4D] = {0x4D00, 0x4D36, 0x7400, 0};
  t[0x4E] = {0x4E2B, 0x4E2B, 0, 0};
  t[0x4F] = {0x4F00, 0x4F31, 0x7500, 0};
  t[0x50] = {0x5000, 0x5032, 0, 0};
  t[0x51] = {0x5100, 0x5133, 0x7600, 0};
  t[0x52] = {0x5200, 0x5230, 0, 0};
  t[0x53] = {0x5300, 0x532E, 0, 0};
  t[0x57] = {0x8500, 0x8700, 0x8900, 0x8B00};
  t[0x58] = {0x8600, 0x8800, 0x8A00, 0x8C00};
  return t;
}

constexpr std::array<KeyWords, kTableSize> kKeyTable = MakeKeyTable();

constexpr bool IsLetter(uint8_t make) {
  return (make >= 0x10 && make <= 0x19) || (make >= 0x1E && make <= 0x26) || (make >= 0x2C && make <= 0x32);
}

// Keypad keys whose meaning Num Lock switches between digit and cursor key.
constexpr bool IsKeypadDual(uint8_t make) {
  return make >= 0x47 && make <= 0x53 && make != 0x4A && make != 0x4E;
}

}  // namespace

// ---- Keyboard controller --------------------------------------------------------------------

uint8_t KeyboardHardware::ReadPort(uint16_t port) {
  if (port == 0x60) return latch_;
  if (port == 0x61) return port61_;
  // Status port 64h: system flag set, keyboard not inhibited, both buffers empty.
  return 0x14;
}

void KeyboardHardware::WritePort(Machine& machine, uint16_t port, uint8_t value) {
  if (port == 0x61) {
    // The interface takes the current byte as handled when bit 7 goes up and down again.
    if ((port61_ & 0x80) && !(value & 0x80)) ++acknowledgements_;
    port61_ = value;
  } else if (port == 0x60 && value == kResetCommand) {
    // The keyboard acknowledges the command and then reports its self-test; both answers come
    // through interrupt 9. Its self-test takes no time here, so they arrive before the write
    // returns.
    Deliver(machine, kAcknowledge);
    Deliver(machine, kSelfTestPassed);
  }
}

void KeyboardHardware::Deliver(Machine& machine, uint8_t byte) {
  MachineScope scope(machine);
  latch_ = byte;
  ++bytesDelivered_;
  CallInterruptHandler(machine.ivt[9]);
}

void KeyEvent(Machine& machine, PcKey key, bool down) {
  if (key.extended) machine.keyboard.Deliver(machine, kPrefixE0);
  machine.keyboard.Deliver(machine, down ? key.make : static_cast<uint8_t>(key.make | kBreakBit));
  if (machine.host) machine.host->KeySent(machine, key, down);
}

// ---- BIOS interrupt 9 -----------------------------------------------------------------------

void KeyboardHardware::BiosInt9Handler() {
  Machine& m = CurrentMachine();
  m.keyboard.BiosByte(PortIn(0x60));
  // End of interrupt to the interrupt controller; nothing listens to it here.
  PortOut(0x20, 0x20);
}

void KeyboardHardware::StoreKey(uint16_t word) {
  const int next = (tail_ + 1) % kBufferWords;
  if (next == head_) return;  // full: the BIOS beeps and drops the key
  buffer_[tail_] = word;
  tail_ = next;
}

void KeyboardHardware::BiosByte(uint8_t byte) {
  if (byte == kPrefixE0) {
    prefixE0_ = true;
    return;
  }
  // Command answers, overrun codes and the pause key's prefix carry no keystroke.
  if (byte == kAcknowledge || byte == kResend || byte == 0x00 || byte == 0xFF || byte == kPrefixE1) return;
  const bool grey = prefixE0_;
  prefixE0_ = false;
  const bool release = (byte & kBreakBit) != 0;
  const uint8_t make = byte & 0x7F;

  auto setShift = [this](uint8_t bit, bool on) {
    shiftFlags_ = static_cast<uint8_t>(on ? (shiftFlags_ | bit) : (shiftFlags_ & ~bit));
  };

  switch (make) {
    case 0x2A:
    case 0x36:
      // With the prefix these are the fake shifts a keyboard wraps around grey keys.
      if (!grey) setShift(make == 0x2A ? kLeftShift : kRightShift, !release);
      return;
    case 0x1D:
      (grey ? rightCtrl_ : leftCtrl_) = !release;
      setShift(kCtrl, leftCtrl_ || rightCtrl_);
      return;
    case 0x38:
      (grey ? rightAlt_ : leftAlt_) = !release;
      setShift(kAlt, leftAlt_ || rightAlt_);
      return;
    case 0x3A:
    case 0x45:
    case 0x46: {
      if (grey) return;  // E0h 46h is Ctrl-Break, which nothing here asks for
      const uint8_t bit = make == 0x3A ? kCapsLock : make == 0x45 ? kNumLock : kScrollLock;
      if (release) {
        togglesHeld_ = static_cast<uint8_t>(togglesHeld_ & ~bit);
      } else if (!(togglesHeld_ & bit)) {
        togglesHeld_ |= bit;
        shiftFlags_ ^= bit;
      }
      return;
    }
    default:
      break;
  }
  if (release || make >= kTableSize) return;
  if (grey && make == 0x37) return;  // Print Screen

  const KeyWords& words = kKeyTable[make];
  const bool shifted = (shiftFlags_ & (kLeftShift | kRightShift)) != 0;
  uint16_t word = 0;
  if (shiftFlags_ & kAlt) {
    word = grey ? 0 : words.alt;
  } else if (shiftFlags_ & kCtrl) {
    word = words.ctrl;
  } else if (grey) {
    // The grey cursor block never gives digits, with Shift or Num Lock; keypad Enter and slash
    // give their plain characters.
    word = words.normal;
  } else if (IsLetter(make)) {
    word = (shifted != ((shiftFlags_ & kCapsLock) != 0)) ? words.shift : words.normal;
  } else if (IsKeypadDual(make)) {
    word = (shifted != ((shiftFlags_ & kNumLock) != 0)) ? words.shift : words.normal;
  } else {
    word = shifted ? words.shift : words.normal;
  }
  if (word == 0) return;
  if (make == 0x52 && (word & 0xFF) == 0) shiftFlags_ ^= kInsert;
  StoreKey(word);
}

// ---- Console service ------------------------------------------------------------------------

bool KeyboardHardware::BiosKeyPressed() const { return scanPending_ || head_ != tail_; }

char KeyboardHardware::BiosReadKey() {
  if (scanPending_) {
    scanPending_ = false;
    return static_cast<char>(pendingScan_);
  }
  if (head_ == tail_) return 0;
  const uint16_t word = buffer_[head_];
  head_ = (head_ + 1) % kBufferWords;
  const uint8_t character = word & 0xFF;
  if (character == 0) {
    scanPending_ = true;
    pendingScan_ = static_cast<uint8_t>(word >> 8);
  }
  return static_cast<char>(character);
}

}  // namespace pc
