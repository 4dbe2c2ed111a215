// Where the window host records a game: the file --record names, else with the setting
// record = true a new file in the per-user recordings folder, else nowhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hosts/sdl/recorded_run.h"
#include "hosts/sdl/settings.h"
#include "hosts/sdl/window_options.h"
#include "tests/support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using window_host::RecordingFile;

// Checks which file a game is recorded to, and how the record setting is read and written.
// RecordingFile takes the command line's options, the settings and a data folder, and answers a
// path or nothing. For a name of its own it makes the folder but not the file, so a name counts as
// taken only once the caller has written there.
class RecordingFileTest : public MachineTest {};

TEST_F(RecordingFileTest, TheCommandLineThenTheSetting) {
  const fs::path data = Dir() / "data";
  struct Case {
    bool named;
    // Unset is kept apart from false, though both record nothing unless a file is named.
    std::optional<bool> setting;
    bool recorded;
  } cases[] = {
      {true, std::nullopt, true}, {true, false, true}, {false, std::nullopt, false},
      {false, false, false},      {false, true, true},
  };
  for (const Case& c : cases) {
    window_host::WindowOptions options;
    if (c.named) options.recordFile = Dir() / "named.script";
    window_host::Settings settings;
    settings.record = c.setting;
    const std::optional<fs::path> file = RecordingFile(options, settings, data);
    ASSERT_EQ(file.has_value(), c.recorded) << c.named << " " << c.setting.value_or(false);
    if (!file) continue;
    if (c.named) {
      EXPECT_EQ(*file, Dir() / "named.script");
    } else {
      EXPECT_EQ(file->parent_path(), data / "vortellan" / "recordings");
      EXPECT_TRUE(fs::is_directory(file->parent_path())) << "the folder is made";
      // rfind from position 0 can match only at the start, so this checks the prefix.
      EXPECT_EQ(file->filename().string().rfind("vortellan-", 0), 0u) << *file;
      EXPECT_EQ(file->extension(), ".script");
    }
  }
}

TEST_F(RecordingFileTest, ASecondGameInTheSameSecondTakesAnotherName) {
  const fs::path data = Dir() / "data";
  window_host::Settings settings;
  settings.record = true;
  const fs::path first = *RecordingFile({}, settings, data);
  // The file must stand on disk before the second call, or its name would still be free. The
  // unnamed stream closes it at the end of this statement.
  std::ofstream(first) << "# a game\n";
  const fs::path second = *RecordingFile({}, settings, data);
  EXPECT_NE(first, second);
  EXPECT_FALSE(fs::exists(second));
}

TEST(RecordSetting, IsReadAndRefused) {
  std::ostringstream diagnostics;
  EXPECT_EQ(window_host::ParseSettings("record = yes\n", "s.conf", diagnostics).record, true);
  EXPECT_EQ(window_host::ParseSettings("record = off\n", "s.conf", diagnostics).record, false);
  EXPECT_EQ(diagnostics.str(), "");
  // Asks whether the optional holds a value, not what the value is: a refused word leaves the
  // setting unset, where off above gives a set false.
  EXPECT_FALSE(window_host::ParseSettings("record = sometimes\n", "s.conf", diagnostics).record);
  EXPECT_NE(diagnostics.str().find("s.conf:1: 'sometimes' is not true or false"), std::string::npos)
      << diagnostics.str();
  window_host::Settings settings;
  settings.record = true;
  EXPECT_NE(window_host::FormatSettings(settings).find("record = true"), std::string::npos)
      << window_host::FormatSettings(settings);
}

}  // namespace
