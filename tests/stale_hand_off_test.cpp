// A run that ends with a run-time error before either hand-off, on any screen, must leave the
// quit form the program put in place when it started: the fly form of an earlier run must not
// survive it, or the outer batch loop would fly a mission nobody chose.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/headless_run.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* Name;
  std::function<void(const e2e::GameDirectory&)> Spoil;
  std::string Script;
  int Status;
  bool NeedsNonRoot = false;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name << " (status " << c.Status << ")"; }

const std::string kToBriefing = "click 55 17\nclick 55 32\nclick 205 17\nclick 160 62\nclick 110 182\n";

std::vector<Case> Cases() {
  return {
      {"briefing_missing", [](const auto& g) { fs::remove(g.Path() / "mission7.txt"); }, kToBriefing, 2},
      {"briefing_is_a_directory",
       [](const auto& g) {
         fs::remove(g.Path() / "mission7.txt");
         fs::create_directory(g.Path() / "mission7.txt");
       },
       kToBriefing, 5},
      {"briefing_unreadable",
       [](const auto& g) { fs::permissions(g.Path() / "mission7.txt", fs::perms::none); }, kToBriefing, 5,
       true},
      {"heap_too_small_for_the_off_screen_page", [](const auto&) {}, "heap 60000\n" + kToBriefing, 203},
      {"heap_too_small_for_the_picture_buffer", [](const auto&) {}, "heap 80000\n" + kToBriefing, 203},
  };
}

class StaleHandOffTest : public ::testing::TestWithParam<Case> {};

TEST_P(StaleHandOffTest, ARunTimeErrorLeavesTheQuitForm) {
  const Case& c = GetParam();
#ifdef _WIN32
  if (c.NeedsNonRoot) GTEST_SKIP() << "Windows has no permission bits that stop the owner reading";
#else
  if (c.NeedsNonRoot && geteuid() == 0) GTEST_SKIP() << "root reads any file";
#endif
  e2e::GameDirectory game;
  game.Write("mission.bat", e2e::kStaleHandOff);
  c.Spoil(game);
  const auto entries = [&] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(game.Path())) ++n;
    return n;
  };
  const size_t before = entries();

  const e2e::Result run = game.Run(c.Script);
  ASSERT_EQ(run.Signal, 0);
  EXPECT_EQ(run.Status, c.Status) << run.Errors;
  const auto lines = run.ErrorLines();
  ASSERT_EQ(lines.size(), 1u) << run.Errors;
  EXPECT_NE(lines[0].find(std::to_string(c.Status)), std::string::npos) << lines[0];

  EXPECT_EQ(game.Read("mission.bat"), e2e::kQuitForm);
  EXPECT_EQ(entries(), before) << "a file was left beside it";
}

INSTANTIATE_TEST_SUITE_P(Errors, StaleHandOffTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
