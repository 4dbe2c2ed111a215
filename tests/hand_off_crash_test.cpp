// The hand-off file under the worst an outer batch loop can meet: the program killed at any
// moment while it writes mission.bat, a full disk, and input files that are not files at all.
// mission.bat must only ever hold a form the program meant: the old one or the new one.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/headless_run.h"
#include "tests/support/process_io.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Starts vortellan-headless in the game directory with the script; the caller waits or kills.
// Everything is made ready before the fork: other threads may be forking at the same time.
pid_t Start(const e2e::GameDirectory& game, const std::string& script) {
  const std::string scriptPath =
      (game.Path().parent_path() / (game.Path().filename().string() + ".script")).string();
  std::ofstream(scriptPath, std::ios::binary | std::ios::trunc) << script;
  const std::string binary = e2e::Headless().string();
  char* argv[] = {const_cast<char*>(binary.c_str()), const_cast<char*>(scriptPath.c_str()), nullptr};
  const std::string directory = game.Path().string();
  const pid_t pid = fork();
  if (pid == 0) {
    // A run that hangs is ended by the test's timeout; it must not outlive the test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (chdir(directory.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv);
    _exit(127);
  }
  return pid;
}

std::vector<std::string> Entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(directory)) names.push_back(e.path().filename().string());
  return names;
}

// The names a write in progress uses beside mission.bat.
bool HasTemporary(const fs::path& directory) {
  for (const std::string& name : Entries(directory))
    if (name.rfind(".mission.bat.", 0) == 0) return true;
  return false;
}

// The writes slowed between their steps, and flushed to the disk as a player's are.
const std::string kSlowWrites = "writedelay 5000\n";

struct KillPath {
  const char* Name;
  const char* Script;
  std::string NewForm;
};
void PrintTo(const KillPath& p, std::ostream* os) { *os << p.Name; }

class KillTest : public ::testing::TestWithParam<KillPath> {};

// SIGKILL at random moments of a run whose writes are slowed between their steps: the start's
// quit form over an old fly form, then the hand-off. Every kill leaves one of the forms the run
// goes through, whole; a temporary file may stay, beside it, never in its place.
TEST_P(KillTest, AKilledRunLeavesTheOldOrTheNewFormWhole) {
  const KillPath& path = GetParam();
  const std::set<std::string> allowed = {e2e::kStaleHandOff, e2e::kQuitForm, path.NewForm};

  constexpr int kRuns = 400;
  constexpr int kParallel = 8;
  // How long a whole run takes here, as many at once as below, to spread the kills over all of
  // it: the longest of them.
  Clock::duration whole{};
  {
    std::vector<std::thread> runs;
    std::mutex longest;
    for (int w = 0; w < kParallel; ++w)
      runs.emplace_back([&] {
        e2e::GameDirectory game;
        game.Write("mission.bat", e2e::kStaleHandOff);
        const auto t0 = Clock::now();
        const int status = WaitForChild(Start(game, kSlowWrites + path.Script));
        const auto took = Clock::now() - t0;
        EXPECT_EQ(status, 0);
        EXPECT_EQ(game.Read("mission.bat"), path.NewForm);
        EXPECT_FALSE(HasTemporary(game.Path()));
        const std::lock_guard<std::mutex> lock(longest);
        whole = std::max(whole, took);
      });
    for (auto& t : runs) t.join();
  }

  std::vector<std::string> wrong(kRuns);
  std::vector<int> midWrite(kRuns, 0), finished(kRuns, 0);
  std::vector<std::thread> workers;
  for (int w = 0; w < kParallel; ++w) {
    workers.emplace_back([&, w] {
      std::mt19937 random(static_cast<unsigned>(w * 7919 + 17));
      for (int i = w; i < kRuns; i += kParallel) {
        e2e::GameDirectory game;
        game.Write("mission.bat", e2e::kStaleHandOff);
        const auto at = std::chrono::duration_cast<std::chrono::microseconds>(whole) *
                        std::uniform_real_distribution<double>(0.0, 1.0)(random);
        const pid_t pid = Start(game, kSlowWrites + path.Script);
        std::this_thread::sleep_for(at);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        finished[i] = WIFEXITED(status);
        midWrite[i] = HasTemporary(game.Path());
        const auto left = game.Read("mission.bat");
        if (!left || !allowed.count(*left)) wrong[i] = left ? *left : "(no regular file)";
      }
    });
  }
  for (auto& t : workers) t.join();
  int inWrites = 0, ended = 0;
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(wrong[i], "") << "run " << i;
    inWrites += midWrite[i];
    ended += finished[i];
  }
  // Many kills must land inside a write, or the test shows nothing.
  EXPECT_GE(inWrites, kRuns / 8) << ended << " runs ended before their kill";
  RecordProperty("killed_inside_a_write", inWrites);
  RecordProperty("ended_before_the_kill", ended);
}

