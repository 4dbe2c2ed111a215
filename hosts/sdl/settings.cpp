#include "hosts/sdl/settings.h"

#include <ini.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "hosts/common/command_line.h"
#include "hosts/common/word_split.h"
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
  std::vector<bool> cut;      // by line number: longer than inih's buffer
  const std::string* name = nullptr;
  std::ostream* diagnostics = nullptr;
  Settings settings;
  int reports = 0;
};

char* ReadLine(char* buffer, int size, void* stream) {
  Reading& r = *static_cast<Reading*>(stream);
  if (r.at >= r.text.size() || size < 3) return nullptr;
  size_t end = r.text.find('\n', r.at);
  if (end == std::string_view::npos) end = r.text.size();
  // A line longer than inih's buffer is cut rather than split, so the numbers stay right.
  const size_t length = std::min(end - r.at, static_cast<size_t>(size - 2));
  const bool cut = length < end - r.at;
  std::memcpy(buffer, r.text.data() + r.at, length);
  buffer[length] = '\n';
  buffer[length + 1] = '\0';
  r.at = end + 1;
  ++r.line;
  r.handled.resize(r.line + 1, false);
  r.cut.resize(r.line + 1, false);
  r.cut[r.line] = cut;
  return buffer;
}

// A settings file's bytes as a terminal may show them: control and non-ASCII bytes as \xNN.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

constexpr uintmax_t kMostSettingsBytes = 64 * 1024;

// The most lines a file is told off for: past them, one line says how many more there were.
constexpr int kMostReports = 10;

void Report(Reading& r, const std::string& problem) {
  if (++r.reports > kMostReports) return;
  *r.diagnostics << "vortellan: " << Escaped(*r.name) << ":" << r.line << ": " << Escaped(problem)
                 << "; the line is ignored\n";
}

std::optional<bool> Boolean(std::string_view v) {
  for (const char* yes : {"true", "yes", "on", "1"})
    if (v == yes) return true;
  for (const char* no : {"false", "no", "off", "0"})
    if (v == no) return false;
  return std::nullopt;
}

// Each key the host keeps, in the order a new file lists them, with its value as written there
// (none when the settings leave it open).
using KeyValues = std::vector<std::pair<const char*, std::optional<std::string>>>;
KeyValues Values(const Settings& s) {
  auto boolean = [](const std::optional<bool>& v) {
    return v ? std::optional<std::string>(*v ? "true" : "false") : std::nullopt;
  };
  auto number = [](const std::optional<int>& v) {
    return v ? std::optional(std::to_string(*v)) : std::nullopt;
  };
  return {{"fullscreen", boolean(s.fullscreen)},
          {"scaling", s.scaling ? std::optional<std::string>(ScalingName(*s.scaling)) : std::nullopt},
          {"window_width", number(s.windowWidth)},
          {"window_height", number(s.windowHeight)},
          {"window_x", number(s.windowX)},
          {"window_y", number(s.windowY)},
          {"gamepad", boolean(s.gamepad)},
          {"message_boxes", boolean(s.messageBoxes)},
          {"fly_command", s.flyCommand},
          {"record", boolean(s.record)}};
}

// Letters to change, add or drop to turn a into b.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The key a misspelt one most likely meant: one or two letters off.
const char* NearestKey(std::string_view key) {
  const char* best = nullptr;
  size_t bestDistance = 3;
  for (const auto& [known, value] : Values({}))
    if (const size_t d = EditDistance(key, known); d < bestDistance) best = known, bestDistance = d;
  return best;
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
  if (key == "record") return boolean(s.record);
  if (key == "message_boxes") return boolean(s.messageBoxes);
  if (key == "fly_command") {
    const hosts::WordSplit split = hosts::SplitWords(value);
    if (!split.problem.empty()) return "the command cannot be read: " + split.problem;
    s.flyCommand = value;
    return "";
  }
  if (key == "scaling") {
    s.scaling = ScalingNamed(value);
    return s.scaling ? "" : "'" + value + "' is not sharp, integer or stretch";
  }
  if (key == "window_width") return number(s.windowWidth, kMinWindowWidth, kMaxWindowSide);
  if (key == "window_height") return number(s.windowHeight, kMinWindowHeight, kMaxWindowSide);
  if (key == "window_x") return number(s.windowX, -kMaxWindowSide, kMaxWindowSide);
  if (key == "window_y") return number(s.windowY, -kMaxWindowSide, kMaxWindowSide);
  std::string problem = "unknown setting '" + std::string(key) + "'";
  if (const char* near = NearestKey(key)) problem += " (did you mean '" + std::string(near) + "'?)";
  return problem;
}

