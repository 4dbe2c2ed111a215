#pragma once
// The per-user places of the XDG base directory rules, where a desktop program keeps its
// settings and its data. Empty when neither the variable nor HOME gives one.
#include <filesystem>

namespace pc {

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path UserConfigHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path UserDataHome();

}  // namespace pc
