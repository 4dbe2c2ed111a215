#include "hosts/common/hand_off_report.h"

#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/dos_files.h"

namespace hosts {

namespace fs = std::filesystem;

namespace {

// The hand-off file as the program's DOS name finds it, in any letter case: the lower-case name,
// else the first of its case twins in byte order, as the DOS files choose. Read from the listing,
// so that a system that ignores letter case still gives the name as it stands.
fs::path HandOffFile(const fs::path& gameDir) {
  constexpr std::string_view kName = kHandOffFileName;
  std::error_code ec;
  fs::path best;
  for (fs::directory_iterator it(gameDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!pc::SameDosName(name, kName) || !it->is_regular_file(ec)) continue;
    if (name == kName) return it->path();
    if (best.empty() || name < best.filename().string()) best = it->path();
  }
  return best;
}

}  // namespace

std::optional<HandOff> ReadHandOff(const fs::path& gameDir) {
  const fs::path file = HandOffFile(gameDir);
  if (file.empty()) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  constexpr std::string_view kFly = "fly -wworld", kWorldEnd = ".fst";
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    if (line == "exit") return HandOff{false, {}, file};
    if (!line.starts_with(kFly) || !line.ends_with(kWorldEnd)) continue;
    return HandOff{true, std::string(line.substr(kFly.size(), line.size() - kFly.size() - kWorldEnd.size())),
                   file};
  }
  return std::nullopt;
}

std::string HandOffLine(const fs::path& gameDir, const char* (*missionName)(const char* world)) {
  const std::optional<HandOff> handOff = ReadHandOff(gameDir);
  if (!handOff) return {};
  if (!handOff->fly) return "quit";
  const std::string mission = missionName ? missionName(handOff->world.c_str()) : "";
  std::error_code ec;
  fs::path where = fs::absolute(gameDir, ec).lexically_normal();
  if (!where.has_filename()) where = where.parent_path();  // "DIR/." normalises to "DIR/"
  return "handed off: fly world " + handOff->world + (mission.empty() ? "" : " (" + mission + ")") + "; " +
         handOff->file.filename().string() + " is in " + (ec ? gameDir : where).string();
}

}  // namespace hosts
