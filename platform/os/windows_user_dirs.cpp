// On Windows, the settings and the data both belong in the user's roaming application data
// (%APPDATA%), where the program keeps its folder.
#include <objbase.h>
#include <shlobj.h>

#include "platform/os/user_dirs.h"

namespace pc::os {

namespace {

std::filesystem::path RoamingAppData() {
  wchar_t* folder = nullptr;
  std::filesystem::path path;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK && folder)
    path = folder;
  CoTaskMemFree(folder);
  return path;
}

}  // namespace

std::filesystem::path UserConfigHome() { return RoamingAppData(); }
std::filesystem::path UserDataHome() { return RoamingAppData(); }

}  // namespace pc::os
