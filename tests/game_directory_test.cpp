// The window host's choice of game directory: a named one, the current one, the per-user copy
// of the installed demo and how it is kept up to date, and where screenshots go.
#include "hosts/common/game_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/os/files.h"
#include "tests/support/temp_dir.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

class GameDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir("vortellan-gamedir");
    fs::create_directories(root_ / "installed");
    fs::create_directories(root_ / "here");
    Write("installed/MAIN.PCX", "picture");
    Write("installed/mission7.txt", "briefing");
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(root_ / name) << text; }
  std::string Read(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  std::optional<fs::path> Choose(std::optional<fs::path> named, std::ostringstream& said) {
    return ChooseGameDirectory(named, root_ / "here", {root_ / "nowhere", root_ / "installed"},
                               root_ / "share", said);
  }
  fs::path root_;
};

TEST_F(GameDirectoryTest, TheStartPictureIsFoundInAnyLetterCase) {
  EXPECT_TRUE(HasMainPicture(root_ / "installed"));
  EXPECT_FALSE(HasMainPicture(root_ / "here"));
  fs::create_directories(root_ / "here" / "main.pcx");  // a directory of that name is no picture
  EXPECT_FALSE(HasMainPicture(root_ / "here"));
#ifdef _WIN32
  fs::remove(root_ / "here" / "main.pcx");  // a directory that ignores letter case holds no twins
#endif
  Write("here/Main.Pcx", "");
  EXPECT_TRUE(HasMainPicture(root_ / "here"));
  EXPECT_FALSE(HasMainPicture(root_ / "nowhere"));
}

TEST_F(GameDirectoryTest, ANamedDirectoryIsPlayedAsItIsWithOneLineWhenItHasNoStartPicture) {
  std::ostringstream said;
  EXPECT_EQ(Choose(root_ / "here", said), root_ / "here");
  EXPECT_EQ(said.str(),
            "vortellan: no main.pcx in " + (root_ / "here").string() +
                ": the screen will stay black; start VORTELLAN in a game directory or name one\n");
  Write("here/main.pcx", "mine");
  std::ostringstream quiet;
  EXPECT_EQ(Choose(root_ / "here", quiet), root_ / "here");
  EXPECT_EQ(quiet.str(), "");
  EXPECT_FALSE(fs::exists(root_ / "share"));
}

// The installed demo named on the command line (the path its man page gives) cannot take
// mission.bat: it is played in the per-user copy, as a start outside a game directory plays it,
// by whatever path names it.
TEST_F(GameDirectoryTest, TheInstalledDemoNamedIsPlayedInThePerUserCopy) {
  const fs::path copy = root_ / "share" / "vortellan" / "demo";
  std::vector<fs::path> names = {root_ / "installed", root_ / "here" / ".." / "installed"};
  // POSIX only: mingw-w64's C++ runtime makes no symbolic links.
#ifndef _WIN32
  fs::create_directory_symlink("installed", root_ / "link");
  names.push_back(root_ / "link");
#endif
  for (const fs::path& named : names) {
    std::ostringstream said;
    EXPECT_EQ(Choose(named, said), copy) << named;
    EXPECT_EQ(said.str(), "vortellan: playing the demo in " + copy.string() + "\n");
    EXPECT_EQ(Read(copy / "mission7.txt"), "briefing");
  }
}

// A named directory the program cannot write mission.bat into is one line before any window,
// not a run-time error after it. (Root may write anywhere, so only another user can see it.)
// POSIX only: a Windows directory's read-only attribute does not stop files being made in it.
#ifndef _WIN32
TEST_F(GameDirectoryTest, AReadOnlyNamedDirectoryIsOneLineAndNoGame) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory all the same";
  Write("here/main.pcx", "mine");
  fs::permissions(root_ / "here", fs::perms::owner_read | fs::perms::owner_exec);
  std::ostringstream said;
  EXPECT_EQ(Choose(root_ / "here", said), std::nullopt);
  EXPECT_EQ(said.str(), "vortellan: " + (root_ / "here").string() +
                            " is read-only, and the program writes mission.bat there; copy the directory "
                            "somewhere you can write\n");
  fs::permissions(root_ / "here", fs::perms::owner_all);
}
#endif

TEST_F(GameDirectoryTest, TheCurrentGameDirectoryIsPlayedWhereItIs) {
  Write("here/main.pcx", "mine");
  std::ostringstream said;
  EXPECT_EQ(Choose(std::nullopt, said), root_ / "here");
  EXPECT_EQ(said.str(), "");
  EXPECT_FALSE(fs::exists(root_ / "share"));
}

