// The whole program, end to end, in a copy of the demo game directory, driven by scripts the
// way a player uses it: the walk to a mission and both ways out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frontend/program_entry.h"
#include "hosts/common/script.h"
#include "hosts/headless/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Button centres on the 320 x 200 screen.
constexpr const char* kHistorical = "click 55 17";
// Each constant is one script line without its newline, so a script is built by joining them with
// "\n".
constexpr const char* kPearlHarbor = "click 55 32";
constexpr const char* kQuitToMain = "click 100 167";
constexpr const char* kJapanSide = "click 110 17";
constexpr const char* kUnitedStatesSide = "click 205 17";
constexpr const char* kFlyMission = "click 110 182";
constexpr const char* kCancelBriefing = "click 205 182";
// Rows count from 0 and lie 15 pixels apart: row 0 is clicked at y 47, row 1 at 62 and row 3 at
// 92.
std::string MissionRowClick(int row) { return "click 160 " + std::to_string(47 + 15 * row); }

// Every test works in its own copy of the data directory, because the runs write mission.bat there
// and some tests delete game files.
class FrontendFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("vortellan-flow");
    const fs::path data = fs::path(VORTELLAN_SOURCE_DIR) / "data";
    for (const auto& entry : fs::directory_iterator(data))
      fs::copy(entry.path(), dir_ / entry.path().filename());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program with the script; answers its exit status.
  int Play(const std::string& text) {
    // Parse, clear, run: the return value is the status of this run alone, and diagnostics_
    // afterwards holds only its messages.
    headless::Script script;
    headless::ScriptError error;
    // EXPECT rather than ASSERT, since a fatal gtest assertion returns without a value and so
    // cannot stand in a function that answers an int.
    EXPECT_TRUE(headless::ParseScript(text, script, error)) << error.Message;
    diagnostics_.str("");
    return headless::RunScript(script, &ProgramEntry, diagnostics_, dir_);
  }
  // The picture goes into the test's own directory under the given name; ShotBytes reads it back
  // by the same name.
  std::string Shot(const std::string& name) { return "shot " + (dir_ / (name + ".png")).string(); }
  std::string Bytes(const fs::path& p) {
    // Binary mode keeps the CR LF pairs as they are. A file that cannot be opened reads as an
    // empty string, so a run that wrote no mission.bat fails the comparison with any expected
    // form.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string ShotBytes(const std::string& name) { return Bytes(dir_ / (name + ".png")); }
  std::string HandOff() { return Bytes(dir_ / "mission.bat"); }
  // The batch file for one world: FlyForm('6') has the line "fly -wworld6.fst" between "@echo off"
  // and "war.bat", all ended by CR LF.
  static std::string FlyForm(char world) {
    return std::string("@echo off\r\nfly -wworld") + world + ".fst\r\nwar.bat\r\n";
  }

  fs::path dir_;
  std::ostringstream diagnostics_;
};

TEST_F(FrontendFlowTest, TheTypicalRunByMouseFliesWorldSix) {
  const std::string script = std::string(kHistorical) + "\n" + kPearlHarbor + "\n" + kUnitedStatesSide +
                             "\n" + MissionRowClick(1) + "\n" + kFlyMission + "\n";
  EXPECT_EQ(Play(script), 0) << diagnostics_.str();
  EXPECT_EQ(HandOff(), FlyForm('6'));
}

TEST_F(FrontendFlowTest, EachFlyableMissionHandsOffItsOwnWorld) {
  struct Case {
    const char* side;
    int row;
    char world;
  };
  // Rows 0 to 3 of the Japanese side are worlds 1 to 4, and the same rows of the United States
  // side are worlds 5 to 8.
  const Case cases[] = {{kJapanSide, 0, '1'},        {kJapanSide, 1, '2'},        {kJapanSide, 2, '3'},
                        {kJapanSide, 3, '4'},        {kUnitedStatesSide, 0, '5'}, {kUnitedStatesSide, 1, '6'},
                        {kUnitedStatesSide, 2, '7'}, {kUnitedStatesSide, 3, '8'}};
  for (const auto& c : cases) {
    // All cases share one directory. Without this, the form left by the case before could be read
    // as this one's.
    fs::remove(dir_ / "mission.bat");
    const std::string script = std::string(kHistorical) + "\n" + kPearlHarbor + "\n" + c.side + "\n" +
                               MissionRowClick(c.row) + "\n" + kFlyMission + "\n";
    EXPECT_EQ(Play(script), 0) << c.world << diagnostics_.str();
    EXPECT_EQ(HandOff(), FlyForm(c.world));
  }
}

TEST_F(FrontendFlowTest, EscAsksToQuitNoChangesNothingYesWritesTheQuitForm) {
  // The answer n must bring back the first screen exactly; the second Esc, answered y, then ends
  // the program normally with status 0.
  const std::string script =
      Shot("menu") + "\nkey esc\n" + Shot("question") + "\nkey n\n" + Shot("back") + "\nkey esc\nkey y\n";
  EXPECT_EQ(Play(script), 0) << diagnostics_.str();
  EXPECT_EQ(HandOff(), "@echo off\r\nexit\r\n");
  EXPECT_EQ(ShotBytes("menu"), ShotBytes("back"));
  EXPECT_NE(ShotBytes("menu"), ShotBytes("question"));
}

