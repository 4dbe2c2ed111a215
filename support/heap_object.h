#pragma once
// Objects that live on the program's heap: created with new, released by byte count.
#include <cstddef>
#include <cstdint>

#include "platform/pc.h"

struct HeapObject {
  static void* operator new(std::size_t size) { return pc::GetMem(static_cast<uint16_t>(size)); }
  static void operator delete(void* p, std::size_t size) { pc::FreeMem(p, static_cast<uint16_t>(size)); }
};
