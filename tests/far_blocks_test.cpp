// Heap blocks that know their size.
#include "support/far_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/machine_fixture.h"

namespace {

class FarBlocksTest : public MachineTest {};

uint16_t Header(void* p) {
  const auto* b = static_cast<const uint8_t*>(p) - 4;
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

TEST_F(FarBlocksTest, HeaderHoldsTheTotalSize) {
  struct Case {
    int32_t size;
    uint16_t header;
  };
  for (const Case c : {Case{64000, 64004}, Case{0, 4}, Case{100, 104}}) {
    void* p = AllocFarBlock(c.size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Header(p), c.header);
    const int32_t before = pc::MemAvail();
    FreeFarBlock(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_GT(pc::MemAvail(), before);
  }
  EXPECT_EQ(pc::MemAvail(), static_cast<int32_t>(M().heap.Size())) << "every byte back";
}

TEST_F(FarBlocksTest, SucceedsWithExactlySizePlusFourFreeAndNotWithOneLess) {
  pc::MachineOptions options;
  options.heapBytes = 1024;
  Boot(options);
  EXPECT_EQ(AllocFarBlock(1021), nullptr);
  void* p = AllocFarBlock(1020);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(pc::MemAvail(), 0);
  FreeFarBlock(p);
  FreeFarBlock(p);  // null: harmless
  EXPECT_EQ(pc::MemAvail(), 1024);
}

// A total that does not fit the header's 16 bits was once truncated: 70000 got a 4,468-byte
// block. Now such a size, and a negative one, gets none, however much memory is free.
TEST_F(FarBlocksTest, ASizeTheHeaderCannotHoldOrANegativeSizeAnswersNull) {
  for (const int32_t size : {70000, 65532, 65536, INT32_MAX, -1, -4, -5, INT32_MIN}) {
    const int32_t before = pc::MemAvail();
    EXPECT_EQ(Ends([size] { EXPECT_EQ(AllocFarBlock(size), nullptr) << size; }), -1) << size;
    EXPECT_EQ(pc::MemAvail(), before) << size;
  }
  void* p = AllocFarBlock(kMaxFarBlockSize);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Header(p), 65535);
  FreeFarBlock(p);
  EXPECT_EQ(pc::MemAvail(), static_cast<int32_t>(M().heap.Size()));
}

TEST_F(FarBlocksTest, AFragmentedHeapAnswersNullInsteadOfEndingTheProgram) {
  pc::MachineOptions options;
  options.heapBytes = 8 * 1024;
  Boot(options);
  void* blocks[8];
  for (auto& b : blocks) b = pc::GetMem(1024);
  for (int i = 0; i < 8; i += 2) pc::FreeMem(blocks[i], 1024);
  ASSERT_EQ(pc::MemAvail(), 4096);
  ASSERT_EQ(pc::MaxAvail(), 1024);
  // Enough memory in total, but no single area can hold it.
  EXPECT_EQ(Ends([] { EXPECT_EQ(AllocFarBlock(2000), nullptr); }), -1);
}

}  // namespace