int Handle(void* user, const char* section, const char* name, const char* value) {
  Reading& r = *static_cast<Reading*>(user);
  r.handled[r.line] = true;
  std::string problem;
  if (section[0] != '\0')
    problem = "the settings take no section ([" + std::string(section) + "])";
  else if (r.cut[r.line] && std::string_view(name) == "fly_command")
    problem = "the command is longer than a settings line can hold";
  else
    problem = Take(r.settings, name, value);
  if (!problem.empty()) Report(r, problem);
  return 1;
}

// The file a settings path writes to: a link's target (a settings file kept in a dotfiles
// repository stays there), else the path itself.
std::filesystem::path Target(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
  const fs::path target = fs::read_symlink(path, ec);
  if (ec) return path;
  return target.is_absolute() ? target : path.parent_path() / target;
}

// The whole file, or what stopped its reading.
// What a write of the file cut by a kill left beside it (the write replaces the file whole, from
// a temporary file): removed at the start, once its process is gone.
void RemoveDeadTemporaries(const std::filesystem::path& file) {
  pc::os::Directory folder(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
  const std::string name = file.filename().string();
  pc::os::RemoveDeadTemporaries(folder, [&](std::string_view target) { return target == name; });
}

std::string ReadText(const std::filesystem::path& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::strerror(errno);
  // Never more than the bound, whatever the file grew to since its size was asked.
  text.resize(kMostSettingsBytes + 1);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad()) return "a read failed";
  text.resize(static_cast<size_t>(file.gcount()));
  if (text.size() > kMostSettingsBytes) return "larger than 64 KiB, not a settings file";
  return {};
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
  // Our values are one line each; an indented line is a mistake, not a continuation.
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
  if (r.reports > kMostReports)
    diagnostics << "vortellan: " << Escaped(name) << ": " << r.reports - kMostReports
                << " more lines ignored, not shown\n";
  return r.settings;
}

Settings ReadSettings(const std::filesystem::path& path, std::ostream& diagnostics) {
  return ReadSettingsFile(path, true, diagnostics).settings;
}

SettingsRead ReadSettingsFile(const std::filesystem::path& path, bool defaultPlace,
                              std::ostream& diagnostics) {
  namespace fs = std::filesystem;
  SettingsRead read;
  if (path.empty()) {
    read.keep = false;
    return read;
  }
  const std::string name = path.string();
  const char* defaults = "; the game plays with the default settings and ";
  RemoveDeadTemporaries(Target(path));
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);  // through a link
  if (!fs::exists(status)) {
    const fs::path folder = Target(path).parent_path();
    if (!defaultPlace && !folder.empty() && !fs::is_directory(folder, ec)) {
      diagnostics << "vortellan: " << name << ": there is no folder " << folder.string() << defaults
                  << "keeps none\n";
      read.keep = false;
    }
    return read;
  }
  // Never opened: a FIFO would wait for a writer, a device would give anything.
  if (!fs::is_regular_file(status)) {
    diagnostics << "vortellan: " << name << ": " << (fs::is_directory(status) ? "a directory" : "not a file")
                << " stands there, not a settings file" << defaults << "leaves it alone\n";
    read.keep = false;
    return read;
  }
  // A settings file is a few hundred bytes; anything much larger is some other file named.
  if (std::error_code big; fs::file_size(path, big) > kMostSettingsBytes && !big) {
    diagnostics << "vortellan: " << name << ": larger than 64 KiB, not a settings file" << defaults
                << "leaves it alone\n";
    read.keep = false;
    return read;
  }
  std::string text;
  if (const std::string problem = ReadText(path, text); !problem.empty()) {
    diagnostics << "vortellan: " << name << ": cannot read the settings: " << problem << defaults
                << "leaves the file as it is\n";
    read.keep = false;
    return read;
  }
  read.settings = ParseSettings(text, name, diagnostics);
  return read;
}

