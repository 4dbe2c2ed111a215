#include "hosts/sdl/window_options.h"

#include <algorithm>
#include <vector>

#include "hosts/common/command_line.h"
#include "hosts/common/word_split.h"

namespace window_host {

std::optional<int> ParseWindowOptions(int argc, const char* const* argv, WindowOptions& options,
                                      std::ostream& out, std::ostream& err) {
  command_line::Parser parser(
      "vortellan", "[GAME_DIR]",
      "Plays VORTELLAN in a desktop window, in GAME_DIR (by default the current directory).");
  parser.Flag("fullscreen", "start full screen", [&] { options.fullscreen = true; });
  parser.Flag("windowed", "start in a window", [&] { options.fullscreen = false; });
  parser.Value("scale", "N", "open the window at N times 320 x 240 (1 to " + std::to_string(kMaxScale) + ")",
               [&](const std::string& value) {
                 int scale = 0;
                 command_line::Problem problem = command_line::ParseWholeNumber(value, 1, kMaxScale, scale);
                 if (problem.empty()) options.scale = scale;
                 return problem;
               });
  parser.Flag("no-mouse", "start the PC without a mouse driver", [&] { options.mouse = false; });
  parser.Value("scaling", "MODE", "sharp (the default), integer or stretch", [&](const std::string& value) {
    const std::optional<Scaling> scaling = ScalingNamed(value);
    if (!scaling) return command_line::Problem("'" + value + "' is not sharp, integer or stretch");
    options.scaling = scaling;
    return command_line::Problem();
  });
  parser.Value("config", "FILE", "read and keep the settings in FILE", [&](const std::string& value) {
    if (value.empty()) return command_line::Problem("the file name is empty");
    options.configFile = value;
    return command_line::Problem();
  });
  parser.Value("fly-command", "CMD",
               "after FLY MISSION run CMD in GAME_DIR, then the program again (see vortellan(6))",
               [&](const std::string& value) {
                 const hosts::WordSplit split = hosts::SplitWords(value);
                 if (!split.problem.empty()) return command_line::Problem(split.problem);
                 options.flyCommand = value;
                 return command_line::Problem();
               });
  parser.Flag("quiet", "show no message boxes (what they say still goes to standard error)",
              [&] { options.quiet = true; });
  parser.Value("record", "FILE", "write the game into FILE as a script that vortellan-headless replays",
               [&](const std::string& value) {
                 if (value.empty()) return command_line::Problem("the file name is empty");
                 options.recordFile = value;
                 return command_line::Problem();
               });
  parser.Value("replay", "FILE",
               "play the script FILE (a recording) in the window, the player's input ignored",
               [&](const std::string& value) {
                 if (value.empty()) return command_line::Problem("the file name is empty");
                 options.replayFile = value;
                 return command_line::Problem();
               });
  parser.Value("replay-speed", "N",
               "let the program poll N times a frame period in a replay (1 to " +
                   std::to_string(kMaxReplaySpeed) + "; by default as fast as it polls)",
               [&](const std::string& value) {
                 int speed = 0;
                 command_line::Problem problem =
                     command_line::ParseWholeNumber(value, 1, kMaxReplaySpeed, speed);
                 if (problem.empty()) options.replaySpeed = speed;
                 return problem;
               });
  parser.Flag("report-with-files", "put the game directory's pictures and briefings in a problem report",
              [&] { options.reportWithFiles = true; });
  parser.Operands(0, 1, "");
  parser.Epilogue(
      "Keys: Alt+Enter full screen and back, F12 saves the picture as a PNG (Shift: 320 x 200),\n"
      "Ctrl+F12 writes a problem report beside the screenshots.\n"
#ifdef _WIN32
      "Settings: %APPDATA%\\vortellan\\vortellan.conf, and the messages in vortellan.log beside it.\n"
#else
      "Settings: $XDG_CONFIG_HOME/vortellan/vortellan.conf (default ~/.config/vortellan/).\n"
#endif
      "Exit status: 0 after the program's own end or a closed window, 64 for a wrong command line,\n"
      "1 when no display opens, 69 when the display is lost, 73 when GAME_DIR cannot be written,\n"
      "129, 130 and 143 after SIGHUP, SIGINT and SIGTERM, else a run-time error number.\n"
#ifdef _WIN32
      "See README.txt.\n");
#else
      "See vortellan(6).\n");
#endif
  std::vector<std::string> operands;
  if (const std::optional<int> status = parser.Parse(argc, argv, operands, out, err)) return status;
  if (options.replaySpeed && !options.replayFile) return parser.Fail(err, "--replay-speed needs --replay");
  if (options.replayFile && options.recordFile) return parser.Fail(err, "--record and --replay go apart");
  if (!operands.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(operands[0], ec))
      return parser.Fail(err, "'" + operands[0] + "' is not a directory");
    options.gameDirectory = operands[0];
  }
  return std::nullopt;
}

WindowStart StartFrom(const WindowOptions& options, const Settings& settings) {
  WindowStart start;
  start.fullscreen = options.fullscreen.value_or(settings.fullscreen.value_or(false));
  start.scaling = options.scaling.value_or(settings.scaling.value_or(Scaling::Sharp));
  if (options.scale) {
    start.size = Point{320 * *options.scale, 240 * *options.scale};
  } else if (settings.windowWidth && settings.windowHeight) {
    start.size = Point{*settings.windowWidth, *settings.windowHeight};
    if (settings.windowX && settings.windowY) start.position = Point{*settings.windowX, *settings.windowY};
  }
  start.gamepad = settings.gamepad.value_or(true);
  start.messageBoxes = !options.quiet && settings.messageBoxes.value_or(true);
  // Both were read already, so the text is a command.
  start.flyCommand = hosts::SplitWords(options.flyCommand.value_or(settings.flyCommand.value_or(""))).words;
  return start;
}

WindowStart StartAgain(WindowStart start, const WindowPlace& place) {
  start.fullscreen = place.fullscreen;
  start.size = place.size;
  start.position = place.position;
  return start;
}

Settings KeepPlace(Settings settings, const WindowPlace& place) {
  settings.fullscreen = place.fullscreen;
  settings.windowWidth = std::clamp(place.size.x, kMinWindowWidth, kMaxWindowSide);
  settings.windowHeight = std::clamp(place.size.y, kMinWindowHeight, kMaxWindowSide);
  settings.windowX = settings.windowY = std::nullopt;
  if (place.position) {
    settings.windowX = place.position->x;
    settings.windowY = place.position->y;
  }
  return settings;
}

}  // namespace window_host
