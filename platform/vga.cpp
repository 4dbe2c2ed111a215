#include "platform/vga.h"

namespace pc {

Vga::Vga() {
  biosData[0x49] = 0x03;  // the machine starts in 80 x 25 colour text mode
}

void Vga::SetMode(uint8_t mode) {
  biosData[0x49] = mode & 0x7F;
  // Bit 7 asks the BIOS to keep video memory; otherwise setting the mode clears it.
  if ((mode & 0x80) == 0) memory.fill(0);
}

void Vga::SetDacBlock(uint16_t first, uint16_t count, const uint8_t* table) {
  for (uint32_t i = 0; i < count && first + i < 256; ++i)
    for (int c = 0; c < 3; ++c) dac[(first + i) * 3 + c] = table[i * 3 + c] & 0x3F;
  ++dacGeneration;
}

void Vga::WritePort(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C7:
      readIndex_ = static_cast<uint16_t>(value * 3);
      break;
    case 0x3C8:
      writeIndex_ = static_cast<uint16_t>(value * 3);
      break;
    case 0x3C9:
      // Only the low six bits of a component are stored; after the blue component of entry
      // 255 the index wraps to entry 0, as the DAC's auto-increment does.
      dac[writeIndex_] = value & 0x3F;
      writeIndex_ = static_cast<uint16_t>((writeIndex_ + 1) % 768);
      ++dacGeneration;
      break;
    default:
      break;
  }
}

uint8_t Vga::ReadPort(uint16_t port) {
  if (port != 0x3C9) return 0xFF;
  const uint8_t v = dac[readIndex_];
  ++dacReads;
  readIndex_ = static_cast<uint16_t>((readIndex_ + 1) % 768);
  return v;
}

}  // namespace pc