INSTANTIATE_TEST_SUITE_P(Paths, KillTest,
                         ::testing::Values(KillPath{"quit", e2e::kQuit, e2e::kQuitForm},
                                           KillPath{"fly", e2e::kTypicalRun, e2e::FlyForm(6)}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A small file system of its own, in a mount namespace of this process only.
class SmallDisk {
 public:
  SmallDisk() {
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) return;
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    std::string pattern = (fs::temp_directory_path() / "vortellan-disk-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=1m") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  bool Mounted() const { return mounted_; }
  const fs::path& Path() const { return dir_; }
  // Takes every byte that is left.
  void Fill() const {
    std::ofstream out(dir_ / "filler", std::ios::binary | std::ios::app);
    const std::string block(4096, 'x');
    while (out.write(block.data(), block.size()) && out.flush()) {
    }
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
};

// The disk is full when the quit form is to go in at the start, or when the fly form is to
// replace it: the old form stays whole, nothing is left beside it, and the run ends with 101.
TEST(DiskFull, TheOldFormStaysAndTheRunEndsWithDiskWriteError) {
  SmallDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  e2e::GameDirectory source;
  const fs::path game = disk.Path() / "game";
  fs::copy(source.Path(), game);
  std::ofstream(game / "mission.bat", std::ios::binary) << e2e::kStaleHandOff;

  disk.Fill();
  e2e::InProcess start = e2e::RunInProcess(e2e::kTypicalRun, game);
  start.Machine.reset();
  EXPECT_EQ(start.Status, 101) << start.Diagnostics;
  EXPECT_NE(start.Diagnostics.find("Runtime error 101: disk write error: mission.bat"), std::string::npos);
  EXPECT_EQ(e2e::Slurp(game / "mission.bat"), e2e::kStaleHandOff);
  EXPECT_FALSE(HasTemporary(game));

  fs::remove(disk.Path() / "filler");
  bool filled = false;
  e2e::InProcess fly = e2e::RunInProcess(e2e::kTypicalRun, game, [&](pc::Machine&) {
    if (!filled) disk.Fill();
    filled = true;
  });
  fly.Machine.reset();
  EXPECT_EQ(fly.Status, 101) << fly.Diagnostics;
  EXPECT_EQ(e2e::Slurp(game / "mission.bat"), e2e::kQuitForm);
  EXPECT_FALSE(HasTemporary(game));
}

// Files that are not regular files, or never end: each run ends as documented, having read
// little of them (a file that blocks would hold the run for ever, which the test's timeout ends).
struct Hostile {
  const char* Name;
  std::function<void(const e2e::GameDirectory&)> Make;
  int Status;
  std::string HandOff;
  // Besides the program, its libraries and the game's small files.
  uint64_t MostBytesRead = 0;
};
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.Name << " (status " << h.Status << ")"; }

std::vector<Hostile> HostileFiles() {
  const auto fifo = [](const char* name) {
    return [name](const e2e::GameDirectory& g) {
      fs::remove(g.Path() / name);
      ASSERT_EQ(mkfifo((g.Path() / name).c_str(), 0666), 0);
    };
  };
  return {
      // A picture that cannot be opened is a missing one: the menus go on.
      {"fifo_main_picture", fifo("main.pcx"), 0, e2e::FlyForm(6)},
      {"fifo_pearl_picture", fifo("pearl.pcx"), 0, e2e::FlyForm(6)},
      // A briefing that cannot be opened is access denied.
      {"fifo_briefing", fifo("mission7.txt"), 5, e2e::kQuitForm},
      {"dev_zero_briefing",
       [](const e2e::GameDirectory& g) {
         fs::remove(g.Path() / "mission7.txt");
         fs::create_symlink("/dev/zero", g.Path() / "mission7.txt");
       },
       5, e2e::kQuitForm},
      // One line of two gigabytes (sparse): skipped, and the page shows what comes after it.
      {"two_gigabyte_briefing_line",
       [](const e2e::GameDirectory& g) {
         std::ofstream out(g.Path() / "mission7.txt", std::ios::binary | std::ios::trunc);
         out.seekp(int64_t{1} << 31);
         out << "\r\nTake off at dawn.\r\n";
       },
       0, e2e::FlyForm(6), (uint64_t{1} << 31) + (uint64_t{1} << 20)},
      // Larger than DOS's largest file: refused unread, and the menus go on.
      {"two_gigabyte_picture",
       [](const e2e::GameDirectory& g) {
         std::filesystem::resize_file(g.Path() / "main.pcx", int64_t{1} << 31);
       },
       0, e2e::FlyForm(6)},
      // Not read as a file, only replaced.
      {"fifo_mission_bat", fifo("mission.bat"), 0, e2e::FlyForm(6)},
  };
}

// The program, its libraries and the game's own small files.
constexpr uint64_t kBaseBytesRead = uint64_t{1} << 20;

class HostileFileTest : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileFileTest, TheRunEndsHavingReadLittleOfIt) {
  const Hostile& h = GetParam();
  e2e::GameDirectory game;
  h.Make(game);
  IoCounts io;
  const int status = WaitForChild(Start(game, e2e::kTypicalRun), &io);
  EXPECT_LT(io.bytesRead, kBaseBytesRead + h.MostBytesRead);
  EXPECT_GT(io.readCalls, 0u) << "nothing was counted";
  EXPECT_EQ(status, h.Status);
  EXPECT_EQ(game.Read("mission.bat"), h.HandOff);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, ::testing::ValuesIn(HostileFiles()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
