// Random players: scripts of random keys, clicks (on the buttons and anywhere), moves, presses
// and waits, each run on a fresh emulated PC over whatever an earlier run left. Every run must
// end as the program ends (0, or 124 when its script runs out) and leave a legal mission.bat:
// the quit form or the fly form of a mission that flies. The suite runs a few hundred;
// VORTELLAN_RANDOM_SCRIPTS=50000 runs the long version (docs/robustness.md).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>

#include "tests/support/headless_run.h"

namespace {

const char* const kKeys[] = {"esc",  "y",     "n",   "enter", "space", "up", "down",
                             "left", "right", "tab", "a",     "q",     "f1"};

// Button centres of every screen, so that random walks get deep into the menus.
const int kSpots[][2] = {{55, 17},   {55, 32},   {55, 47},   {55, 77},   {110, 17},  {205, 17},
                         {100, 167}, {160, 62},  {160, 77},  {160, 92},  {160, 107}, {160, 47},
                         {110, 182}, {205, 182}, {140, 110}, {180, 110}, {160, 120}};

// Part of the way to a briefing, so that random steps from there reach FLY MISSION too.
const char* const kWalk[] = {"click 55 17\n", "click 55 32\n", "click 205 17\n", "click 160 62\n"};

std::string RandomScript(std::mt19937& random) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string script = pick(10) == 0 ? "nomouse\n" : "";
  if (pick(2) == 0)
    for (int i = 0, n = pick(5); i < n; ++i) script += kWalk[i];
  const int steps = 1 + pick(40);
  for (int i = 0; i < steps; ++i) {
    switch (pick(8)) {
      case 0:
      case 1:
        script += std::string("key ") + kKeys[pick(std::size(kKeys))] + "\n";
        break;
      case 2:
      case 3:
      case 4: {
        const auto& spot = kSpots[pick(std::size(kSpots))];
        script += "click " + std::to_string(spot[0]) + " " + std::to_string(spot[1]) + "\n";
        break;
      }
      case 5:
        script += "click " + std::to_string(pick(320)) + " " + std::to_string(pick(200)) + "\n";
        break;
      case 6:
        script += "move " + std::to_string(pick(320)) + " " + std::to_string(pick(200)) + "\n";
        break;
      default:
        script += pick(2) ? "press\nrelease\n" : "wait " + std::to_string(1 + pick(5)) + "\n";
        break;
    }
  }
  return script;
}

TEST(RandomScripts, EveryRunEndsAndLeavesALegalHandOff) {
  int runs = 300;
  if (const char* n = std::getenv("VORTELLAN_RANDOM_SCRIPTS")) runs = std::atoi(n);
  std::set<std::string> legal = {e2e::kQuitForm};
  for (int world = 1; world <= 8; ++world) legal.insert(e2e::FlyForm(world));
  const std::string earlier[] = {"", e2e::kStaleHandOff, e2e::kQuitForm, "@echo off\r\n"};

  e2e::GameDirectory game;
  std::mt19937 random(20261222);
  int flown = 0;
  for (int i = 0; i < runs; ++i) {
    const std::string script = RandomScript(random);
    const std::string& before = earlier[random() % std::size(earlier)];
    if (before.empty())
      std::filesystem::remove(game.Path() / "mission.bat");
    else
      game.Write("mission.bat", before);
    const e2e::InProcess run = e2e::RunInProcess(script, game.Path());
    SCOPED_TRACE("run " + std::to_string(i) + ":\n" + script);
    ASSERT_TRUE(run.Status == 0 || run.Status == 124) << run.Status << " " << run.Diagnostics;
    const auto left = game.Read("mission.bat");
    ASSERT_TRUE(left && legal.count(*left)) << (left ? *left : "(none)");
    ASSERT_EQ(run.Machine->files.OpenCount(), 0);
    flown += *left != e2e::kQuitForm;
  }
  // The walks must reach the briefings sometimes, or the hand-off is not tried.
  EXPECT_GT(flown, 0);
}

}  // namespace
