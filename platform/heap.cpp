#include "platform/heap.h"

#include <algorithm>

#include "platform/sanitizers.h"

#if defined(VORTELLAN_ASAN)
#include <sanitizer/asan_interface.h>
#define VORTELLAN_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VORTELLAN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#elif __has_include(<valgrind/memcheck.h>)
// Under valgrind the arena is one block of the host's heap; these requests (no-ops when the
// program runs on its own) let memcheck see the emulated blocks: free memory cannot be touched,
// and a fresh block holds undefined bytes, as a DOS heap block holds whatever was there.
#include <valgrind/memcheck.h>
#define VORTELLAN_POISON(p, n) ((void)VALGRIND_MAKE_MEM_NOACCESS(p, n))
#define VORTELLAN_UNPOISON(p, n) ((void)VALGRIND_MAKE_MEM_UNDEFINED(p, n))
#else
#define VORTELLAN_POISON(p, n) ((void)(p), (void)(n))
#define VORTELLAN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace pc {

Heap::Heap(uint32_t bytes)
    : size_(bytes / kGranule * kGranule), arena_(new uint8_t[size_ ? size_ : kGranule]) {
  if (size_ > 0) free_[0] = size_;
  // Free memory is off limits: under AddressSanitizer or valgrind a stray access is reported.
  VORTELLAN_POISON(arena_.get(), size_);
}

uint32_t Heap::Rounded(uint16_t size) {
  const uint32_t n = std::max<uint32_t>(size, 1);
  return (n + kGranule - 1) / kGranule * kGranule;
}

void* Heap::Allocate(uint16_t size) {
  const uint32_t need = Rounded(size);
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < need) continue;
    const uint32_t offset = it->first;
    const uint32_t rest = it->second - need;
    free_.erase(it);
    if (rest > 0) free_[offset + need] = rest;
    live_[offset] = size;
    VORTELLAN_UNPOISON(arena_.get() + offset, size);
    return arena_.get() + offset;
  }
  return nullptr;
}

bool Heap::Release(void* p, uint16_t size) {
  if (!Contains(p)) return false;
  const uint32_t offset = static_cast<uint32_t>(static_cast<uint8_t*>(p) - arena_.get());
  auto live = live_.find(offset);
  if (live == live_.end() || Rounded(live->second) != Rounded(size)) return false;
  live_.erase(live);
  uint32_t start = offset;
  uint32_t length = Rounded(size);
  VORTELLAN_POISON(arena_.get() + start, length);
  auto next = free_.lower_bound(start);
  if (next != free_.end() && next->first == start + length) {
    length += next->second;
    next = free_.erase(next);
  }
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      start = prev->first;
      length += prev->second;
      free_.erase(prev);
    }
  }
  free_[start] = length;
  return true;
}

int32_t Heap::TotalFree() const {
  int32_t total = 0;
  for (const auto& [offset, length] : free_) total += static_cast<int32_t>(length);
  return total;
}

int32_t Heap::LargestFree() const {
  uint32_t largest = 0;
  for (const auto& [offset, length] : free_) largest = std::max(largest, length);
  return static_cast<int32_t>(largest);
}

bool Heap::Contains(const void* p) const {
  const auto* b = static_cast<const uint8_t*>(p);
  return b >= arena_.get() && b < arena_.get() + size_;
}

std::vector<Heap::Block> Heap::LiveBlocks() const {
  std::vector<Block> blocks;
  for (const auto& [offset, size] : live_) blocks.push_back({offset, size});
  return blocks;
}

}  // namespace pc
