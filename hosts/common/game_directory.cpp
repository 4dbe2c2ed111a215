#include "hosts/common/game_directory.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>

#include "platform/dos_files.h"
#include "platform/os/files.h"
#include "platform/os/replace.h"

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

namespace {

// FNV-1a, 64 bits: enough to tell a whole copy from a cut or changed one, not a defence.
uint64_t ContentHash(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// A whole regular file of dir, a link never followed; nothing when it is anything else.
std::optional<std::string> ReadWhole(os::Directory& dir, const std::string& name, bool followLink) {
  os::EntryInfo info;
  if (dir.Lookup(name, info, followLink) || info.kind != os::EntryKind::Regular) return std::nullopt;
  os::File file;
  int64_t size = 0;
  if (dir.OpenForReading(name, file, size)) return std::nullopt;
  std::string bytes;
  char block[65536];
  for (;;) {
    size_t got = 0;
    if (file.Read(block, sizeof block, got)) return std::nullopt;
    if (got == 0) break;
    bytes.append(block, got);
  }
  return bytes;
}

// What the copy's files were when this program last wrote them, one "SIZE HASH NAME" line each:
// a file that no longer matches its line was changed by the player and is left alone.
constexpr char kCopyRecord[] = ".demo-copy";

struct Copied {
  uint64_t size = 0, hash = 0;
};

std::map<std::string, Copied> ReadCopyRecord(os::Directory& copy) {
  std::map<std::string, Copied> record;
  const std::optional<std::string> text = ReadWhole(copy, kCopyRecord, false);
  if (!text) return record;
  std::istringstream lines(*text);
  Copied c;
  std::string name;
  while (lines >> c.size >> c.hash && std::getline(lines >> std::ws, name)) record[name] = c;
  return record;
}

std::string Message(const os::Error& e) { return os::Describe(e); }

}  // namespace

bool RefreshDemoCopy(const fs::path& installed, const fs::path& copy, std::string& error) {
  // The folders above the copy are the player's; the copy itself is made here and must be a
  // directory, never a link that would carry the files somewhere else.
  std::error_code ec;
  fs::create_directories(copy.parent_path(), ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  os::Directory parent(copy.parent_path());
  os::EntryInfo info;
  if (const os::Error e = parent.Hold()) {
    error = Message(e);
    return false;
  }
  const std::string copyName = copy.filename().string();
  if (const os::Error e = parent.Lookup(copyName, info); e && e.kind != os::ErrorKind::NotFound) {
    error = Message(e);
    return false;
  } else if (e) {
    if (!fs::create_directory(copy, ec) || ec) {
      error = ec ? ec.message() : "it could not be made";
      return false;
    }
  } else if (info.kind != os::EntryKind::Directory) {
    error = "it is a link or a file, not a directory; remove it and start again";
    return false;
  }
  os::Directory from(installed), to(copy);
  if (const os::Error e = from.Hold()) {
    error = Message(e);
    return false;
  }
  if (const os::Error e = to.Hold()) {
    error = Message(e);
    return false;
  }
  std::vector<std::string> names;
  from.List([&](std::string_view name) {
    if (name != "." && name != "..") names.emplace_back(name);
    return true;
  });
  std::sort(names.begin(), names.end());
  const std::map<std::string, Copied> before = ReadCopyRecord(to);
  std::map<std::string, Copied> after;
  for (const std::string& name : names) {
    os::EntryInfo source;
    if (from.Lookup(name, source, true) || source.kind != os::EntryKind::Regular) continue;
    const std::optional<std::string> bytes = ReadWhole(from, name, true);
    if (!bytes) {
      error = "cannot read " + (installed / name).string();
      return false;
    }
    const Copied want{bytes->size(), ContentHash(*bytes)};
    const std::optional<std::string> have = ReadWhole(to, name, false);
    const auto recorded = before.find(name);
    if (have) {
      const Copied now{have->size(), ContentHash(*have)};
      if (now.size == want.size && *have == *bytes) {
        after[name] = want;
        continue;
      }
      // Changed by the player since it was written here: theirs stays, with its line.
      if (recorded != before.end() &&
          (recorded->second.size != now.size || recorded->second.hash != now.hash)) {
        after[name] = recorded->second;
        continue;
      }
      // A copy an earlier version made has no record: a file that is not the start of the
      // installed one was changed by the player and stays; a start of it was cut short by a
      // kill and is written again.
      if (before.empty() && have->compare(0, std::string::npos, *bytes, 0, have->size()) != 0) {
        after[name] = want;
        continue;
      }
    }
    // Whole or not at all: a temporary file renamed over the name, which replaces a link or a
    // cut copy there and never writes through it. The installed files are read-only; the
    // player owns the copies.
    os::ReplaceRules rules;
    rules.mode = os::ModeRule::Given;
    rules.permissions = (source.permissions & 0777) | 0600;
    rules.flushDirectory = false;
    os::Replacement replacement;
    if (const os::Error e = replacement.Begin(to, name, rules)) {
      error = Message(e);
      return false;
    }
    if (const os::Error e = replacement.Write(bytes->data(), bytes->size())) {
      error = Message(e);
      return false;
    }
    if (const os::ReplaceFailure f = replacement.Commit()) {
      error = Message(f.error);
      return false;
    }
    after[name] = want;
  }
  std::ostringstream text;
  for (const auto& [name, c] : after) text << c.size << ' ' << c.hash << ' ' << name << '\n';
  os::ReplaceRules rules;
  os::Replacement record;
  if (const os::Error e = record.Begin(to, kCopyRecord, rules)) {
    error = Message(e);
    return false;
  }
  const std::string recordText = text.str();
  if (const os::Error e = record.Write(recordText.data(), recordText.size())) {
    error = Message(e);
    return false;
  }
  if (const os::ReplaceFailure f = record.Commit()) {
    error = Message(f.error);
    return false;
  }
  return true;
}

namespace {

// The per-user copy of demo, brought up to date; nothing, with the reason said, when it cannot
// be. The copy is the only place left to play: the start directory is not a game directory.
std::optional<fs::path> DemoCopy(const fs::path& demo, const fs::path& dataHome, std::ostream& diagnostics) {
  if (dataHome.empty()) {
    diagnostics
        << "vortellan: cannot copy the demo: no place for it (set XDG_DATA_HOME or HOME); nothing was "
           "started\n";
    return std::nullopt;
  }
  const fs::path copy = dataHome / "vortellan" / "demo";
  std::string error;
  if (RefreshDemoCopy(demo, copy, error)) {
    diagnostics << "vortellan: playing the demo in " << copy.string() << "\n";
    return copy;
  }
  diagnostics << "vortellan: cannot copy the demo to " << copy.string() << ": " << error
              << "; nothing was started\n";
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
        return DemoCopy(demo, dataHome, diagnostics);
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
  if (!dataHome.empty())
    for (const fs::path& demo : demos)
      if (HasMainPicture(demo)) return DemoCopy(demo, dataHome, diagnostics);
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
