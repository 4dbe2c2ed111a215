// The settings file: what each line gives, how a bad line is reported and left out, the
// atomic write back, and how the command line and the file combine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "hosts/sdl/settings.h"
#include "hosts/sdl/window_options.h"
#include "tests/support/temp_dir.h"

namespace window_host {
namespace {

// Checks the settings on their way from text to the window's start and back to the file.
// ParseSettings fills optional fields, so a key that is absent or refused stays unset, and reports
// what it refuses on a stream; ReadSettingsFile does this from a path and also answers whether the
// file may be kept up to date. StartFrom lays the command line over the settings and fills in
// defaults. At the end KeepPlace puts the window's state into the settings, and UpdateSettingsText
// and WriteSettings change the values within the text already there. The tests that write files do
// so in a temporary folder of their own.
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
  // The good line that stands beside a bad one in most of the refused cases: getting tall back
  // shows that one bad line does not cost the others.
  Settings tall;
  tall.windowHeight = 600;
  Settings flying;
  // The setting holds the command as one text, quotes and braces included; StartFrom is what
  // splits it into words.
  flying.flyCommand = R"(dosbox -c "mount c {game_dir}" -c 'fly -wworld{world}.fst')";
  flying.messageBoxes = false;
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
      {"fly_command = " + *flying.flyCommand + "\nmessage_boxes = false\n", flying, ""},
      {"window_height = 600\nfly_command = fly 'world\n", tall,
       "vortellan: f.conf:2: the command cannot be read: the single quote at character 5 is never closed" +
           ignored},
      {"window_height = 600\nfly_command = sh -c 'fly ; exit'\n", tall,
       "vortellan: f.conf:2: the command cannot be read: the single quote at character 7 is never closed" +
           ignored},  // " ;" starts a comment, as in every value
      {"fly_comand = fly\nwindow_height = 600\n", tall,
       "vortellan: f.conf:1: unknown setting 'fly_comand' (did you mean 'fly_command'?)" + ignored},
      // A command cut short would run as another command.
      {"fly_command = fly " + std::string(400, 'x') + "\nwindow_height = 600\n", tall,
       "vortellan: f.conf:1: the command is longer than a settings line can hold" + ignored},
      // A line longer than the reader's buffer is cut, and the numbers after it stay right.
      {"colour = " + std::string(400, 'x') + "\nwindow_height = 600\nbad\n", tall,
       "vortellan: f.conf:1: unknown setting 'colour'" + ignored +
           "vortellan: f.conf:3: not a setting (NAME = VALUE)" + ignored},
  };
  for (const ParseCase& c : cases) {
    std::ostringstream diagnostics;
    const Settings got = ParseSettings(c.text, "f.conf", diagnostics);
    // The whole text is compared, so a report too many fails just as a missing one does.
    EXPECT_EQ(diagnostics.str(), c.diagnostics) << c.text;
    EXPECT_TRUE(got == c.want) << c.text << "\n gave:\n" << FormatSettings(got);
  }
}

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir("vortellan-settings"); }
  // Deleting a file needs write permission on its folder, not on the file, so one left with mode
  // 000 goes too.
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
  // Neither folder exists yet, so the first write has to make both.
  const auto path = dir_ / "new" / "deeper" / "vortellan.conf";
  std::string error;
  ASSERT_TRUE(WriteSettings(path, s, error)) << error;
  // The second write meets an existing file, so replacing is tested as well as creating.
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
  // The mask drops the file type bits and leaves the permissions. A new settings file must end up
  // readable by others, whatever mode a temporary had.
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
  // A path that runs through a plain file can be neither made nor opened, so this fails for every
  // user, where a permission bit would not stop root.
  EXPECT_FALSE(WriteSettings(dir_ / "vortellan" / "vortellan.conf", s, error));
  EXPECT_NE(error, "");
  EXPECT_TRUE(ReadSettings(dir_ / "vortellan" / "vortellan.conf", diagnostics) == Settings{});
  // A file the settings cannot replace (a directory stands there) leaves no temporary behind.
  std::filesystem::create_directories(dir_ / "busy.conf" / "inside");
  // A file cannot be renamed over a directory, so the write fails at its last step, when a
  // temporary may already exist.
  EXPECT_FALSE(WriteSettings(dir_ / "busy.conf", s, error));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    (void)entry;
    ++files;
  }
  // The two are the file vortellan and the directory busy.conf; the iterator does not go into
  // folders, so "inside" is not counted.
  EXPECT_EQ(files, 2);
}

TEST(Settings, DefaultPathFollowsTheConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied before the first setenv, which may make the text that getenv pointed to invalid.
  const std::string keep = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", "/some/config", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/some/config/vortellan/vortellan.conf");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // ignored, as the rules say
  // With the relative config home passed over, the path is built from HOME, so HOME needs a known
  // value here.
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/home/player/.config/vortellan/vortellan.conf");
  // Only whether saved was null matters by now, which tells an unset variable from an empty one;
  // the text comes from keep.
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
  // Empty options leave every choice to the file.
  const WindowStart fromFile = StartFrom({}, file);
  EXPECT_TRUE(fromFile.fullscreen);
  EXPECT_EQ(fromFile.scaling, Scaling::Stretch);
  EXPECT_EQ(fromFile.size, (Point{700, 525}));
  EXPECT_EQ(fromFile.position, (Point{5, 6}));
  EXPECT_FALSE(fromFile.gamepad);

  WindowOptions options;
  options.fullscreen = false;
  options.scaling = Scaling::Integer;
  // A scale counts in 320 x 240 steps, so 2 gives 640 x 480 and overrides the file's 700 x 525.
  options.scale = 2;
  const WindowStart fromLine = StartFrom(options, file);
  EXPECT_FALSE(fromLine.fullscreen);
  EXPECT_EQ(fromLine.scaling, Scaling::Integer);
  EXPECT_EQ(fromLine.size, (Point{640, 480}));
  // The file's 5, 6 is dropped along with its size, since it belonged to a window of that size.
  EXPECT_EQ(fromLine.position, std::nullopt) << "a chosen scale starts centred";

  const WindowStart neither = StartFrom({}, {});
  EXPECT_FALSE(neither.fullscreen);
  EXPECT_EQ(neither.scaling, Scaling::Sharp);
  // With no size from either side the start carries none, rather than a default number.
  EXPECT_EQ(neither.size, std::nullopt);
  EXPECT_TRUE(neither.gamepad);
}

TEST(Settings, TheFlyCommandAndTheBoxesFromTheFileOrTheCommandLine) {
  Settings file;
  file.flyCommand = R"(dosbox -c "mount c {game_dir}")";
  file.messageBoxes = true;
  const WindowStart fromFile = StartFrom({}, file);
  // The quotes group words and are then removed, so the mount command stays one argument. The
  // braces are still unfilled at this point.
  EXPECT_EQ(fromFile.flyCommand, (std::vector<std::string>{"dosbox", "-c", "mount c {game_dir}"}));
  EXPECT_TRUE(fromFile.messageBoxes);
  struct Case {
    const char* what;
    // Unset means the option was not given and the file's command holds; a given but empty text
    // means no command at all.
    std::optional<std::string> line;
    bool quiet;
    std::optional<bool> boxes;
    std::vector<std::string> command;
    bool messageBoxes;
  };
  const Case cases[] = {
      {"the command line's command wins", "fly -w{world}", false, std::nullopt, {"fly", "-w{world}"}, true},
      {"an empty one runs none", "", false, std::nullopt, {}, true},
      {"--quiet shows no box", std::nullopt, true, true, {"dosbox", "-c", "mount c {game_dir}"}, false},
      {"nor does message_boxes = false",
       std::nullopt,
       false,
       false,
       {"dosbox", "-c", "mount c {game_dir}"},
       false},
  };
  for (const Case& c : cases) {
    WindowOptions options;
    options.flyCommand = c.line;
    options.quiet = c.quiet;
    Settings settings = file;
    // Replaces the file's true even when unset, so the first two cases also show that boxes are on
    // by default.
    settings.messageBoxes = c.boxes;
    const WindowStart start = StartFrom(options, settings);
    EXPECT_EQ(start.flyCommand, c.command) << c.what;
    EXPECT_EQ(start.messageBoxes, c.messageBoxes) << c.what;
  }
  EXPECT_TRUE(StartFrom({}, {}).flyCommand.empty());
  EXPECT_TRUE(StartFrom({}, {}).messageBoxes);
}

