#include "platform/keyboard_hardware.h"

#include "platform/machine.h"

namespace pc {

uint8_t KeyboardHardware::ReadPort(uint16_t port) { return port == 0x60 ? latch_ : port61_; }

void KeyboardHardware::WritePort(Machine&, uint16_t port, uint8_t value) {
  if (port == 0x61) port61_ = value;
}

void KeyboardHardware::Deliver(Machine& machine, uint8_t byte) {
  latch_ = byte;
  CallInterruptHandler(machine.ivt[9]);
}

bool KeyboardHardware::BiosKeyPressed() const { return !buffer_.empty(); }

char KeyboardHardware::BiosReadKey() {
  if (buffer_.empty()) return 0;
  const uint16_t k = buffer_.front();
  buffer_.pop_front();
  return static_cast<char>(k & 0xFF);
}

void KeyboardHardware::BiosInt9Handler() {}

}  // namespace pc
