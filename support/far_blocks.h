#pragma once
// Heap blocks that remember their own size: a 4-byte header (total size, then 2 reserved bytes)
// in front of the caller's bytes.
#include <cstdint>

// The largest size whose total, size + 4, fits the header's 16 bits.
constexpr int32_t kMaxFarBlockSize = 0xFFFF - 4;

// The address of size usable bytes, or null when the heap cannot hold size + 4 bytes or the
// size is negative or larger than kMaxFarBlockSize.
void* AllocFarBlock(int32_t size);
// Releases the block whose address p holds and sets p to null; a null p is left alone.
void FreeFarBlock(void*& p);
template <typename T>
void FreeFarBlock(T*& p) {
  void* v = p;
  FreeFarBlock(v);
  p = static_cast<T*>(v);
}
