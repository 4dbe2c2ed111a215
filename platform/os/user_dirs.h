#pragma once
// The per-user places where a desktop program keeps its settings and its data: on POSIX those
// of the XDG base directory rules, on Windows the roaming application data (%APPDATA%) for
// both. Empty when the system gives none.
#include <filesystem>

namespace pc::os {

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path UserConfigHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path UserDataHome();

}  // namespace pc::os
