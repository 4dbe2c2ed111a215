// The emulated heap is one arena, so a memory checker sees none of its blocks on its own: the
// heap tells AddressSanitizer (and valgrind) which bytes are handed out. These tests prove that a
// stray access into the arena is caught, so a clean sanitizer or valgrind run means something.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/heap.h"
#include "platform/sanitizers.h"

namespace {

// The faults themselves. Each one is a real fault on purpose; volatile keeps the access.
uint8_t ReadAfterRelease() {
  pc::Heap heap(1024);
  auto* p = static_cast<volatile uint8_t*>(heap.Allocate(64));
  heap.Release(const_cast<uint8_t*>(p), 64);
  return p[10];
}

uint8_t ReadPastTheEnd() {
  pc::Heap heap(1024);
  auto* p = static_cast<volatile uint8_t*>(heap.Allocate(61));
  return p[61];
}

void WriteIntoFreeMemory() {
  pc::Heap heap(1024);
  auto* p = static_cast<volatile uint8_t*>(heap.Allocate(16));
  p[200] = 1;  // far beyond the block, in the arena's free area
}

#if defined(VORTELLAN_ASAN)
constexpr bool kAsan = true;
#else
constexpr bool kAsan = false;
#endif

using HeapGuardDeathTest = ::testing::Test;

TEST_F(HeapGuardDeathTest, AddressSanitizerCatchesEveryStrayAccess) {
  if (!kAsan) GTEST_SKIP() << "not an AddressSanitizer build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ReadAfterRelease(), "use-after-poison");
  EXPECT_DEATH(ReadPastTheEnd(), "use-after-poison");
  EXPECT_DEATH(WriteIntoFreeMemory(), "use-after-poison");
}

TEST(HeapGuard, BlocksInUseStayFullyUsable) {
  // The guard must not cover a single byte that was handed out, at any size.
  pc::Heap heap(4096);
  for (uint16_t size : {1, 7, 8, 9, 61, 64, 255, 1000}) {
    auto* p = static_cast<uint8_t*>(heap.Allocate(size));
    ASSERT_NE(p, nullptr);
    for (uint16_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(p[size - 1], static_cast<uint8_t>(size - 1));
    ASSERT_TRUE(heap.Release(p, size));
  }
}

// Run on purpose under valgrind by tests/valgrind_test.sh (with --gtest_also_run_disabled_tests),
// which expects valgrind to report each of them; they are no tests of their own.
TEST(HeapGuardUnderValgrind, DISABLED_ReadAfterRelease) { (void)ReadAfterRelease(); }
TEST(HeapGuardUnderValgrind, DISABLED_ReadPastTheEnd) { (void)ReadPastTheEnd(); }
TEST(HeapGuardUnderValgrind, DISABLED_WriteIntoFreeMemory) { WriteIntoFreeMemory(); }

}  // namespace