TEST_F(GameDirectoryTest, OutsideAGameDirectoryTheDemoIsPlayedInAPerUserCopyKeptUpToDate) {
  std::ostringstream said;
  const fs::path copy = root_ / "share" / "vortellan" / "demo";
  EXPECT_EQ(Choose(std::nullopt, said), copy);
  EXPECT_EQ(said.str(), "vortellan: playing the demo in " + copy.string() + "\n");
  EXPECT_EQ(Read(copy / "MAIN.PCX"), "picture");
  EXPECT_EQ(Read(copy / "mission7.txt"), "briefing");
  EXPECT_TRUE(fs::is_empty(root_ / "here"));

  // The player's files stay; an installed file made newer replaces its copy, an older copy
  // that is not behind stays as the player left it.
  std::ofstream(copy / "mission.bat") << "@echo off\r\nexit\r\n";
  std::ofstream(copy / "mission7.txt") << "edited";
  fs::last_write_time(copy / "mission7.txt", fs::last_write_time(root_ / "installed" / "mission7.txt"));
  Write("installed/MAIN.PCX", "new picture");
  fs::last_write_time(root_ / "installed" / "MAIN.PCX",
                      fs::last_write_time(copy / "MAIN.PCX") + std::chrono::seconds(10));
  fs::permissions(copy / "MAIN.PCX", fs::perms::owner_read);  // as an installed file's copy may be
  std::ostringstream again;
  EXPECT_EQ(Choose(std::nullopt, again), copy) << again.str();
  EXPECT_EQ(Read(copy / "MAIN.PCX"), "new picture");
  EXPECT_EQ(Read(copy / "mission7.txt"), "edited");
  EXPECT_TRUE(fs::exists(copy / "mission.bat"));
  EXPECT_TRUE(fs::is_empty(root_ / "here"));
}

TEST_F(GameDirectoryTest, WithNoDemoOrNoPlaceForTheCopyTheCurrentDirectoryIsPlayedWithTheWarning) {
  std::ostringstream said;
  EXPECT_EQ(ChooseGameDirectory(std::nullopt, root_ / "here", {root_ / "nowhere"}, root_ / "share", said),
            root_ / "here");
  EXPECT_NE(said.str().find("no main.pcx in"), std::string::npos) << said.str();
}

// A copy that cannot be made or kept leaves no game to play: the start directory is not one, and
// mission.bat must not land there. One line, nothing chosen, and nothing written anywhere else.
TEST_F(GameDirectoryTest, ADemoCopyThatCannotBeMadeIsOneLineAndNoGame) {
  const fs::path copy = root_ / "share" / "vortellan" / "demo";
  struct Case {
    const char* name;
    std::function<void()> plant;
    bool asRoot;  // whether root is refused too (root writes into read-only directories)
  };
  const std::vector<Case> cases = {
      {"a file where the data home should be", [&] { Write("share", "a file"); }, true},
      {"a file where the copy should be",
       [&] {
         fs::create_directories(copy.parent_path());
         Write("share/vortellan/demo", "a file");
       },
       true},
#ifndef _WIN32
      // POSIX only: mingw-w64's C++ runtime makes no symbolic links, and Windows gives a
      // directory's read-only attribute no meaning.
      {"a dangling link",
       [&] {
         fs::create_directories(copy.parent_path());
         fs::create_directory_symlink(root_ / "gone", copy);
       },
       true},
      {"a link to the player's own directory",
       [&] {
         fs::create_directories(copy.parent_path());
         fs::create_directories(root_ / "mine");
         Write("mine/MAIN.PCX", "my own picture");
         fs::create_directory_symlink(root_ / "mine", copy);
       },
       true},
      {"a read-only copy",
       [&] {
         fs::create_directories(copy);
         fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_exec);
       },
       false},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifndef _WIN32
    if (!c.asRoot && geteuid() == 0) continue;
#endif
    c.plant();
    std::ostringstream said;
    EXPECT_EQ(Choose(std::nullopt, said), std::nullopt);
    const std::string line = said.str();
    EXPECT_EQ(line.rfind("vortellan: cannot copy the demo to " + copy.string() + ": ", 0), 0u) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_TRUE(fs::is_empty(root_ / "here"));
    if (fs::exists(root_ / "mine")) {
      EXPECT_EQ(Read(root_ / "mine" / "MAIN.PCX"), "my own picture");
      EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "mine"), fs::directory_iterator()), 1);
    }
    std::error_code ec;
    fs::permissions(copy, fs::perms::owner_all, ec);
    fs::remove_all(root_ / "share");
    fs::remove_all(root_ / "mine");
  }
}

