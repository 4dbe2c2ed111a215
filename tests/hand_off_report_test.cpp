// The line the window host says at the end about the hand-off file it leaves.
#include "hosts/common/hand_off_report.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>

#include "frontend/program_entry.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(HandOffReport, SaysWhatTheBatchLoopWouldDo) {
  // The cases follow the file from its bytes to the line. A fly form names its world, with the
  // title only where MissionFlyingWorld knows one (world 0 has none), a quit form gives "quit",
  // and unknown bytes or no file give an empty line.
  const fs::path dir = MakeTempDir("vortellan-hand-off");
  struct Case {
    const char* file;
    const char* bytes;
    std::string line;
  };
  const std::string where = dir.string();
  const Case cases[] = {
      {"mission.bat", "@echo off\r\nfly -wworld6.fst\r\nwar.bat\r\n",
       "handed off: fly world 6 (Defend Ford Island (P-26)); mission.bat is in " + where},
      {"MISSION.BAT", "@echo off\r\nfly -wworld5.fst\r\nwar.bat\r\n",
       "handed off: fly world 5 (Intercept Japanese Air Raid (F4F)); MISSION.BAT is in " + where},
      {"mission.bat", "@echo off\r\nfly -wworld0.fst\r\nwar.bat\r\n",
       "handed off: fly world 0; mission.bat is in " + where},
      {"mission.bat", "@echo off\r\nexit\r\n", "quit"},
      {"mission.bat", "something else\r\n", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty directory. Otherwise the first case's mission.bat could stand
    // beside the second's MISSION.BAT, and the last case would not be without a file.
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
    if (c.file) std::ofstream(dir / c.file, std::ios::binary) << c.bytes;
    EXPECT_EQ(hosts::HandOffLine(dir, &MissionFlyingWorld), c.line) << (c.bytes ? c.bytes : "no file");
    // A directory named "." says its own name, with no "/." after it.
    if (c.line.starts_with("handed off")) {
      // "." means the current directory, so the test steps into dir and must step out again before
      // dir is removed below.
      const fs::path here = fs::current_path();
      fs::current_path(dir);
      EXPECT_EQ(hosts::HandOffLine(".", &MissionFlyingWorld), c.line);
      fs::current_path(here);
    }
  }
  fs::remove_all(dir);
}

}  // namespace