TEST_F(FrontendFlowTest, EscInTheCampaignMenuChoosesAnEntryThatDoesNothing) {
  // Both shots are taken with the pointer where the click on kHistorical left it, so they can be
  // compared byte for byte.
  const std::string script = std::string(kHistorical) + "\n" + Shot("campaign") + "\nkey esc\n" +
                             Shot("after") + "\n" + kQuitToMain + "\nkey esc\nkey y\n";
  EXPECT_EQ(Play(script), 0) << diagnostics_.str();
  EXPECT_EQ(ShotBytes("campaign"), ShotBytes("after"));
  EXPECT_EQ(HandOff(), "@echo off\r\nexit\r\n");
}

TEST_F(FrontendFlowTest, EscWalksTheSideMenuAndTheListBackToTheCampaignsInTheirColours) {
  // The first Esc leads from the side menu to the list, the second to the campaigns. The move puts
  // the pointer back at 55 17, where it was for the "campaign" shot, so its place cannot make the
  // two shots differ.
  const std::string script = std::string(kHistorical) + "\n" + Shot("campaign") + "\n" + kPearlHarbor + "\n" +
                             Shot("side") + "\nkey esc\n" + Shot("list") + "\nkey esc\nmove 55 17\n" +
                             Shot("returned") + "\n" + kQuitToMain + "\nkey esc\nkey y\n";
  EXPECT_EQ(Play(script), 0) << diagnostics_.str();
  EXPECT_NE(ShotBytes("side"), ShotBytes("list"));
  EXPECT_EQ(ShotBytes("campaign"), ShotBytes("returned"))
      << "the main picture's palette and colours are back";
}

TEST_F(FrontendFlowTest, EscOnABriefingReturnsToTheMissionList) {
  // Two ways out of a briefing, Esc from row 1 and the cancel button from row 2. Before each later
  // shot the pointer returns to 205 17, where the click on the side had left it for "list".
  const std::string script = std::string(kHistorical) + "\n" + kPearlHarbor + "\n" + kUnitedStatesSide +
                             "\n" + Shot("list") + "\n" + MissionRowClick(1) + "\n" + Shot("briefing") +
                             "\nkey esc\nmove 205 17\n" + Shot("again") + "\n" + MissionRowClick(2) + "\n" +
                             kCancelBriefing + "\nmove 205 17\n" + Shot("cancelled") + "\n";
  // The script stops in the mission list without quitting, so the status is the host's own for a
  // script that ran out.
  EXPECT_EQ(Play(script), headless::kExitScriptEnded);
  EXPECT_NE(ShotBytes("list"), ShotBytes("briefing"));
  EXPECT_EQ(ShotBytes("list"), ShotBytes("again"));
  EXPECT_EQ(ShotBytes("list"), ShotBytes("cancelled"));
}

TEST_F(FrontendFlowTest, WithoutAMouseTheNoticeComesFirstAndTheKeysStillWork) {
  const std::string script = "nomouse\n" + Shot("notice") + "\nkey enter\n" + Shot("menu") +
                             "\nkey space\nkey esc\nkey esc\nkey y\n";
  // Without a mouse the campaign menu cannot be left (Esc chooses an inert entry), so this run
  // ends when the script does.
  EXPECT_EQ(Play(script), headless::kExitScriptEnded);
  EXPECT_NE(ShotBytes("notice"), ShotBytes("menu"));
  // The second run must write the quit form itself, so whatever the first one left is removed.
  fs::remove(dir_ / "mission.bat");
  EXPECT_EQ(Play("nomouse\nkey enter\nkey esc\nkey y\n"), 0);
  EXPECT_EQ(HandOff(), "@echo off\r\nexit\r\n");
}

TEST_F(FrontendFlowTest, MissingPicturesDoNotStopTheMenus) {
  // The clicks are those of the typical run, and the result must be the same although both
  // pictures are gone.
  fs::remove(dir_ / "main.pcx");
  fs::remove(dir_ / "pearl.pcx");
  const std::string script = std::string(kHistorical) + "\n" + kPearlHarbor + "\n" + kUnitedStatesSide +
                             "\n" + MissionRowClick(1) + "\n" + kFlyMission + "\n";
  EXPECT_EQ(Play(script), 0) << diagnostics_.str();
  EXPECT_EQ(HandOff(), FlyForm('6'));
}

TEST_F(FrontendFlowTest, AMissingBriefingEndsWithErrorTwoAndLeavesTheQuitForm) {
  // The briefing's number is not the world's: row 1 of the United States side flies world 6 but
  // reads mission7.txt.
  fs::remove(dir_ / "mission7.txt");
  const std::string stale = FlyForm('3');
  // A valid fly form for world 3 is planted first, so the test can tell a rewritten mission.bat
  // from an untouched one.
  std::ofstream(dir_ / "mission.bat", std::ios::binary) << stale;
  const std::string script = std::string(kHistorical) + "\n" + kPearlHarbor + "\n" + kUnitedStatesSide +
                             "\n" + MissionRowClick(1) + "\n";
  EXPECT_EQ(Play(script), 2);
  EXPECT_EQ(HandOff(), "@echo off\r\nexit\r\n") << "the fly form of an earlier run must not survive";
  EXPECT_NE(diagnostics_.str().find("Runtime error 2: file not found: mission7.txt"), std::string::npos)
      << diagnostics_.str();
}

}  // namespace
