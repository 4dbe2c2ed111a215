// The two ways out and the hand-off file they leave for the outer batch loop.
#include "frontend/hand_off.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "graphics/screen_pages.h"
#include "platform/machine.h"
#include "tests/support/process_io.h"
#include "tests/support/temp_dir.h"

namespace {

std::filesystem::path gameDir;
bool chainRan = false;
CountedString world;

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Notes whether the hand-off file existed when the screen went back to text mode.
struct ModeWatcher : pc::Host {
  void Poll(pc::Machine&) override {}
  void VideoModeChanged(pc::Machine&, uint8_t mode) override {
    std::error_code ec;
    const auto path = gameDir / "mission.bat";
    if (mode == 0x03)
      fileAtTextMode = std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0;
  }
  bool fileAtTextMode = false;
};

class HandOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gameDir = MakeTempDir("vortellan-handoff");
    chainRan = false;
  }
  void TearDown() override {
    std::filesystem::permissions(gameDir, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(gameDir);
  }
  int RunWay(void (*way)()) {
    pc::MachineOptions options;
    options.directory = gameDir;
    options.disk.flush = true;  // the file flushed to the disk, as a player runs it
    machine = std::make_unique<pc::Machine>(options);
    machine->host = &watcher;
    static void (*chosen)();
    chosen = way;
    return pc::Run(*machine, [] {
      pc::ExitProc() = [] { chainRan = true; };
      ResetScreenPagesState();
      InitGraphics();
      StartGraphics(2);
      chosen();
    });
  }
  std::unique_ptr<pc::Machine> machine;
  ModeWatcher watcher;
};

TEST_F(HandOffTest, QuitFormIsExactlySeventeenBytesWrittenAfterTextModeIsBack) {
  EXPECT_EQ(RunWay([] { HandOffQuit(); }), 0);
  EXPECT_EQ(Read(gameDir / "mission.bat"), "@echo off\r\nexit\r\n");
  EXPECT_EQ(std::filesystem::file_size(gameDir / "mission.bat"), 17u);
  EXPECT_FALSE(watcher.fileAtTextMode) << "the quit path restores the mode before writing";
  EXPECT_TRUE(chainRan);
  EXPECT_EQ(machine->vga.Mode(), 0x03);
}

TEST_F(HandOffTest, FlyFormForEveryWorldNumberIsThirtyEightBytes) {
  for (char n = '1'; n <= '8'; ++n) {
    world = CountedString(std::string(1, n));
    EXPECT_EQ(RunWay([] { HandOffFly(world); }), 0);
    const std::string expected = std::string("@echo off\r\nfly -wworld") + n + ".fst\r\nwar.bat\r\n";
    EXPECT_EQ(Read(gameDir / "mission.bat"), expected);
    EXPECT_EQ(expected.size(), 38u);
    EXPECT_TRUE(watcher.fileAtTextMode) << "the fly path writes while still in graphics mode";
    EXPECT_TRUE(chainRan);
    EXPECT_EQ(machine->vga.Mode(), 0x03);
  }
}

TEST_F(HandOffTest, AnExistingFileOfAnyCaseIsReplacedNotAppended) {
  for (const char* name : {"mission.bat", "MISSION.BAT", "Mission.Bat"}) {
    std::filesystem::remove_all(gameDir);
    std::filesystem::create_directory(gameDir);
    std::ofstream(gameDir / name, std::ios::binary)
        << "@echo off\r\nfly -wworld3.fst\r\nwar.bat\r\nstale stale\r\n";
    EXPECT_EQ(RunWay([] { HandOffQuit(); }), 0);
    EXPECT_EQ(Read(gameDir / name), "@echo off\r\nexit\r\n") << name;
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(gameDir)) ++files;
    EXPECT_EQ(files, 1) << name << ": no second file beside it";
  }
}

TEST_F(HandOffTest, AFileThatCannotBeCreatedEndsWithItsErrorNumber) {
  std::filesystem::create_directory(gameDir / "mission.bat");  // in the way, whoever runs this
  EXPECT_EQ(RunWay([] { HandOffQuit(); }), 5);
  EXPECT_EQ(machine->errorOutput, "Runtime error 5: file access denied: mission.bat\n");
  EXPECT_TRUE(chainRan);
}

