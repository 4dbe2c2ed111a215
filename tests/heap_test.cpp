// The emulated heap: first fit, release by byte count, merging, and the two measures of free
// memory that the system relies on.
#include "platform/heap.h"

#include <gtest/gtest.h>

namespace {

TEST(Heap, AllocatesFirstFitAndMergesOnRelease) {
  pc::Heap heap(1024);
  EXPECT_EQ(heap.TotalFree(), 1024);
  void* a = heap.Allocate(100);  // 104 with the granule
  void* b = heap.Allocate(200);
  void* c = heap.Allocate(100);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(heap.TotalFree(), 1024 - 104 - 200 - 104);
  ASSERT_TRUE(heap.Release(b, 200));
  // A hole of 200 in the middle: the largest area is still the tail.
  EXPECT_EQ(heap.LargestFree(), 1024 - 408);
  void* d = heap.Allocate(150);
  EXPECT_EQ(d, b) << "first fit takes the hole";
  ASSERT_TRUE(heap.Release(a, 100));
  ASSERT_TRUE(heap.Release(d, 150));
  ASSERT_TRUE(heap.Release(c, 100));
  EXPECT_EQ(heap.TotalFree(), 1024);
  EXPECT_EQ(heap.LargestFree(), 1024);
  EXPECT_TRUE(heap.LiveBlocks().empty());
}

TEST(Heap, FragmentsSoThatTotalAndLargestDiffer) {
  pc::Heap heap(64 * 8);
  void* blocks[8];
  for (auto& b : blocks) b = heap.Allocate(64);
  for (int i = 0; i < 8; i += 2) ASSERT_TRUE(heap.Release(blocks[i], 64));
  EXPECT_EQ(heap.TotalFree(), 256);
  EXPECT_EQ(heap.LargestFree(), 64);
  EXPECT_EQ(heap.Allocate(65), nullptr);
}

TEST(Heap, RefusesAReleaseThatDoesNotMatchAnAllocation) {
  pc::Heap heap(256);
  void* a = heap.Allocate(40);
  int outside = 0;
  EXPECT_FALSE(heap.Release(&outside, 40));
  EXPECT_FALSE(heap.Release(static_cast<char*>(a) + 8, 32));
  EXPECT_FALSE(heap.Release(a, 80));
  EXPECT_TRUE(heap.Release(a, 40));
  EXPECT_FALSE(heap.Release(a, 40)) << "a second release of the same block";
}

}  // namespace