// What a kill or a planted link leaves in the copy is mended at the next start; nothing outside
// the copy is ever written, and a file the player changed after the copy stays theirs.
TEST_F(GameDirectoryTest, TheDemoCopyIsWholeAndNeverWrittenThroughALink) {
  const fs::path copy = root_ / "share" / "vortellan" / "demo";
  fs::create_directories(copy);
  // A cut copy: empty, and newer than the installed file, as a kill in the middle left it.
  Write("share/vortellan/demo/MAIN.PCX", "");
  fs::last_write_time(copy / "MAIN.PCX",
                      fs::last_write_time(root_ / "installed" / "MAIN.PCX") + std::chrono::hours(1));
#ifndef _WIN32
  // A link planted in the copy, to a read-only file of someone else's (POSIX only: mingw-w64's
  // C++ runtime makes no symbolic links).
  Write("theirs.txt", "not yours");
  fs::permissions(root_ / "theirs.txt", fs::perms::owner_read);
  fs::create_symlink(root_ / "theirs.txt", copy / "mission7.txt");
#else
  // A cut copy of the briefing, as old as the installed one.
  Write("share/vortellan/demo/mission7.txt", "brie");
#endif
  std::string error;
  ASSERT_TRUE(RefreshDemoCopy(root_ / "installed", copy, error)) << error;
  EXPECT_EQ(Read(copy / "MAIN.PCX"), "picture");
  EXPECT_FALSE(fs::is_symlink(copy / "mission7.txt"));
  EXPECT_EQ(Read(copy / "mission7.txt"), "briefing");
#ifndef _WIN32
  EXPECT_EQ(Read(root_ / "theirs.txt"), "not yours");
  EXPECT_EQ(fs::status(root_ / "theirs.txt").permissions() & fs::perms::all, fs::perms::owner_read);
#endif
  // Only the copies and their record: no temporary file is left behind.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(copy)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".demo-copy", "MAIN.PCX", "mission7.txt"}));

  // Changed by the player, even to the same size: theirs stays, with any time.
  std::ofstream(copy / "mission7.txt") << "mine....";
  fs::last_write_time(copy / "mission7.txt",
                      fs::last_write_time(root_ / "installed" / "mission7.txt") - std::chrono::hours(1000));
  ASSERT_TRUE(RefreshDemoCopy(root_ / "installed", copy, error)) << error;
  EXPECT_EQ(Read(copy / "mission7.txt"), "mine....");
}

// A copy an earlier version made, before the copy kept its record: the player's edit stays
// (recorded as theirs from now on), a file cut short by a kill is made whole.
TEST_F(GameDirectoryTest, ACopyWithoutItsRecordKeepsThePlayersEditsAndMendsCutFiles) {
  const fs::path copy = root_ / "share" / "vortellan" / "demo";
  fs::create_directories(copy);
  Write("share/vortellan/demo/mission7.txt", "my own briefing");
  Write("share/vortellan/demo/MAIN.PCX", "pict");
  std::string error;
  ASSERT_TRUE(RefreshDemoCopy(root_ / "installed", copy, error)) << error;
  EXPECT_EQ(Read(copy / "mission7.txt"), "my own briefing");
  EXPECT_EQ(Read(copy / "MAIN.PCX"), "picture");
  // The next start has the record, and still leaves the player's file alone.
  ASSERT_TRUE(RefreshDemoCopy(root_ / "installed", copy, error)) << error;
  EXPECT_EQ(Read(copy / "mission7.txt"), "my own briefing");
}

TEST_F(GameDirectoryTest, ScreenshotsGoToTheGameDirectoryWhenItCanBeWrittenElseToTheDataHome) {
  EXPECT_EQ(ScreenshotDirectory(root_ / "here", root_ / "share"), root_ / "here");
  const fs::path shots = root_ / "share" / "vortellan" / "screenshots";
  EXPECT_EQ(ScreenshotDirectory(root_ / "gone", root_ / "share"), shots);
  EXPECT_TRUE(fs::is_directory(shots));
}

TEST(DemoPlaces, TheInstalledPlaceComesFirstThenTheSourceTree) {
  const std::vector<fs::path> places = DemoPlaces();
  ASSERT_EQ(places.size(), 2u);
#ifdef _WIN32
  // The zip and the installer keep it in data\ beside the programs.
  EXPECT_EQ(places[0], os::ExecutablePath().parent_path() / "data");
#else
  EXPECT_EQ(places[0].filename(), "demo");
  EXPECT_EQ(places[0].parent_path().filename(), "vortellan");
#endif
  EXPECT_EQ(places[1], fs::path(VORTELLAN_SOURCE_DIR) / "data");
}

}  // namespace
}  // namespace pc
