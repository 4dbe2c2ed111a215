#pragma once
// Heap blocks that remember their own size: a 4-byte header (total size, then 2 reserved bytes)
// in front of the caller's bytes.
#include <cstdint>

// The address of size usable bytes, or null when the heap cannot hold size + 4 bytes.
void* AllocFarBlock(int32_t size);
// Releases the block whose address p holds and sets p to null; a null p is left alone.
void FreeFarBlock(void*& p);
template <typename T>
void FreeFarBlock(T*& p) {
  void* v = p;
  FreeFarBlock(v);
  p = static_cast<T*>(v);
}