std::string FormatSettings(const Settings& s) {
  std::string out = "; VORTELLAN's settings, written by vortellan as it ends; see vortellan(6).\n";
  for (const auto& [key, value] : Values(s))
    if (value) out += std::string(key) + " = " + *value + "\n";
  return out;
}

std::string UpdateSettingsText(std::string_view text, const Settings& s) {
  const KeyValues values = Values(s);
  if (text.empty()) return FormatSettings(s);
  std::string out;
  std::vector<bool> written(values.size(), false);
  bool inSection = false;
  // Keys the file lacks go before its first section, where they still count.
  size_t sectionStart = std::string::npos;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, end - at);
    at = end;
    // The line as inih reads it: the key up to '=' or ':', the value up to an inline comment
    // (a ';' after white space) or the line end.
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] == '[' && !inSection) {
      inSection = true;
      sectionStart = out.size();
    }
    const size_t separator = line.find_first_of("=:");
    if (inSection || Quiet(line) || separator == std::string_view::npos) {
      out += line;
      continue;
    }
    std::string_view key = line.substr(first, separator - first);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    size_t which = values.size();
    for (size_t i = 0; i < values.size(); ++i)
      if (key == values[i].first && values[i].second) which = i;
    if (which == values.size()) {
      out += line;
      continue;
    }
    size_t valueStart = line.find_first_not_of(" \t", separator + 1);
    size_t valueEnd = line.size();
    while (valueEnd > 0 && (line[valueEnd - 1] == '\n' || line[valueEnd - 1] == '\r')) --valueEnd;
    for (size_t i = separator + 1; i < valueEnd; ++i)
      if (line[i] == ';' && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
        valueEnd = i;
        break;
      }
    while (valueEnd > separator + 1 && (line[valueEnd - 1] == ' ' || line[valueEnd - 1] == '\t')) --valueEnd;
    if (valueStart == std::string_view::npos || valueStart > valueEnd) valueStart = valueEnd;
    // An empty value gets a space after the separator, as a person writes it.
    const bool spaced = valueStart > separator + 1 || valueStart < valueEnd;
    out += line.substr(0, valueStart);
    if (!spaced) out += ' ';
    out += *values[which].second;
    out += line.substr(valueEnd);
    written[which] = true;
  }
  std::string added;
  for (size_t i = 0; i < values.size(); ++i)
    if (!written[i] && values[i].second)
      added += std::string(values[i].first) + " = " + *values[i].second + "\n";
  if (sectionStart != std::string::npos) return out.insert(sectionStart, added);
  if (!added.empty() && !out.empty() && out.back() != '\n') out += '\n';
  return out + added;
}

bool WriteSettings(const std::filesystem::path& path, const Settings& settings, std::string& error,
                   bool makeFolder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target = Target(path);
  const fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  if (makeFolder)
    fs::create_directories(directory, ec);
  else if (!fs::is_directory(directory, ec))
    return error = "there is no folder " + directory.string(), false;
  // The text the file holds now, which may have been edited since the start.
  std::string text;
  const fs::file_status status = fs::status(target, ec);
  const bool exists = fs::exists(status);
  if (exists && !fs::is_regular_file(status)) return error = "not a file", false;
  if (exists)
    if (const std::string problem = ReadText(target, text); !problem.empty())
      return error = "cannot read it: " + problem, false;
  pc::os::ReplaceRules rules;
  // A new file is readable as any dotfile, whatever the umask; an old one keeps its own.
  rules.mode = exists ? pc::os::ModeRule::KeepOld : pc::os::ModeRule::Given;
  rules.permissions = 0644;
  rules.flushDirectory = false;
  const pc::os::ReplaceFailure failure =
      pc::os::ReplaceFile(target, UpdateSettingsText(text, settings), rules);
  if (failure) error = pc::os::Describe(failure.error);
  return !failure;
}

}  // namespace window_host