TEST(Settings, TheEndStateReplacesTheWindowAndKeepsTheRest) {
  Settings file;
  file.scaling = Scaling::Integer;
  file.gamepad = false;
  file.windowX = 1;
  file.windowY = 2;
  // The end state is full screen or not, then size, then position. Having no position clears the
  // file's 1, 2 instead of leaving an old place behind.
  const Settings kept = KeepPlace(file, {true, {700, 525}, std::nullopt});
  EXPECT_EQ(kept.fullscreen, true);
  EXPECT_EQ(kept.windowWidth, 700);
  EXPECT_EQ(kept.windowHeight, 525);
  EXPECT_EQ(kept.windowX, std::nullopt);
  EXPECT_EQ(kept.scaling, Scaling::Integer);
  EXPECT_EQ(kept.gamepad, false);
  const Settings placed = KeepPlace(file, {false, {100, 50}, Point{30, 40}});
  // The size is raised to the minimum before it is kept. A width of 100 written as it is would be
  // refused by the parser on the next start.
  EXPECT_EQ(placed.windowWidth, kMinWindowWidth);
  EXPECT_EQ(placed.windowHeight, kMinWindowHeight);
  EXPECT_EQ(placed.windowX, 30);
  EXPECT_EQ(placed.windowY, 40);
}

