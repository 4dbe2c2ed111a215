#include "tools/check/screen_walk.h"

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/campaign_menus.h"
#include "frontend/program_entry.h"
#include "hosts/common/script.h"
#include "hosts/headless/scripted_host.h"
#include "tools/check/game_directory.h"

namespace check {

namespace {

namespace fs = std::filesystem;

// The centre of a menu button, where a person clicks it.
struct Spot {
  int X, Y;
};
constexpr Spot kHistoricalMission{55, 17};
constexpr Spot kPearlHarbor{55, 32};
constexpr Spot kQuitToMain{100, 167};
constexpr Spot kJapan{110, 17};
constexpr Spot kUnitedStates{205, 17};
// Mission list rows stand 15 pixels apart from this one down.
constexpr Spot kFirstMission{160, 47};
constexpr int kMissionRowStep = 15;
// Out of the way of every button, so none is lit in a shot.
constexpr Spot kAside{300, 100};

struct Walk {
  std::string Script;
  std::vector<std::string> Shots;
};

class WalkWriter {
 public:
  explicit WalkWriter(const fs::path& shots) : shots_(shots) {}
  void Click(Spot s) { text_ << "click " << s.X << " " << s.Y << "\n"; }
  void Key(const char* name) { text_ << "key " << name << "\n"; }
  void Shot(const std::string& name) {
    text_ << "move " << kAside.X << " " << kAside.Y << "\n";
    const std::string file = std::to_string(walk_.Shots.size() + 1);
    walk_.Shots.push_back((file.size() < 2 ? "0" : "") + file + "-" + name + ".png");
    text_ << "shot " << (shots_ / walk_.Shots.back()).string() << "\n";
  }
  Walk Done() {
    walk_.Script = text_.str();
    return walk_;
  }

 private:
  fs::path shots_;
  std::ostringstream text_;
  Walk walk_;
};

// Whether the program finds a briefing: one it cannot open ends the program with a run-time
// error, so the walk passes it by.
using HasBriefing = std::function<bool(const std::string& dosName)>;

// From the campaign menu through the side menu to a list, each briefing there is, and back.
void MissionList(WalkWriter& w, const char* list, Spot side, const std::string& name, bool sideShot,
                 const HasBriefing& has, std::vector<const MissionRow*>& skipped) {
  w.Click(kPearlHarbor);
  if (sideShot) w.Shot("side-menu");
  w.Click(side);
  w.Shot(name + "-list");
  int row = 0;
  for (const MissionRow& m : MissionTable) {
    if (std::string_view(m.List) != list) continue;
    const Spot at{kFirstMission.X, kFirstMission.Y + kMissionRowStep * row++};
    std::string briefing(m.Briefing.View());
    if (!has(briefing)) {
      skipped.push_back(&m);
      continue;
    }
    w.Click(at);
    w.Shot("briefing-" + briefing.substr(0, briefing.find('.')));
    w.Key("esc");  // CANCEL
  }
  w.Key("esc");  // the list's CANCEL, back to the campaign menu
}

Walk MakeWalk(const fs::path& shots, const HasBriefing& has, std::vector<const MissionRow*>& skipped) {
  WalkWriter w(shots);
  w.Shot("main-menu");
  w.Click(kHistoricalMission);
  w.Shot("campaign-menu");
  MissionList(w, "JAPAN", kJapan, "japan", true, has, skipped);
  MissionList(w, "UNITED STATES", kUnitedStates, "united-states", false, has, skipped);
  w.Click(kQuitToMain);
  w.Key("esc");  // the main menu's QUIT
  w.Shot("exit-question");
  w.Key("y");
  return w.Done();
}

}  // namespace

int TakeShots(const fs::path& game, const fs::path& shots, Findings& findings, int& leftOut) {
  leftOut = 0;
  std::error_code ec;
  fs::create_directories(shots, ec);
  const fs::path out = fs::absolute(shots);
  std::vector<const MissionRow*> skipped;
  const Walk walk = [&] {
    GameDirectory directory(game);
    return MakeWalk(
        out,
        [&](const std::string& dosName) {
          std::error_code ec;
          return fs::is_regular_file(directory.Opens(dosName), ec);
        },
        skipped);
  }();
  leftOut = static_cast<int>(skipped.size());
  headless::Script script;
  headless::ScriptError error;
  if (!headless::ParseScript(walk.Script, script, error)) {
    findings.Add(shots.string(), Severity::Error, "cannot take the shots here: " + error.Message);
    return 0;
  }
  // The program writes mission.bat where it runs: it runs on a copy.
  std::string pattern = (fs::temp_directory_path() / "vortellan-check-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    findings.Add(shots.string(), Severity::Error, "cannot make a temporary directory for the walk");
    return 0;
  }
  const fs::path copy = pattern;
  for (const auto& entry : fs::directory_iterator(game, ec))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), copy / entry.path().filename(), ec);
  std::ostringstream diagnostics;
  const int status = headless::RunScript(script, &ProgramEntry, diagnostics, copy);
  fs::remove_all(copy, ec);

  int written = 0;
  for (const std::string& shot : walk.Shots) written += fs::exists(out / shot);
  if (written < static_cast<int>(walk.Shots.size()) || status != 0) {
    std::string why = diagnostics.str();
    while (!why.empty() && why.back() == '\n') why.pop_back();
    for (char& c : why)
      if (c == '\n') c = ' ';
    findings.Add(shots.string(), Severity::Error,
                 "the walk stopped after " + std::to_string(written) + " of " +
                     std::to_string(walk.Shots.size()) + " shots (exit status " + std::to_string(status) +
                     (why.empty() ? "" : ": " + why) + ")");
  }
  return written;
}

}  // namespace check
