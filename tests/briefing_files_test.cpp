// Briefing files no author would write: binary noise, no line ends at all, 100,000 lines, lines
// of 10,000 characters. The page shows what fits and stays inside the screen, Esc still leads
// back, and the program goes on to fly another mission.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/fuzz_harness.h"
#include "tests/support/headless_run.h"

namespace {

struct Case {
  const char* Name;
  std::string Bytes;
};
// The case as the test log names it, not the bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name << " (" << c.Bytes.size() << " bytes)"; }

std::string Noise(size_t size, bool withCtrlZ) {
  std::mt19937 random(12345);
  std::string s(size, '\0');
  for (char& c : s) {
    c = static_cast<char>(random() & 0xFF);
    if (!withCtrlZ && c == 26) c = 27;
  }
  return s;
}

std::string Lines(int count, size_t length) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    std::string line = std::to_string(i) + " ";
    line.resize(length, static_cast<char>('A' + i % 26));
    s += line + "\r\n";
  }
  return s;
}

std::vector<Case> Cases() {
  return {
      {"noise", Noise(64 * 1024, true)},
      {"noise_without_ctrl_z", Noise(64 * 1024, false)},
      {"no_line_ends", std::string(200000, 'W')},
      {"lone_line_feeds_only", std::string(5000, '\n')},
      {"carriage_returns_only", std::string(100000, '\r')},
      {"hundred_thousand_lines", Lines(100000, 20)},
      {"lines_of_ten_thousand_characters", Lines(40, 10000)},
      {"widest_glyphs_past_the_right_edge", std::string(255, '\x09') + "\r\n" + std::string(255, 'W')},
  };
}

class BriefingFileTest : public ::testing::TestWithParam<Case> {};

TEST_P(BriefingFileTest, ThePageStaysOnTheScreenAndLeadsBack) {
  const Case& c = GetParam();
  // On a page standing alone in memory (under the sanitizers a stray byte is caught), with the
  // screen put back exactly and every line read as DOS text reads it.
  EXPECT_EQ(fuzz::BriefingInput(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size()), "");

  // In the real program: the hostile briefing of "Defend Ford Island", Esc, then another mission.
  e2e::GameDirectory game;
  game.Write("mission7.txt", c.Bytes);
  const std::string script = std::string("click 55 17\nclick 55 32\nclick 205 17\nclick 160 62\n") +
                             "key esc\n"                       // CANCEL: back to the mission list
                             "click 160 47\nclick 110 182\n";  // Intercept Japanese Air Raid, FLY
  const e2e::Result run = game.Run(script);
  ASSERT_EQ(run.Signal, 0);
  EXPECT_EQ(run.Status, 0) << run.Errors;
  EXPECT_EQ(run.Errors, "");
  EXPECT_EQ(game.Read("mission.bat"), e2e::FlyForm(5));
}

INSTANTIATE_TEST_SUITE_P(Files, BriefingFileTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