// Writing back changes only the values of the host's own keys, in place: every comment, blank
// line, unknown or misspelt key and line end stays byte for byte, and a key the file lacks is
// added at its end.
TEST(Settings, WritingBackKeepsEveryLineThePlayerWrote) {
  // Only these three keys are set. An unset field means leave the file's line alone, not remove
  // it, which is why window_x = 40 survives below.
  Settings s;
  s.fullscreen = true;
  s.windowWidth = 1024;
  s.windowHeight = 768;
  struct Case {
    const char* what;
    std::string before, after;
  };
  // Order matters where the file has a section: a key added after [other] would belong to it and
  // be refused, so new keys go in before the header. A key given twice is changed in both places,
  // so the result does not depend on which one the reader takes.
  const Case cases[] = {
      {"values changed in place, comments and unknown keys kept",
       "; my settings\n\nfullscreen = false        ; true to start full screen\nfulscreen = true\n"
       "window_width=960\nwindow_height = 720\n",
       "; my settings\n\nfullscreen = true        ; true to start full screen\nfulscreen = true\n"
       "window_width=1024\nwindow_height = 768\n"},
      {"CR LF line ends and a colon kept", "window_width: 960\r\nwindow_height = 720\r\n",
       "window_width: 1024\r\nwindow_height = 768\r\nfullscreen = true\n"},
      {"missing keys added after a last line without its line end", "# mine\nscaling = integer",
       "# mine\nscaling = integer\nfullscreen = true\nwindow_width = 1024\nwindow_height = 768\n"},
      {"a key given twice set both times, an empty value filled",
       "window_width = 1\nwindow_width =\nfullscreen=\n",
       "window_width = 1024\nwindow_width = 1024\nfullscreen= true\nwindow_height = 768\n"},
      {"a key in a section is not ours and stays; ours go before it", "; top\n[other]\nfullscreen = false\n",
       "; top\nfullscreen = true\nwindow_width = 1024\nwindow_height = 768\n[other]\nfullscreen = false\n"},
      {"a commented-out key stays commented out", ";fullscreen = false\n",
       ";fullscreen = false\nfullscreen = true\nwindow_width = 1024\nwindow_height = 768\n"},
      {"a key the end state does not set stays as it was", "window_x = 40\n",
       "window_x = 40\nfullscreen = true\nwindow_width = 1024\nwindow_height = 768\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpdateSettingsText(c.before, s), c.after) << c.what;
    // What is written reads back as what was there with the end state over it.
    std::ostringstream before, after;
    // The reports are not compared, because a misspelt key kept in the text is reported again on
    // each read.
    Settings read = ParseSettings(c.before, "f", before);
    const Settings again = ParseSettings(c.after, "f", after);
    // Lays the end state over what the old text gave; the new text must parse to just this, so no
    // other setting may shift.
    read.fullscreen = s.fullscreen, read.windowWidth = s.windowWidth, read.windowHeight = s.windowHeight;
    EXPECT_TRUE(again == read) << c.what << "\n" << after.str();
  }
  EXPECT_EQ(UpdateSettingsText("", s), FormatSettings(s)) << "a new file is written whole";
}

TEST(Settings, AMisspeltKeyIsNamedWithTheKeyItWasMeantToBe) {
  // A key close to a known one gets a suggestion; volume is close to none, so its report goes
  // straight on to say that the line is ignored.
  const std::pair<std::string, std::string> cases[] = {
      {"fulscreen = true\n", "unknown setting 'fulscreen' (did you mean 'fullscreen'?)"},
      {"scalling = sharp\n", "unknown setting 'scalling' (did you mean 'scaling'?)"},
      {"window-width = 800\n", "unknown setting 'window-width' (did you mean 'window_width'?)"},
      {"volume = 3\n", "unknown setting 'volume'; the line is ignored"},
  };
  for (const auto& [text, says] : cases) {
    std::ostringstream diagnostics;
    ParseSettings(text, "f.conf", diagnostics);
    EXPECT_NE(diagnostics.str().find("f.conf:1: " + says), std::string::npos) << diagnostics.str();
  }
}

// Whatever stands at the settings path, the game starts, with one line when it cannot use it,
// and a file it could not read is never written over.
TEST_F(SettingsFileTest, WhatCannotBeReadIsOneLineAndIsLeftAlone) {
  namespace fs = std::filesystem;
  fs::create_directory(dir_ / "folder.conf");
  // Opening a fifo for reading normally waits for a writer, and none comes here, so a reader that
  // simply opened the path would hang the test.
  ASSERT_EQ(mkfifo((dir_ / "fifo.conf").c_str(), 0644), 0);
  std::ofstream(dir_ / "locked.conf") << "fullscreen = true\n";
  chmod((dir_ / "locked.conf").c_str(), 0);
  const bool root = geteuid() == 0;  // root reads a file of mode 000 all the same
  struct Case {
    fs::path path;
    bool defaultPlace;
    // False means the end state must not be written to this path later.
    bool keep;
    const char* says;
  };
  // The same missing folder is judged two ways: at the default place it is normal on a first start
  // and stays silent, while in a path the player named it is reported. A missing file in an
  // existing folder is fine in both.
  const Case cases[] = {
      {dir_ / "folder.conf", false, false, "a directory stands there, not a settings file"},
      {dir_ / "fifo.conf", false, false, "not a file stands there, not a settings file"},
      {dir_ / "locked.conf", false, root, root ? "" : "cannot read the settings: Permission denied"},
      {dir_ / "no" / "such" / "x.conf", false, false, "there is no folder"},
      {dir_ / "no" / "such" / "x.conf", true, true, ""},
      {dir_ / "new.conf", false, true, ""},
  };
  for (const Case& c : cases) {
    std::ostringstream diagnostics;
    const SettingsRead read = ReadSettingsFile(c.path, c.defaultPlace, diagnostics);
    EXPECT_EQ(read.keep, c.keep) << c.path;
    const std::string said = diagnostics.str();
    if (*c.says) {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
      // One newline means one line of report, however the reading failed.
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    } else {
      EXPECT_EQ(said, "") << c.path;
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "no")) << "reading made a folder";
  // Written with the folder's making left out, a missing folder stays missing.
  std::string error;
  Settings s;
  s.fullscreen = false;
  // The last argument leaves out making the folders, so the write has to fail here.
  EXPECT_FALSE(WriteSettings(dir_ / "no" / "such" / "x.conf", s, error, false));
  EXPECT_FALSE(fs::exists(dir_ / "no"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo.conf"));
}

// Files no player wrote, named as the settings: read no further than 64 KiB, told off in at most
// ten lines and one that counts the rest, every byte shown as a terminal can take it.
TEST_F(SettingsFileTest, AHostileFileGivesAFewPrintableLinesAndIsLeftAlone) {
  namespace fs = std::filesystem;
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // 60000 bytes stay under the limit of 65536, so the noise is parsed and not refused for its
  // size.
  std::string noise(60000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string mistakes;
  // Each line carries a terminal colour sequence that must not reach the output raw. Of the 25
  // reports ten are shown, which leaves the 15 in the last line.
  for (int i = 0; i < 25; ++i) mistakes += "colour\x1b[31m = red\n";
  struct Case {
    const char* name;
    std::string text;
    bool keep;
    size_t mostLines;
    const char* says;
  };
  // The first file is 300 KiB of spaces with its setting beyond the limit; it is not read whole,
  // so it may not be written back. The other two are read to the end and may be, however bad their
  // lines. Eleven lines are ten reports and the count.
  const Case cases[] = {
      {"big.conf", std::string(300 * 1024, ' ') + "\nfullscreen = true\n", false, 1, "larger than 64 KiB"},
      {"noise.conf", noise, true, 11, "more lines ignored, not shown"},
      {"mistakes.conf", mistakes, true, 11, "15 more lines ignored, not shown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir_ / c.name, std::ios::binary) << c.text;
    std::ostringstream diagnostics;
    const SettingsRead read = ReadSettingsFile(dir_ / c.name, false, diagnostics);
    EXPECT_EQ(read.keep, c.keep);
    const std::string said = diagnostics.str();
    EXPECT_LE(static_cast<size_t>(std::count(said.begin(), said.end(), '\n')), c.mostLines)
        << said.substr(0, 2000);
    EXPECT_NE(said.find(c.says), std::string::npos) << said.substr(0, 2000);
    // Allows line ends and the printable ASCII range from space to tilde. The cast matters where
    // char is signed, as bytes from 0x80 up would be negative there.
    EXPECT_TRUE(std::all_of(said.begin(), said.end(), [](char ch) {
      return ch == '\n' || (static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) < 0x7F);
    })) << said.substr(0, 2000);
  }
}

// A settings file kept elsewhere through a link (a dotfiles repository) is written there, the
// link kept; a private file stays private.
TEST_F(SettingsFileTest, ALinkIsWrittenThroughAndAPrivateFileStaysPrivate) {
  namespace fs = std::filesystem;
  fs::create_directory(dir_ / "dotfiles");
  std::ofstream(dir_ / "dotfiles" / "vortellan.conf") << "; mine\nwindow_width = 700\n";
  chmod((dir_ / "dotfiles" / "vortellan.conf").c_str(), 0600);
  // The target is relative and so counts from the link's own folder, not from the directory the
  // test runs in.
  fs::create_symlink("dotfiles/vortellan.conf", dir_ / "vortellan.conf");
  Settings s;
  s.windowWidth = 900;
  std::string error;
  ASSERT_TRUE(WriteSettings(dir_ / "vortellan.conf", s, error)) << error;
  // Renaming a new file onto the link's path would replace the link itself and leave the real file
  // with its old text.
  EXPECT_TRUE(fs::is_symlink(dir_ / "vortellan.conf"));
  std::ifstream in(dir_ / "dotfiles" / "vortellan.conf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "; mine\nwindow_width = 900\n");
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "dotfiles" / "vortellan.conf").c_str(), &st), 0);
  // An existing file keeps its own mode; the 0644 checked earlier is for new files only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int files = 0;
  // Counts in the real file's folder, where a temporary placed beside the target would show.
  for (const auto& entry : fs::directory_iterator(dir_ / "dotfiles")) (void)entry, ++files;
  EXPECT_EQ(files, 1) << "the temporary file was left";
}

}  // namespace
}  // namespace window_host
