#pragma once
// What the player asks of the window host on its command line. Unset fields leave the choice
// to the settings file, and then to the desktop.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/common/picture_layout.h"
#include "hosts/sdl/settings.h"

namespace window_host {

// The largest --scale: 2560 x 1920, beyond any desktop of today.
constexpr int kMaxScale = 8;

struct WindowOptions {
  std::optional<bool> fullscreen;
  std::optional<int> scale;  // the first window is scale times 320 x 240
  bool mouse = true;
  std::optional<Scaling> scaling;
  std::optional<std::filesystem::path> configFile;
  std::optional<std::filesystem::path> gameDirectory;
  bool quiet = false;                     // no message box ever
  std::optional<std::string> flyCommand;  // over the settings' fly_command; empty: none
  // The game written down as a script for vortellan-headless (hosts/common/recorder.h).
  std::optional<std::filesystem::path> recordFile;
  // A script played in the window instead of the player's game (a recording), at replaySpeed
  // polls a frame period (unset: the program's own rate).
  std::optional<std::filesystem::path> replayFile;
  std::optional<int> replaySpeed;
  // A problem report carries the game directory's pictures and briefings too.
  bool reportWithFiles = false;
};

// The fastest --replay-speed: polls a frame period, far beyond what a menu loop needs.
constexpr int kMaxReplaySpeed = 1'000'000;

// How the window opens, from the command line over the settings file.
struct WindowStart {
  bool fullscreen = false;
  std::optional<Point> size;      // window points; unset: the largest multiple of 320 x 240 that fits
  std::optional<Point> position;  // the frame's last outer corner
  Scaling scaling = Scaling::Sharp;
  bool gamepad = true;
  bool messageBoxes = true;
  std::vector<std::string> flyCommand;  // the fly command's words; none: the program ends
};

// Where and how the window was as the program ended, for the next start.
struct WindowPlace {
  bool fullscreen = false;
  Point size;                     // in a window, the size it had before it went full screen
  std::optional<Point> position;  // the frame's outer corner, where the desktop tells it
};

// Reads vortellan's arguments into options. Answers the status to exit with when the program
// must stop here (--help, --version, a mistake: the text is printed), else nothing.
std::optional<int> ParseWindowOptions(int argc, const char* const* argv, WindowOptions& options,
                                      std::ostream& out, std::ostream& err);

// The command line over the settings file.
WindowStart StartFrom(const WindowOptions& options, const Settings& settings);
// The next start of the window in one session, from the first one and the place the last ended.
WindowStart StartAgain(WindowStart start, const WindowPlace& place);
// The settings with the window's end state in them, the rest as they were read.
Settings KeepPlace(Settings settings, const WindowPlace& place);

}  // namespace window_host
