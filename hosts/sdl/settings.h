#pragma once
// The window host's settings file, vortellan.conf: an INI file of NAME = VALUE lines, read at
// start and written back at the end so the next start opens as the last one ended. Every field
// is optional: a missing one leaves the choice to the command line, then to the desktop.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "hosts/common/picture_layout.h"

namespace window_host {

// Window sizes a settings file may ask for, in window points.
constexpr int kMinWindowWidth = 320;
constexpr int kMinWindowHeight = 240;
constexpr int kMaxWindowSide = 16384;

struct Settings {
  std::optional<bool> fullscreen;
  std::optional<Scaling> scaling;
  std::optional<int> windowWidth, windowHeight;
  std::optional<int> windowX, windowY;  // only where the desktop tells windows their place
  std::optional<bool> gamepad;
  std::optional<bool> messageBoxes;       // false: no message box ever (as --quiet)
  std::optional<std::string> flyCommand;  // run after FLY MISSION; empty: none
  // Every game recorded into the recordings folder (hosts/sdl/recorded_run.h).
  std::optional<bool> record;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// $XDG_CONFIG_HOME/vortellan/vortellan.conf; empty when there is no home to keep it in.
std::filesystem::path DefaultSettingsPath();

// Reads the settings in text, naming it name in messages. Each bad line is reported on
// diagnostics as "name:LINE: ..." and left out; the rest still counts.
Settings ParseSettings(std::string_view text, const std::string& name, std::ostream& diagnostics);
// The file at path: a missing one gives no settings and no message.
Settings ReadSettings(const std::filesystem::path& path, std::ostream& diagnostics);

// The same, and whether the file may be written back at the end. A settings file never stops
// the game: one the host cannot read (a directory, a FIFO, a file it may not read) is one line
// on diagnostics and the defaults, and it is left as it is, since writing it back would put the
// defaults over what it holds. So is a file named on the command line whose folder is missing;
// only the default place's folder is made (defaultPlace).
struct SettingsRead {
  Settings settings;
  bool keep = true;
};
SettingsRead ReadSettingsFile(const std::filesystem::path& path, bool defaultPlace,
                              std::ostream& diagnostics);

std::string FormatSettings(const Settings& settings);
// The settings file's text with the host's own keys set to the values in settings, in place,
// and every other line (comments, blank lines, keys it does not know) byte for byte; keys the
// text lacks are added at its end.
std::string UpdateSettingsText(std::string_view text, const Settings& settings);
// Writes the settings into the file at path as UpdateSettingsText does, the file replaced whole
// (a temporary file beside it renamed over it, so that a reader or a crash never meets half a
// file), keeping its permissions; a link is written through to its target, which is replaced
// beside itself. makeFolder: the folder is made when missing. A file there that cannot be read
// is not replaced.
bool WriteSettings(const std::filesystem::path& path, const Settings& settings, std::string& error,
                   bool makeFolder = true);

}  // namespace window_host
