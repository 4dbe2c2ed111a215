// The hand-off file cannot be written: the program ends at the first failed step with a run-time
// error whose exit status is the DOS error number, says so in one line, and still runs its exit
// chain (every window disposed of, the keyboard interrupt given back). On the quit path the text
// mode is already back when the error comes; on the fly path the screen is still in mode 13h,
// and the off-screen page is still held, as the fly path writes before it ends the graphics.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "graphics/scroll_layer.h"
#include "tests/support/headless_run.h"
#include "toolkit/buttons.h"
#include "toolkit/input_state.h"
#include "toolkit/object_list.h"

namespace {

namespace fs = std::filesystem;

enum class Fault {
  DirectoryNamedMissionBat,  // creating the file is refused: access denied
  LinkToDevFull,             // the file opens but no byte can be written: write fault
  ReadOnlyDirectory,         // no new file may be made (root may, so only when not root)
  ReadOnlyMissionBat,        // the old file may not be truncated (likewise)
  DiskFullAfterFirstLine,    // the first line fits, the second does not
};

struct Case {
  const char* Name;
  Fault Kind;
  bool Fly;
  int Status;
};

const Case kCases[] = {
    {"quit_directory", Fault::DirectoryNamedMissionBat, false, 5},
    {"fly_directory", Fault::DirectoryNamedMissionBat, true, 5},
    {"quit_dev_full", Fault::LinkToDevFull, false, 101},
    {"fly_dev_full", Fault::LinkToDevFull, true, 101},
    {"quit_read_only_directory", Fault::ReadOnlyDirectory, false, 5},
    {"fly_read_only_directory", Fault::ReadOnlyDirectory, true, 5},
    {"quit_read_only_file", Fault::ReadOnlyMissionBat, false, 5},
    {"fly_read_only_file", Fault::ReadOnlyMissionBat, true, 5},
    {"quit_disk_full_after_first_line", Fault::DiskFullAfterFirstLine, false, 101},
    {"fly_disk_full_after_first_line", Fault::DiskFullAfterFirstLine, true, 101},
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
  const bool root = geteuid() == 0;
  if (root && (c.Kind == Fault::ReadOnlyDirectory || c.Kind == Fault::ReadOnlyMissionBat))
    GTEST_SKIP() << "as root a read-only directory or file does not stop a write";

  e2e::GameDirectory game;
  const fs::path bat = game.Path() / "mission.bat";
  std::function<void()> inChild;
  switch (c.Kind) {
    case Fault::DirectoryNamedMissionBat:
      fs::create_directory(bat);
      break;
    case Fault::LinkToDevFull:
      fs::create_symlink("/dev/full", bat);
      break;
    case Fault::ReadOnlyDirectory:
      fs::permissions(game.Path(), fs::perms::owner_read | fs::perms::owner_exec);
      break;
    case Fault::ReadOnlyMissionBat:
      game.Write("mission.bat", e2e::kStaleHandOff);
      fs::permissions(bat, fs::perms::owner_read);
      break;
    case Fault::DiskFullAfterFirstLine:
      inChild = [] {
        // "@echo off" CR LF is 11 bytes; the next line no longer fits. The signal a file
        // limit raises is ignored, so the write fails as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
      };
      break;
  }
  // The end report comes after the program's own output on standard error (a file might not
  // be writable here).
  e2e::Result run = game.Run(c.Fly ? e2e::kTypicalRun : e2e::kQuit, {"VORTELLAN_END_REPORT=-"}, {}, inChild);
  const size_t reportAt = run.Errors.find("end report\n");
  ASSERT_NE(reportAt, std::string::npos) << run.Errors;
  const std::string report = run.Errors.substr(reportAt);
  run.Errors.resize(reportAt);

  ASSERT_EQ(run.Signal, 0);
  EXPECT_EQ(run.Status, c.Status) << run.Errors;
  const auto lines = run.ErrorLines();
  ASSERT_EQ(lines.size(), 1u) << run.Errors;
  EXPECT_NE(lines[0].find(std::to_string(c.Status)), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("mission.bat"), std::string::npos) << lines[0];

  // What is left where the hand-off file should be.
  switch (c.Kind) {
    case Fault::DirectoryNamedMissionBat:
      EXPECT_TRUE(fs::is_directory(bat));
      EXPECT_TRUE(fs::is_empty(bat));
      break;
    case Fault::LinkToDevFull:
      EXPECT_EQ(fs::read_symlink(bat), "/dev/full");
      break;
    case Fault::ReadOnlyDirectory:
      EXPECT_FALSE(fs::exists(bat));
      break;
    case Fault::ReadOnlyMissionBat:
      EXPECT_EQ(game.Read("mission.bat"), e2e::kStaleHandOff);
      break;
    case Fault::DiskFullAfterFirstLine: {
      // The lines written before the failure stay; the second is cut where the disk filled.
      const std::string full = c.Fly ? e2e::FlyForm(6) : e2e::kQuitForm;
      EXPECT_EQ(game.Read("mission.bat"), full.substr(0, 16));
      break;
    }
  }

  // The exit chain ran: the keyboard interrupt is the BIOS's again and no window is left, so
  // the heap holds only what the program keeps on purpose.
  std::string videoMode, keyboard;
  const Sizes live = ReportedSizes(report, videoMode, keyboard);
  EXPECT_EQ(keyboard, "BIOS handler");
  Sizes want{{sizeof(BackdropLayer), 1}};
  if (c.Fly) {
    want[64000 + 4] += 1;  // the off-screen page: the error came before the graphics ended
    for (int buttons : {4, 19, 2, 10, 2}) {
      want[sizeof(Button)] += buttons;
      want[sizeof(ListNode)] += buttons;
      want[sizeof(InputState)] += 1;
    }
  }
  EXPECT_EQ(live, want) << report;
  EXPECT_EQ(videoMode, c.Fly ? "13h" : "03h");
}

INSTANTIATE_TEST_SUITE_P(Faults, HandOffFaultTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
