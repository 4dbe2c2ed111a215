// The hand-off file cannot be written: the program ends at the failed step with a run-time error
// whose exit status is the DOS error number, says so in one line, and still runs its exit chain
// (every window disposed of, the keyboard interrupt given back). The file system may refuse at
// the start, when the program puts the quit form in place before anything else (then nothing
// has been shown and nothing allocated), or only later, at either hand-off. On the quit path the
// text mode is already back when the error comes; on the fly path the screen is still in mode
// 13h, and the off-screen page is still held, as the fly path writes before it ends the graphics.
// Whatever fails, the file that was there stays whole, and no other file is left beside it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "graphics/scroll_layer.h"
#include "hosts/common/end_report.h"
#include "support/object_list.h"
#include "tests/support/headless_run.h"
#include "toolkit/buttons.h"
#include "toolkit/input_state.h"

namespace {

namespace fs = std::filesystem;

enum class Fault {
  DirectoryNamedMissionBat,  // replacing the file is refused: access denied
  ReadOnlyDirectory,         // no new file may be made (root may, so only when not root)
  ReadOnlyMissionBat,        // the old file may not be replaced (likewise)
  DiskFull,                  // not even the first line fits
};

// When the file system starts refusing: before the program starts, or once it waits for input.
enum class When { Start, Quit, Fly };

struct Case {
  const char* Name;
  Fault Kind;
  When At;
  int Status;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name << " (status " << c.Status << ")"; }

const Case kCases[] = {
    {"start_directory", Fault::DirectoryNamedMissionBat, When::Start, 5},
    {"quit_directory", Fault::DirectoryNamedMissionBat, When::Quit, 5},
    {"fly_directory", Fault::DirectoryNamedMissionBat, When::Fly, 5},
    {"start_read_only_directory", Fault::ReadOnlyDirectory, When::Start, 5},
    {"quit_read_only_directory", Fault::ReadOnlyDirectory, When::Quit, 5},
    {"fly_read_only_directory", Fault::ReadOnlyDirectory, When::Fly, 5},
    {"start_read_only_file", Fault::ReadOnlyMissionBat, When::Start, 5},
    {"quit_read_only_file", Fault::ReadOnlyMissionBat, When::Quit, 5},
    {"fly_read_only_file", Fault::ReadOnlyMissionBat, When::Fly, 5},
    {"start_disk_full", Fault::DiskFull, When::Start, 101},
    {"quit_disk_full", Fault::DiskFull, When::Quit, 101},
    {"fly_disk_full", Fault::DiskFull, When::Fly, 101},
};

using Sizes = std::map<uint16_t, int>;

Sizes ReportedSizes(const std::string& report, std::string& videoMode, std::string& keyboard) {
  Sizes sizes;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("video mode: ", 0) == 0) videoMode = line.substr(12);
    if (line.rfind("keyboard interrupt: ", 0) == 0) keyboard = line.substr(20);
    if (line.rfind("  ", 0) == 0) {
      std::istringstream block(line);
      std::string offset;
      int size = 0;
      block >> offset >> size;
      ++sizes[static_cast<uint16_t>(size)];
    }
  }
  return sizes;
}

class HandOffFaultTest : public ::testing::TestWithParam<Case> {};

TEST_P(HandOffFaultTest, EndsWithTheErrorNumberAfterTheExitChain) {
  const Case& c = GetParam();
  if (geteuid() == 0 && (c.Kind == Fault::ReadOnlyDirectory || c.Kind == Fault::ReadOnlyMissionBat))
    GTEST_SKIP() << "as root a read-only directory or file does not stop a write";

  e2e::GameDirectory game;
  game.Write("mission.bat", e2e::kStaleHandOff);
  const fs::path bat = game.Path() / "mission.bat";
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
  auto spoil = [&] {
    switch (c.Kind) {
      case Fault::DirectoryNamedMissionBat:
        fs::remove(bat);
        fs::create_directory(bat);
        break;
      case Fault::ReadOnlyDirectory:
        fs::permissions(game.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        break;
      case Fault::ReadOnlyMissionBat:
        fs::permissions(bat, fs::perms::owner_read);
        break;
      case Fault::DiskFull: {
        // A file size limit stands in for the full disk; the signal it raises is ignored, so
        // the write fails as on a full disk.
        const rlimit limit{8, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
        break;
      }
    }
  };
  if (c.At == When::Start) spoil();
  bool spoiled = c.At == When::Start;
  e2e::InProcess run =
      e2e::RunInProcess(c.At == When::Fly ? e2e::kTypicalRun : e2e::kQuit, game.Path(), [&](pc::Machine&) {
        if (!spoiled) spoil();
        spoiled = true;
      });
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedSignal);
  ASSERT_TRUE(run.Machine) << run.Diagnostics;
  const std::string report = pc::EndReport(*run.Machine);
  run.Machine.reset();  // the emulated PC gives back what it still held
  fs::permissions(game.Path(), fs::perms::owner_all);

  EXPECT_EQ(run.Status, c.Status) << run.Diagnostics;
  EXPECT_EQ(std::count(run.Diagnostics.begin(), run.Diagnostics.end(), '\n'), 1) << run.Diagnostics;
  EXPECT_NE(run.Diagnostics.find("Runtime error " + std::to_string(c.Status)), std::string::npos);
  EXPECT_NE(run.Diagnostics.find("mission.bat"), std::string::npos) << run.Diagnostics;

  // What is left where the hand-off file should be: the file that was there, whole.
  if (c.Kind == Fault::DirectoryNamedMissionBat) {
    EXPECT_TRUE(fs::is_directory(bat));
    EXPECT_TRUE(fs::is_empty(bat));
  } else {
    EXPECT_EQ(game.Read("mission.bat"), c.At == When::Start ? e2e::kStaleHandOff : e2e::kQuitForm);
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(game.Path())) ++entries;
  EXPECT_EQ(entries, 11) << "the pictures, the briefings and mission.bat, nothing beside them";

  // The exit chain ran: the keyboard interrupt is the BIOS's again and no window is left, so
  // the heap holds only what the program keeps on purpose; at the start, nothing at all.
  std::string videoMode, keyboard;
  const Sizes live = ReportedSizes(report, videoMode, keyboard);
  EXPECT_EQ(keyboard, "BIOS handler");
  Sizes want;
  if (c.At != When::Start) want[sizeof(BackdropLayer)] = 1;
  if (c.At == When::Fly) {
    want[64000 + 4] += 1;  // the off-screen page: the error came before the graphics ended
    for (int buttons : {4, 19, 2, 10, 2}) {
      want[sizeof(Button)] += buttons;
      want[sizeof(ListNode)] += buttons;
      want[sizeof(InputState)] += 1;
    }
  }
  EXPECT_EQ(live, want) << report;
  EXPECT_EQ(videoMode, c.At == When::Fly ? "13h" : "03h");
}

INSTANTIATE_TEST_SUITE_P(Faults, HandOffFaultTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
