#pragma once
// The keyboard side of the PC: the keyboard controller's ports 60h and 61h, the BIOS's own
// interrupt 9 handler and its keyboard buffer, and the console service read from it.
#include <cstdint>
#include <deque>

namespace pc {

class Machine;

class KeyboardHardware {
 public:
  uint8_t ReadPort(uint16_t port);
  void WritePort(Machine& machine, uint16_t port, uint8_t value);
  // One byte from the keyboard: latched at port 60h, then the current interrupt 9 handler runs.
  void Deliver(Machine& machine, uint8_t byte);
  // The console service on the BIOS keyboard buffer.
  bool BiosKeyPressed() const;
  char BiosReadKey();
  // The BIOS's own interrupt 9 handler, the first one in the vector table.
  static void BiosInt9Handler();

 private:
  uint8_t latch_ = 0;
  uint8_t port61_ = 0;
  std::deque<uint16_t> buffer_;  // placeholder until the BIOS keyboard lands
};

}  // namespace pc
