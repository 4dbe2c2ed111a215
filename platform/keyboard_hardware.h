#pragma once
// The keyboard side of the PC: the keyboard controller's ports 60h and 61h, the BIOS's own
// interrupt 9 handler and its keyboard buffer, and the console service read from it.
//
// Interrupts are delivered synchronously: a byte from the keyboard is latched at port 60h and
// the handler in the interrupt 9 vector runs before Deliver returns. Hosts deliver their key
// events from Host::Poll, so the program sees them at its polls and nowhere else.
#include <array>
#include <cstdint>

#include "platform/pc_keys.h"

namespace pc {

class Machine;

class KeyboardHardware {
 public:
  uint8_t ReadPort(uint16_t port);
  void WritePort(Machine& machine, uint16_t port, uint8_t value);
  // One byte from the keyboard: latched at port 60h, then the current interrupt 9 handler runs.
  void Deliver(Machine& machine, uint8_t byte);
  // The console service on the BIOS keyboard buffer: a key is waiting; the next code, an
  // extended key giving 0 and then its scan code (0 when nothing is waiting).
  bool BiosKeyPressed() const;
  char BiosReadKey();
  // The BIOS's own interrupt 9 handler, the first one in the vector table.
  static void BiosInt9Handler();

  // What a test or a debugger looks at.
  // The BIOS shift state, laid out as the byte at 0040:0017h (bit 0 right Shift, 1 left Shift,
  // 2 Ctrl, 3 Alt, 4 Scroll Lock, 5 Num Lock, 6 Caps Lock, 7 Insert).
  uint8_t ShiftFlags() const { return shiftFlags_; }
  // Keys in the BIOS buffer (0 to 15), oldest first as scan code << 8 | character.
  int BufferedKeys() const { return (tail_ - head_ + kBufferWords) % kBufferWords; }
  uint16_t BufferedKey(int index) const { return buffer_[(head_ + index) % kBufferWords]; }
  // Times the interface was acknowledged through bit 7 of port 61h (set, then cleared).
  uint32_t Acknowledgements() const { return acknowledgements_; }
  // Bytes delivered at port 60h so far.
  uint32_t BytesDelivered() const { return bytesDelivered_; }

  // Shift-state bits.
  enum : uint8_t {
    kRightShift = 0x01,
    kLeftShift = 0x02,
    kCtrl = 0x04,
    kAlt = 0x08,
    kScrollLock = 0x10,
    kNumLock = 0x20,
    kCapsLock = 0x40,
    kInsert = 0x80,
  };

 private:
  // The BIOS's buffer is 16 words at 0040:001Eh; one stays empty so that head == tail means
  // empty, which is why it holds 15 keys.
  static constexpr int kBufferWords = 16;

  void BiosByte(uint8_t byte);
  void StoreKey(uint16_t word);

  uint8_t latch_ = 0;
  uint8_t port61_ = 0;
  uint32_t acknowledgements_ = 0;
  uint32_t bytesDelivered_ = 0;

  // BIOS keyboard data.
  uint8_t shiftFlags_ = 0;
  bool prefixE0_ = false;  // the last byte was the E0h prefix of a grey key
  bool leftCtrl_ = false, rightCtrl_ = false, leftAlt_ = false, rightAlt_ = false;
  uint8_t togglesHeld_ = 0;  // lock keys held down, so that their repeat does not toggle again
  std::array<uint16_t, kBufferWords> buffer_{};
  int head_ = 0, tail_ = 0;

  // The console service keeps the scan code of an extended key for the next read.
  bool scanPending_ = false;
  uint8_t pendingScan_ = 0;
};

// A host's key event: for a grey key the E0h prefix first, then the make code (down) or the
// break code, make + 80h (up); each byte is latched at port 60h and the current interrupt 9
// handler is called for it.
void KeyEvent(Machine& machine, PcKey key, bool down);

}  // namespace pc
