// What is still allocated in the program's heap when it ends. The exit chain disposes of every
// open window; the off-screen page and the picture buffer are given back on the way. Two things
// stay on purpose: the BackdropLayer, kept for the whole run and never released, and on the fly
// path the button groups of the screens that are still open at the hand-off (main menu, campaign
// menu, side menu, mission list, briefing page), because a hand-off ends the program from inside
// them and a group gives its buttons back only when its screen closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "frontend/main_menu.h"
#include "graphics/scroll_layer.h"
#include "support/object_list.h"
#include "tests/support/headless_run.h"
#include "toolkit/buttons.h"
#include "toolkit/input_state.h"
#include "toolkit/window_stack.h"

namespace {

using Sizes = std::map<uint16_t, int>;  // block size -> how many

Sizes LiveSizes(const pc::Machine& m) {
  Sizes sizes;
  for (const auto& b : m.heap.LiveBlocks()) ++sizes[b.size];
  return sizes;
}

// A group of n buttons still open at the end: each button with its list node, and the input
// state the group made when it was initialised.
void AddOpenGroup(Sizes& sizes, int buttons) {
  sizes[sizeof(Button)] += buttons;
  sizes[sizeof(ListNode)] += buttons;
  sizes[sizeof(InputState)] += 1;
}

std::string Show(const Sizes& sizes) {
  std::ostringstream out;
  for (const auto& [size, count] : sizes) out << count << " x " << size << " bytes; ";
  return out.str();
}

struct Case {
  const char* Name;
  std::string Script;
  std::string HandOff;
  std::vector<int> OpenGroups;  // the buttons of each group open at the hand-off
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

// Back out of the UNITED STATES list first: the screens that closed on the way must have given
// everything back, so only the groups open at the end remain.
const std::string kThereAndBack = std::string("click 55 17\nclick 55 32\nclick 205 17\n") +
                                  "click 160 182\n"                 // CANCEL: back to the campaign menu
                                  "click 55 32\nclick 110 17\n"     // PEARL HARBOR, JAPAN
                                  "click 160 47\nclick 205 182\n"   // Attack Battleship Row, CANCEL
                                  "click 160 47\nclick 110 182\n";  // the same briefing, FLY MISSION

const Case kCases[] = {
    {"quit", e2e::kQuit, e2e::kQuitForm, {}},
    {"typical run", e2e::kTypicalRun, e2e::FlyForm(6), {4, 19, 2, 10, 2}},
    {"there and back", kThereAndBack, e2e::FlyForm(1), {4, 19, 2, 10, 2}},
};

class HeapAtEndTest : public ::testing::TestWithParam<Case> {};

TEST_P(HeapAtEndTest, OnlyTheBackdropAndTheOpenScreensGroupsRemain) {
  const Case& c = GetParam();
  e2e::GameDirectory game;
  const e2e::InProcess run = e2e::RunInProcess(c.Script, game.Path());
  ASSERT_EQ(run.Status, 0) << run.Diagnostics;
  ASSERT_EQ(game.Read("mission.bat"), c.HandOff);

  Sizes want{{sizeof(BackdropLayer), 1}};
  for (int buttons : c.OpenGroups) AddOpenGroup(want, buttons);
  EXPECT_EQ(LiveSizes(*run.Machine), want)
      << "live: " << Show(LiveSizes(*run.Machine)) << "\nexpected: " << Show(want);
  // The backdrop block is the layer the start screen made, and every window is gone.
  ASSERT_NE(Backdrop, nullptr);
  EXPECT_TRUE(run.Machine->heap.Contains(Backdrop));
  EXPECT_EQ(WindowStack.Head, nullptr);
  EXPECT_EQ(WindowStack.Tail, nullptr);
  EXPECT_EQ(run.Machine->files.OpenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Walks, HeapAtEndTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.Name;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
});

// The report a user can ask the hosts for, from the real binary.
struct Report {
  std::string VideoMode, Keyboard;
  int FilesOpen = -1, Blocks = -1;
  Sizes Live;
};

Report ParseReport(const std::string& text) {
  Report r;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("video mode: ", 0) == 0) r.VideoMode = line.substr(12);
    if (line.rfind("keyboard interrupt: ", 0) == 0) r.Keyboard = line.substr(20);
    if (line.rfind("files open: ", 0) == 0) r.FilesOpen = std::stoi(line.substr(12));
    if (line.rfind("heap blocks live: ", 0) == 0) r.Blocks = std::stoi(line.substr(18));
    if (line.rfind("  ", 0) == 0) {
      std::istringstream block(line);
      std::string offset;
      int size = 0;
      block >> offset >> size;
      ++r.Live[static_cast<uint16_t>(size)];
    }
  }
  return r;
}

TEST(EndReport, TheHeadlessHostReportsTheMachineAsTheProgramLeftIt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    e2e::GameDirectory game;
    const auto reportFile = game.Path() / ".." / (game.Path().filename().string() + ".report");
    const e2e::Result run = game.Run(c.Script, {"VORTELLAN_END_REPORT=" + reportFile.string()});
    ASSERT_EQ(run.Status, 0) << run.Errors;
    const Report r = ParseReport(e2e::Slurp(reportFile));
    std::filesystem::remove(reportFile);
    Sizes want{{sizeof(BackdropLayer), 1}};
    for (int buttons : c.OpenGroups) AddOpenGroup(want, buttons);
    int blocks = 0;
    for (const auto& [size, count] : want) blocks += count;
    EXPECT_EQ(r.VideoMode, "03h");
    EXPECT_EQ(r.Keyboard, "BIOS handler");
    EXPECT_EQ(r.FilesOpen, 0);
    EXPECT_EQ(r.Blocks, blocks);
    EXPECT_EQ(r.Live, want) << "live: " << Show(r.Live);
  }
}

TEST(EndReport, NothingIsWrittenUnlessAsked) {
  e2e::GameDirectory game;
  const e2e::Result run = game.Run(e2e::kQuit);
  ASSERT_EQ(run.Status, 0);
  EXPECT_EQ(run.Errors, "");
  const e2e::Result asked = game.Run(e2e::kQuit, {"VORTELLAN_END_REPORT=-"});
  EXPECT_EQ(asked.Errors.rfind("end report\n", 0), 0u) << asked.Errors;
}

}  // namespace
