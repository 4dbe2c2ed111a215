// The fuzz targets' checks in the normal suite: every seed input, and every input a fuzzer ever
// found (tests/fuzz/regressions/<target>/), goes through its target's harness and must keep every
// rule. In the sanitizer build this is also a memory check of each of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/fuzz_harness.h"
#include "tests/support/fuzz_seeds.h"

namespace {

std::string RunTarget(const std::string& target, const std::string& bytes) {
  for (const fuzz::Target& t : fuzz::kTargets)
    if (target == t.Name) return t.Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return "no fuzz target named " + target;
}

TEST(FuzzReplay, EverySeedKeepsEveryRule) {
  int seeds = 0;
  for (const fuzz::Seed& seed : fuzz::Seeds()) {
    EXPECT_EQ(RunTarget(seed.Target, seed.Bytes), "") << seed.Target << "/" << seed.Name;
    ++seeds;
  }
  EXPECT_GT(seeds, 0);
}

TEST(FuzzReplay, EveryInputAFuzzerFoundStaysFixed) {
  const std::filesystem::path root = std::filesystem::path(VORTELLAN_SOURCE_DIR) / "tests/fuzz/regressions";
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "no inputs found by fuzzing yet";
  for (const auto& dir : std::filesystem::directory_iterator(root)) {
    if (!dir.is_directory()) continue;
    for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
      std::ifstream in(file.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(RunTarget(dir.path().filename().string(), bytes), "") << file.path();
    }
  }
}

}  // namespace
