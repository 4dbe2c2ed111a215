#include "support/far_blocks.h"

#include "platform/pc.h"

void* AllocFarBlock(int32_t size) {
  // The header holds the total in 16 bits: a size whose total does not fit would be truncated
  // into a smaller block than asked for, so it gets none, as a negative size does.
  if (size < 0 || size > kMaxFarBlockSize) return nullptr;
  const int32_t total = size + 4;
  // Tested against the largest single free area, not the sum of all of them: on a fragmented
  // heap the sum can be large enough while no area can hold the block, and the allocation
  // would then end the program instead of answering null, which every caller copes with.
  if (total > pc::MaxAvail()) return nullptr;
  auto* block = static_cast<uint8_t*>(pc::GetMem(static_cast<uint16_t>(total)));
  block[0] = static_cast<uint8_t>(total & 0xFF);
  block[1] = static_cast<uint8_t>((total >> 8) & 0xFF);
  return block + 4;
}

void FreeFarBlock(void*& p) {
  if (p == nullptr) return;
  auto* block = static_cast<uint8_t*>(p) - 4;
  p = block;
  const uint16_t total = static_cast<uint16_t>(block[0] | (block[1] << 8));
  pc::FreeMem(block, total);
  p = nullptr;
}