// POSIX only: permission bits on a directory, and a file size limit standing in for a full disk.
#ifndef _WIN32
TEST_F(HandOffTest, AReadOnlyDirectoryIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  std::filesystem::permissions(gameDir,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  world = CountedString("6");
  EXPECT_EQ(RunWay([] { HandOffFly(world); }), 5);
  EXPECT_TRUE(chainRan);
  EXPECT_EQ(machine->vga.Mode(), 0x13) << "the fly path restores the mode only on success";
}

// A disk that fills while the file is written: the error, and the old file whole.
TEST_F(HandOffTest, AFailedWriteIsDiskWriteErrorKeepsTheOldFileAndTheExitChain) {
  const std::string old = "@echo off\r\nfly -wworld3.fst\r\nwar.bat\r\n";
  std::ofstream(gameDir / "mission.bat", std::ios::binary) << old;
  // A file size limit stands in for the full disk: the first line fits, the second does not.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{16, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limit);
  world = CountedString("6");
  const int status = RunWay([] { HandOffFly(world); });
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(status, 101);
  EXPECT_EQ(machine->errorOutput, "Runtime error 101: disk write error: mission.bat\n");
  EXPECT_TRUE(chainRan);
  machine.reset();  // the emulated PC gives back what it still held
  EXPECT_EQ(Read(gameDir / "mission.bat"), old);
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(gameDir)) ++files;
  EXPECT_EQ(files, 1) << "the new file was not removed";
}
#endif

// POSIX only: mingw-w64's C++ runtime makes no symbolic links (tests/windows/seam_test.cpp
// makes them with the system's own call).
#ifndef _WIN32
// A link named mission.bat is replaced by the file itself; what it led to stays as it was.
TEST_F(HandOffTest, ALinkNamedMissionBatIsReplacedNeverFollowed) {
  const std::filesystem::path other = gameDir / "other.txt";
  const std::string kept = "not a hand-off\r\n";
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    std::filesystem::remove(gameDir / "mission.bat");
    std::ofstream(other, std::ios::binary | std::ios::trunc) << kept;
    if (hard)
      std::filesystem::create_hard_link(other, gameDir / "mission.bat");
    else
      std::filesystem::create_symlink("other.txt", gameDir / "mission.bat");
    EXPECT_EQ(RunWay([] { HandOffQuit(); }), 0);
    EXPECT_EQ(Read(other), kept);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(gameDir / "mission.bat")));
    EXPECT_EQ(Read(gameDir / "mission.bat"), "@echo off\r\nexit\r\n");
  }
  // A dangling link creates nothing where it points.
  std::filesystem::remove(gameDir / "mission.bat");
  std::filesystem::create_symlink("nowhere.txt", gameDir / "mission.bat");
  EXPECT_EQ(RunWay([] { HandOffQuit(); }), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(gameDir / "nowhere.txt")));
  EXPECT_EQ(Read(gameDir / "mission.bat"), "@echo off\r\nexit\r\n");
}
#endif

// The quit form at the start: written over anything else, left alone when it is there already.
TEST_F(HandOffTest, TheQuitFormAtTheStartIsWrittenUnlessItIsThereAlready) {
  struct Case {
    const char* what;
    std::optional<std::string> before;
    bool written;
  };
  const Case cases[] = {
      {"no file", std::nullopt, true},
      {"a fly form", "@echo off\r\nfly -wworld3.fst\r\nwar.bat\r\n", true},
      {"seventeen other bytes", "@echo off\r\nexit\r\r", true},
      {"the quit form and more", "@echo off\r\nexit\r\n\r\n", true},
      {"the quit form", "@echo off\r\nexit\r\n", false},
  };
  const auto bat = gameDir / "mission.bat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(bat);
#ifdef _WIN32
    FileStamp before{};
    if (c.before) {
      std::ofstream(bat, std::ios::binary) << *c.before;
      before = StampOf(bat);
    }
    EXPECT_EQ(RunWay([] { PlaceQuitForm(); }), 0);
    EXPECT_EQ(Read(bat), "@echo off\r\nexit\r\n");
    const bool same = c.before && StampOf(bat) == before;
#else
    struct stat before {};
    if (c.before) {
      std::ofstream(bat, std::ios::binary) << *c.before;
      ASSERT_EQ(stat(bat.c_str(), &before), 0);
    }
    EXPECT_EQ(RunWay([] { PlaceQuitForm(); }), 0);
    EXPECT_EQ(Read(bat), "@echo off\r\nexit\r\n");
    struct stat after {};
    ASSERT_EQ(stat(bat.c_str(), &after), 0);
    const bool same = c.before && after.st_ino == before.st_ino &&
                      after.st_mtim.tv_nsec == before.st_mtim.tv_nsec &&
                      after.st_mtim.tv_sec == before.st_mtim.tv_sec;
#endif
    EXPECT_EQ(!same, c.written);
    EXPECT_EQ(machine->files.OpenCount(), 0);
  }
}

}  // namespace
