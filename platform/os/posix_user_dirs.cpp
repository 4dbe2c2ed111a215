#include <cstdlib>

#include "platform/os/user_dirs.h"

namespace pc::os {

namespace {

// The rules ignore a variable that is empty or relative.
std::filesystem::path FromEnvironment(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::filesystem::path(home) / underHome;
  return {};
}

}  // namespace

std::filesystem::path UserConfigHome() { return FromEnvironment("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path UserDataHome() { return FromEnvironment("XDG_DATA_HOME", ".local/share"); }

}  // namespace pc::os
