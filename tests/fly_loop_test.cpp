// The flight the window host runs after a fly form: the command's words as the player wrote them
// with the hand-off's fields put in, run in the game directory with no shell; and what a command
// that cannot start or fails leaves (one line, the hand-off file as it was, no next run).
#include "hosts/common/fly_loop.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/paced_host.h"
#include "platform/os/stop_signals.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const char kFlyForm[] = "@echo off\r\nfly -wworld6.fst\r\nwar.bat\r\n";

class FlyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vortellan-fly-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    game_ = root_ / "my game";
    fs::create_directory(game_);
    std::ofstream(game_ / "mission.bat", std::ios::binary) << kFlyForm;
    handOff_ = HandOff{true, "6", game_ / "mission.bat"};
    // Writes its working directory and its arguments, one a line, then ends with its first
    // argument's number when that is one.
    recorder_ = root_ / "record";
    std::ofstream(recorder_) << "#!/bin/sh\n"
                                "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                             << (root_ / "record.txt").string()
                             << "'\n"
                                "case \"$1\" in [0-9]*) exit \"$1\";; esac\n";
    fs::permissions(recorder_, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_, game_, recorder_;
  HandOff handOff_;
};

TEST_F(FlyTest, FieldsArePutInWhereTheyStandEachPathOneWord) {
  struct Case {
    std::vector<std::string> command, words;
  };
  const std::string dir = game_.string(), bat = (game_ / "mission.bat").string();
  const Case cases[] = {
      {{"fly", "-wworld{world}.fst"}, {"fly", "-wworld6.fst"}},
      {{"emu", "{mission_bat}", "--dir={game_dir}"}, {"emu", bat, "--dir=" + dir}},
      {{"{world}{world}", "mount c {game_dir}"}, {"66", "mount c " + dir}},
      {{"{worlds}", "{other}", "{", "{world"}, {"{worlds}", "{other}", "{", "{world"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FlyCommandWords(c.command, handOff_, game_), c.words);
}

TEST_F(FlyTest, TheCommandRunsInTheGameDirectoryAndTheProgramStartsAgain) {
  std::ostringstream diagnostics;
  const AfterFlight after = Fly({recorder_.string(), "-w{world}", "a 'b'", "{mission_bat}", "{game_dir}"},
                                handOff_, game_, diagnostics);
  EXPECT_TRUE(after.again);
  EXPECT_FALSE(after.status);
  EXPECT_EQ(diagnostics.str(), "");
  const std::string dir = fs::canonical(game_).string();
  EXPECT_EQ(Read(root_ / "record.txt"),
            dir + "\n-w6\na 'b'\n" + (game_ / "mission.bat").string() + "\n" + game_.string() + "\n");
}

TEST_F(FlyTest, ACommandThatCannotRunOrFailsIsOneLineAndEndsTheLoop) {
  struct Case {
    const char* what;
    std::vector<std::string> command;
    std::string line;
  };
  const fs::path notRunnable = root_ / "plain.txt";
  std::ofstream(notRunnable) << "not a program\n";
  const std::string ends = "; the loop ends, and mission.bat still holds the flight\n";
  const Case cases[] = {
      {"no such program",
       {"vortellan-no-such-flight-program", "-w{world}"},
       "vortellan: cannot run the fly command (vortellan-no-such-flight-program -w6): "
       "vortellan-no-such-flight-program: No such file or directory" +
           ends},
      {"a file that is no program",
       {notRunnable.string()},
       "vortellan: cannot run the fly command (" + notRunnable.string() + "): " + notRunnable.string() +
           ": Permission denied" + ends},
      {"a failing flight",
       {recorder_.string(), "3"},
       "vortellan: the fly command (" + recorder_.string() + " 3) failed with status 3" + ends},
      {"a killed flight",
       {"sh", "-c", "kill -9 $$"},
       "vortellan: the fly command (sh -c 'kill -9 $$') was killed by signal 9" + ends},
  };
  for (const Case& c : cases) {
    std::ostringstream diagnostics;
    const AfterFlight after = Fly(c.command, handOff_, game_, diagnostics);
    EXPECT_FALSE(after.again) << c.what;
    EXPECT_FALSE(after.status) << c.what;
    EXPECT_EQ(diagnostics.str(), c.line) << c.what;
    EXPECT_EQ(Read(game_ / "mission.bat"), kFlyForm) << c.what;
  }
}

// Ctrl+C at the terminal reaches the flight and the host alike: the loop ends as the host's own
// stop would end it, and the fly form stays for a batch loop that asks whether to go on.
TEST_F(FlyTest, AStopDuringTheFlightEndsTheLoopWithItsStatus) {
  pc::os::InstallStopSignals();
  std::ostringstream diagnostics;
  const AfterFlight after = Fly({"sh", "-c", "kill -INT $PPID"}, handOff_, game_, diagnostics);
  EXPECT_FALSE(after.again);
  EXPECT_EQ(after.status, kStatusInterrupted);
  EXPECT_EQ(
      diagnostics.str(),
      "vortellan: stopped during the fly command; the loop ends, and mission.bat still holds the flight\n");
  EXPECT_EQ(Read(game_ / "mission.bat"), kFlyForm);
}

}  // namespace
}  // namespace hosts
