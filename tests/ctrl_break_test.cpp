// The scripted host stops a program that outlives its script, or whose shot cannot be written,
// the way every host stops the player's game: with the program's Ctrl-Break. The program quits
// from wherever it is (the screen back in text mode, the exit chain run), and the stop writes
// nothing: mission.bat keeps the quit form the program put in place at its start.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>

#include "hosts/headless/scripted_host.h"
#include "platform/keyboard_hardware.h"
#include "tests/support/headless_run.h"

namespace {

struct Case {
  const char* Name;
  std::string Before;  // mission.bat before the run
  std::string Script;
  int Status;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name << " (status " << c.Status << ")"; }

const std::string kCampaignMenu = "click 55 17\n";
const std::string kBriefingPage = "click 55 17\nclick 55 32\nclick 205 17\nclick 160 62\n";

class CtrlBreakStopTest : public ::testing::TestWithParam<Case> {};

TEST_P(CtrlBreakStopTest, TheProgramQuitsFromWhereItIsAndTheStopWritesNothing) {
  const Case& c = GetParam();
  e2e::GameDirectory game;
  game.Write("mission.bat", c.Before);
#ifdef _WIN32
  const FileStamp before = StampOf(game.Path() / "mission.bat");
#else
  struct stat before {};
  ASSERT_EQ(stat((game.Path() / "mission.bat").c_str(), &before), 0);
#endif

  const e2e::InProcess run = e2e::RunInProcess(c.Script, game.Path());
  ASSERT_TRUE(run.Machine) << run.Diagnostics;
  EXPECT_EQ(run.Status, c.Status) << run.Diagnostics;
  EXPECT_EQ(run.Machine->vga.Mode(), 0x03) << "the screen was not given back";
  EXPECT_EQ(run.Machine->ivt[9], &pc::KeyboardHardware::BiosInt9Handler) << "the exit chain did not run";
  EXPECT_EQ(game.Read("mission.bat"), e2e::kQuitForm);

  // Nothing was written at all: not at the start, which found the quit form, nor at the stop.
#ifdef _WIN32
  if (c.Before == e2e::kQuitForm) {
    EXPECT_EQ(StampOf(game.Path() / "mission.bat"), before);
  }
#else
  struct stat after {};
  ASSERT_EQ(stat((game.Path() / "mission.bat").c_str(), &after), 0);
  if (c.Before == e2e::kQuitForm) {
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Stops, CtrlBreakStopTest,
    ::testing::Values(
        Case{"main_menu_quit_form", e2e::kQuitForm, "wait 20\n", headless::kExitScriptEnded},
        Case{"main_menu_fly_form", e2e::kStaleHandOff, "wait 20\n", headless::kExitScriptEnded},
        Case{"campaign_menu_quit_form", e2e::kQuitForm, kCampaignMenu, headless::kExitScriptEnded},
        Case{"briefing_page_quit_form", e2e::kQuitForm, kBriefingPage, headless::kExitScriptEnded},
        Case{"briefing_page_fly_form", e2e::kStaleHandOff, kBriefingPage, headless::kExitScriptEnded},
        Case{"shot_not_written", e2e::kQuitForm, kCampaignMenu + "shot no/such/dir/x.png\n",
             headless::kExitShotFailed}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
