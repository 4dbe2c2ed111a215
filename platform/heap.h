#pragma once
// The program's heap: one fixed arena, first fit, 8-byte granules, release by address and byte
// count, neighbouring free areas merged. It fragments as a real DOS program's heap does.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace pc {

class Heap {
 public:
  explicit Heap(uint32_t bytes);

  // nullptr when no free area is large enough; the runtime turns that into error 203.
  void* Allocate(uint16_t size);
  // False when the block was not handed out with that size (a fault in the caller).
  bool Release(void* p, uint16_t size);

  int32_t TotalFree() const;    // sum of all free areas
  int32_t LargestFree() const;  // the largest single one
  uint32_t Size() const { return size_; }
  bool Contains(const void* p) const;

  // Blocks still handed out: start offset in the arena and the byte count asked for.
  struct Block {
    uint32_t offset;
    uint16_t size;
  };
  std::vector<Block> LiveBlocks() const;

  static constexpr uint32_t kGranule = 8;

 private:
  static uint32_t Rounded(uint16_t size);
  uint32_t size_;
  std::unique_ptr<uint8_t[]> arena_;
  std::map<uint32_t, uint32_t> free_;  // offset -> length, in address order
  std::map<uint32_t, uint16_t> live_;  // offset -> size asked for
};

}  // namespace pc
