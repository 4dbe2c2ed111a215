#include "hosts/sdl/settings.h"

#include <ini.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "hosts/common/command_line.h"
#include "platform/os/replace.h"
#include "platform/os/user_dirs.h"

namespace window_host {

namespace {

// Hands inih the text a line at a time, so that the handler knows which line it is on and
// the lines inih could not read as a setting can be found afterwards.
struct Reading {
  std::string_view text;
  size_t at = 0;
  int line = 0;
  std::vector<bool> handled;  // by line number
  const std::string* name = nullptr;
  std::ostream* diagnostics = nullptr;
  Settings settings;
};

char* ReadLine(char* buffer, int size, void* stream) {
  Reading& r = *static_cast<Reading*>(stream);
  if (r.at >= r.text.size() || size < 3) return nullptr;
  size_t end = r.text.find('\n', r.at);
  if (end == std::string_view::npos) end = r.text.size();
  // A line longer than inih's buffer is cut rather than split, so the numbers stay right.
  const size_t length = std::min(end - r.at, static_cast<size_t>(size - 2));
  std::memcpy(buffer, r.text.data() + r.at, length);
  buffer[length] = '\n';
  buffer[length + 1] = '\0';
  r.at = end + 1;
  ++r.line;
  r.handled.resize(r.line + 1, false);
  return buffer;
}

void Report(Reading& r, const std::string& problem) {
  *r.diagnostics << "vortellan: " << *r.name << ":" << r.line << ": " << problem << "; the line is ignored\n";
}

std::optional<bool> Boolean(std::string_view v) {
  for (const char* yes : {"true", "yes", "on", "1"})
    if (v == yes) return true;
  for (const char* no : {"false", "no", "off", "0"})
    if (v == no) return false;
  return std::nullopt;
}

// Each setting's reading: the problem with value, or empty when it is taken.
std::string Take(Settings& s, std::string_view key, const std::string& value) {
  auto boolean = [&](std::optional<bool>& field) -> std::string {
    field = Boolean(value);
    return field ? "" : "'" + value + "' is not true or false";
  };
  auto number = [&](std::optional<int>& field, int least, int most) -> std::string {
    int n = 0;
    std::string problem = command_line::ParseWholeNumber(value, least, most, n);
    if (problem.empty()) field = n;
    return problem;
  };
  if (key == "fullscreen") return boolean(s.fullscreen);
  if (key == "gamepad") return boolean(s.gamepad);
  if (key == "scaling") {
    s.scaling = ScalingNamed(value);
    return s.scaling ? "" : "'" + value + "' is not sharp, integer or stretch";
  }
  if (key == "window_width") return number(s.windowWidth, kMinWindowWidth, kMaxWindowSide);
  if (key == "window_height") return number(s.windowHeight, kMinWindowHeight, kMaxWindowSide);
  if (key == "window_x") return number(s.windowX, -kMaxWindowSide, kMaxWindowSide);
  if (key == "window_y") return number(s.windowY, -kMaxWindowSide, kMaxWindowSide);
  return "unknown setting '" + std::string(key) + "'";
}

int Handle(void* user, const char* section, const char* name, const char* value) {
  Reading& r = *static_cast<Reading*>(user);
  r.handled[r.line] = true;
  std::string problem;
  if (section[0] != '\0')
    problem = "the settings take no section ([" + std::string(section) + "])";
  else
    problem = Take(r.settings, name, value);
  if (!problem.empty()) Report(r, problem);
  return 1;
}

// Whether inih skips the line without a call: blank, a comment, a section heading.
bool Quiet(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return true;
  const char c = line[first];
  return c == ';' || c == '#' || c == '[';
}

}  // namespace

std::filesystem::path DefaultSettingsPath() {
  const std::filesystem::path home = pc::os::UserConfigHome();
  return home.empty() ? home : home / "vortellan" / "vortellan.conf";
}

Settings ParseSettings(std::string_view text, const std::string& name, std::ostream& diagnostics) {
  Reading r;
  r.text = text;
  r.name = &name;
  r.diagnostics = &diagnostics;
  // Our values are single words; an indented line is a mistake, not a continuation.
  ini_allow_multiline = false;
  ini_parse_stream(&ReadLine, &r, &Handle, &r);
  // The lines that were neither quiet nor a setting.
  size_t at = 0;
  for (int line = 1; at < text.size(); ++line) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view content = text.substr(at, end - at);
    if (!Quiet(content) && !(line < static_cast<int>(r.handled.size()) && r.handled[line])) {
      r.line = line;
      Report(r, "not a setting (NAME = VALUE)");
    }
    at = end + 1;
  }
  return r.settings;
}

Settings ReadSettings(const std::filesystem::path& path, std::ostream& diagnostics) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return {};
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    diagnostics << "vortellan: " << path.string() << ": cannot read the settings: " << std::strerror(errno)
                << "\n";
    return {};
  }
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return ParseSettings(text, path.string(), diagnostics);
}

std::string FormatSettings(const Settings& s) {
  std::ostringstream out;
  out << "; VORTELLAN's settings, written by vortellan as it ends; see vortellan(6).\n";
  auto boolean = [&](const char* key, const std::optional<bool>& v) {
    if (v) out << key << " = " << (*v ? "true" : "false") << "\n";
  };
  auto number = [&](const char* key, const std::optional<int>& v) {
    if (v) out << key << " = " << *v << "\n";
  };
  boolean("fullscreen", s.fullscreen);
  if (s.scaling) out << "scaling = " << ScalingName(*s.scaling) << "\n";
  number("window_width", s.windowWidth);
  number("window_height", s.windowHeight);
  number("window_x", s.windowX);
  number("window_y", s.windowY);
  boolean("gamepad", s.gamepad);
  return out.str();
}

bool WriteSettings(const std::filesystem::path& path, const Settings& settings, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path directory = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  fs::create_directories(directory, ec);
  pc::os::ReplaceRules rules;
  // Settings are the player's, readable as any dotfile, whatever the umask.
  rules.mode = pc::os::ModeRule::Given;
  rules.permissions = 0644;
  rules.flushDirectory = false;
  const pc::os::ReplaceFailure failure = pc::os::ReplaceFile(path, FormatSettings(settings), rules);
  if (failure) error = pc::os::Describe(failure.error);
  return !failure;
}

}  // namespace window_host
