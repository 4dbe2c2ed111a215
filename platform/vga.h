#pragma once
// The VGA adapter as mode 13h uses it: video memory at A000h, the DAC behind ports 3C7h-3C9h,
// and the BIOS video service with its mode byte in the BIOS data area.
#include <array>
#include <cstdint>

#include "platform/video_ram.h"

namespace pc {

class Vga {
 public:
  Vga();

  // Interrupt 10h, function 00h.
  void SetMode(uint8_t mode);
  // Interrupt 10h, function 1012h.
  void SetDacBlock(uint16_t first, uint16_t count, const uint8_t* table);

  void WritePort(uint16_t port, uint8_t value);
  uint8_t ReadPort(uint16_t port);

  uint8_t Mode() const { return biosData[0x49]; }

  // 64 KiB from segment A000h; mode 13h shows the first 64,000 bytes.
  VideoRam memory;
  // The BIOS data area at segment 0040h.
  std::array<uint8_t, 256> biosData{};
  // 256 entries of red, green, blue, each 0-63.
  std::array<uint8_t, 768> dac{};
  // Bumped whenever the DAC changes, so a host knows to present again.
  uint32_t dacGeneration = 0;
  // Components read through port 3C9h so far: a test sees how often the DAC was read.
  uint32_t dacReads = 0;

 private:
  uint16_t readIndex_ = 0;  // entry * 3 + component
  uint16_t writeIndex_ = 0;
};

}  // namespace pc
