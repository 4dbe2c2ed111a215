// The settings file: what each line gives, how a bad line is reported and left out, the
// atomic write back, and how the command line and the file combine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "hosts/sdl/settings.h"
#include "hosts/sdl/window_options.h"

namespace window_host {
namespace {

struct ParseCase {
  std::string text;
  Settings want;
  std::string diagnostics;
};

TEST(Settings, EachLineGivesItsSettingOrOneReportWithItsNumber) {
  Settings all;
  all.fullscreen = true;
  all.scaling = Scaling::Integer;
  all.windowWidth = 700;
  all.windowHeight = 525;
  all.windowX = -10;
  all.windowY = 40;
  all.gamepad = false;
  Settings windowed;
  windowed.fullscreen = false;
  Settings tall;
  tall.windowHeight = 600;
  const std::string ignored = "; the line is ignored\n";
  const ParseCase cases[] = {
      {"", {}, ""},
      {"; a comment\n# another\n\n", {}, ""},
      {"fullscreen = true\nscaling = integer\nwindow_width = 700\nwindow_height=525\n"
       "window_x = -10\nwindow_y = 40\ngamepad = no\n",
       all, ""},
      {"fullscreen = off ; inline comment\r\n", windowed, ""},
      {"fullscreen = maybe\nwindow_height = 600\n", tall,
       "vortellan: f.conf:1: 'maybe' is not true or false" + ignored},
      {"\nwindow_height = 600\nwindow_width = 100\n", tall,
       "vortellan: f.conf:3: '100' is not a whole number from 320 to 16384" + ignored},
      {"window_height = 600\nscaling = blurry\n", tall,
       "vortellan: f.conf:2: 'blurry' is not sharp, integer or stretch" + ignored},
      {"colour = red\nwindow_height = 600\n", tall,
       "vortellan: f.conf:1: unknown setting 'colour'" + ignored},
      {"window_height = 600\n\njust words\n", tall,
       "vortellan: f.conf:3: not a setting (NAME = VALUE)" + ignored},
      {"  fullscreen = off\n", windowed, ""},  // indented: a setting of its own, not a continuation
      {"[window]\nfullscreen = true\n",
       {},
       "vortellan: f.conf:2: the settings take no section ([window])" + ignored},
      // A line longer than the reader's buffer is cut, and the numbers after it stay right.
      {"colour = " + std::string(400, 'x') + "\nwindow_height = 600\nbad\n", tall,
       "vortellan: f.conf:1: unknown setting 'colour'" + ignored +
           "vortellan: f.conf:3: not a setting (NAME = VALUE)" + ignored},
  };
  for (const ParseCase& c : cases) {
    std::ostringstream diagnostics;
    const Settings got = ParseSettings(c.text, "f.conf", diagnostics);
    EXPECT_EQ(diagnostics.str(), c.diagnostics) << c.text;
    EXPECT_TRUE(got == c.want) << c.text << "\n gave:\n" << FormatSettings(got);
  }
}

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vortellan-settings-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(SettingsFileTest, WrittenSettingsReadBackTheSameAndNothingElseIsLeft) {
  Settings s;
  s.fullscreen = false;
  s.scaling = Scaling::Stretch;
  s.windowWidth = 700;
  s.windowHeight = 525;
  s.gamepad = true;
  const auto path = dir_ / "new" / "deeper" / "vortellan.conf";
  std::string error;
  ASSERT_TRUE(WriteSettings(path, s, error)) << error;
  s.windowWidth = 800;
  ASSERT_TRUE(WriteSettings(path, s, error)) << error;
  std::ostringstream diagnostics;
  EXPECT_TRUE(ReadSettings(path, diagnostics) == s);
  EXPECT_EQ(diagnostics.str(), "");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1) << "the temporary file was left";
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(SettingsFileTest, AMissingFileIsNoSettingsAndAnUnwritablePlaceOnlyFailsTheWrite) {
  std::ostringstream diagnostics;
  EXPECT_TRUE(ReadSettings(dir_ / "none.conf", diagnostics) == Settings{});
  EXPECT_EQ(diagnostics.str(), "");
  // A config "directory" that is a file cannot be written even by root.
  std::ofstream(dir_ / "vortellan") << "not a directory\n";
  std::string error;
  Settings s;
  s.fullscreen = false;
  EXPECT_FALSE(WriteSettings(dir_ / "vortellan" / "vortellan.conf", s, error));
  EXPECT_NE(error, "");
  EXPECT_TRUE(ReadSettings(dir_ / "vortellan" / "vortellan.conf", diagnostics) == Settings{});
  // A file the settings cannot replace (a directory stands there) leaves no temporary behind.
  std::filesystem::create_directories(dir_ / "busy.conf" / "inside");
  EXPECT_FALSE(WriteSettings(dir_ / "busy.conf", s, error));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2);
}

TEST(Settings, DefaultPathFollowsTheConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string keep = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", "/some/config", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/some/config/vortellan/vortellan.conf");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // ignored, as the rules say
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/home/player/.config/vortellan/vortellan.conf");
  if (saved)
    setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST(Settings, TheCommandLineWinsOverTheFile) {
  Settings file;
  file.fullscreen = true;
  file.scaling = Scaling::Stretch;
  file.windowWidth = 700;
  file.windowHeight = 525;
  file.windowX = 5;
  file.windowY = 6;
  file.gamepad = false;
  const WindowStart fromFile = StartFrom({}, file);
  EXPECT_TRUE(fromFile.fullscreen);
  EXPECT_EQ(fromFile.scaling, Scaling::Stretch);
  EXPECT_EQ(fromFile.size, (Point{700, 525}));
  EXPECT_EQ(fromFile.position, (Point{5, 6}));
  EXPECT_FALSE(fromFile.gamepad);

  WindowOptions options;
  options.fullscreen = false;
  options.scaling = Scaling::Integer;
  options.scale = 2;
  const WindowStart fromLine = StartFrom(options, file);
  EXPECT_FALSE(fromLine.fullscreen);
  EXPECT_EQ(fromLine.scaling, Scaling::Integer);
  EXPECT_EQ(fromLine.size, (Point{640, 480}));
  EXPECT_EQ(fromLine.position, std::nullopt) << "a chosen scale starts centred";

  const WindowStart neither = StartFrom({}, {});
  EXPECT_FALSE(neither.fullscreen);
  EXPECT_EQ(neither.scaling, Scaling::Sharp);
  EXPECT_EQ(neither.size, std::nullopt);
  EXPECT_TRUE(neither.gamepad);
}

TEST(Settings, TheEndStateReplacesTheWindowAndKeepsTheRest) {
  Settings file;
  file.scaling = Scaling::Integer;
  file.gamepad = false;
  file.windowX = 1;
  file.windowY = 2;
  const Settings kept = KeepPlace(file, {true, {700, 525}, std::nullopt});
  EXPECT_EQ(kept.fullscreen, true);
  EXPECT_EQ(kept.windowWidth, 700);
  EXPECT_EQ(kept.windowHeight, 525);
  EXPECT_EQ(kept.windowX, std::nullopt);
  EXPECT_EQ(kept.scaling, Scaling::Integer);
  EXPECT_EQ(kept.gamepad, false);
  const Settings placed = KeepPlace(file, {false, {100, 50}, Point{30, 40}});
  EXPECT_EQ(placed.windowWidth, kMinWindowWidth);
  EXPECT_EQ(placed.windowHeight, kMinWindowHeight);
  EXPECT_EQ(placed.windowX, 30);
  EXPECT_EQ(placed.windowY, 40);
}

}  // namespace
}  // namespace window_host
