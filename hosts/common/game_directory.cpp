#include "hosts/common/game_directory.h"

#include "platform/dos_files.h"
#include "platform/os/files.h"

// The build gives both; a build without them (the browser's) has no installed demo.
#ifndef VORTELLAN_BIN_TO_DATA
#define VORTELLAN_BIN_TO_DATA "../share"
#endif
#ifndef VORTELLAN_SOURCE_DEMO
#define VORTELLAN_SOURCE_DEMO ""
#endif

namespace pc {

namespace fs = std::filesystem;

namespace {

bool Writable(const fs::path& dir) { return os::MayWrite(dir); }

}  // namespace

bool HasMainPicture(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (SameDosName(it->path().filename().string(), "main.pcx") && it->is_regular_file(ec)) return true;
  return false;
}

std::string NoMainPictureLine(const fs::path& dir) {
  std::error_code ec;
  const fs::path shown = fs::absolute(dir, ec).lexically_normal();
  return "no main.pcx in " + (ec ? dir : shown).string() +
         ": the screen will stay black; start VORTELLAN in a game directory or name one";
}

std::vector<fs::path> DemoPlaces() {
  std::vector<fs::path> places;
  const fs::path self = os::ExecutablePath();
  if (!self.empty()) {
#ifdef _WIN32
    // The zip and the installer keep the demo in data\ beside the programs.
    places.push_back(self.parent_path() / "data");
#else
    places.push_back((self.parent_path() / VORTELLAN_BIN_TO_DATA / "vortellan" / "demo").lexically_normal());
#endif
  }
  if (VORTELLAN_SOURCE_DEMO[0] != '\0') places.push_back(VORTELLAN_SOURCE_DEMO);
  return places;
}

bool RefreshDemoCopy(const fs::path& installed, const fs::path& copy, std::string& error) {
  std::error_code ec;
  fs::create_directories(copy, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  for (fs::directory_iterator it(installed, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path target = copy / it->path().filename();
    const fs::file_time_type time = fs::last_write_time(it->path(), ec);
    if (ec) break;
    std::error_code missing;
    if (fs::exists(target, missing) && fs::last_write_time(target, missing) >= time) continue;
    // The installed files are read-only, and so would the copies be; the player owns these.
    // Made writable and removed first: the C++ runtime of mingw-w64 refuses to copy over an
    // existing file whatever the options say.
    if (fs::exists(target, missing)) {
      fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, ec);
      if (!ec) fs::remove(target, ec);
    }
    if (!ec) fs::copy_file(it->path(), target, ec);
    if (ec) break;
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    if (!ec) fs::last_write_time(target, time, ec);
    if (ec) break;
  }
  if (ec) error = ec.message();
  return !ec;
}

namespace {

// The per-user copy of demo, brought up to date; nothing, with the reason said, when it cannot be.
std::optional<fs::path> DemoCopy(const fs::path& demo, const fs::path& dataHome, std::ostream& diagnostics) {
  if (dataHome.empty()) return std::nullopt;
  const fs::path copy = dataHome / "vortellan" / "demo";
  std::string error;
  if (RefreshDemoCopy(demo, copy, error)) {
    diagnostics << "vortellan: playing the demo in " << copy.string() << "\n";
    return copy;
  }
  diagnostics << "vortellan: cannot copy the demo to " << copy.string() << ": " << error << "\n";
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> ChooseGameDirectory(const std::optional<fs::path>& named, const fs::path& current,
                                            const std::vector<fs::path>& demos, const fs::path& dataHome,
                                            std::ostream& diagnostics) {
  if (named) {
    std::error_code ec;
    for (const fs::path& demo : demos)
      if (fs::equivalent(*named, demo, ec) && HasMainPicture(demo))
        if (auto copy = DemoCopy(demo, dataHome, diagnostics)) return copy;
    if (fs::is_directory(*named, ec) && !Writable(*named)) {
      diagnostics << "vortellan: " << named->string()
                  << " is read-only, and the program writes mission.bat there; copy the directory somewhere "
                     "you can write\n";
      return std::nullopt;
    }
    if (!HasMainPicture(*named)) diagnostics << "vortellan: " << NoMainPictureLine(*named) << "\n";
    return *named;
  }
  if (HasMainPicture(current)) return current;
  for (const fs::path& demo : demos) {
    if (!HasMainPicture(demo)) continue;
    if (auto copy = DemoCopy(demo, dataHome, diagnostics)) return copy;
    break;
  }
  diagnostics << "vortellan: " << NoMainPictureLine(current) << "\n";
  return current;
}

fs::path ScreenshotDirectory(const fs::path& gameDir, const fs::path& dataHome) {
  if (Writable(gameDir) || dataHome.empty()) return gameDir;
  const fs::path shots = dataHome / "vortellan" / "screenshots";
  std::error_code ec;
  fs::create_directories(shots, ec);
  return ec ? gameDir : shots;
}

}  // namespace pc
