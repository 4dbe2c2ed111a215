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
  friend bool operator==(const Settings&, const Settings&) = default;
};

// $XDG_CONFIG_HOME/vortellan/vortellan.conf; empty when there is no home to keep it in.
std::filesystem::path DefaultSettingsPath();

// Reads the settings in text, naming it name in messages. Each bad line is reported on
// diagnostics as "name:LINE: ..." and left out; the rest still counts.
Settings ParseSettings(std::string_view text, const std::string& name, std::ostream& diagnostics);
// The file at path: a missing one gives no settings and no message.
Settings ReadSettings(const std::filesystem::path& path, std::ostream& diagnostics);

std::string FormatSettings(const Settings& settings);
// Writes a temporary file beside path and renames it over path, so that a reader (or a crash)
// never meets half a file; makes the directory when it is missing.
bool WriteSettings(const std::filesystem::path& path, const Settings& settings, std::string& error);

}  // namespace window_host
