/*
 * Fills in the player's command template, runs it in the game directory and decides whether the
 * loop goes round again. Fly gets its argument list from FlyCommandWords, waits for the command,
 * then weighs two separate results: how the command ended and whether the host was asked to stop.
 * A failure of either kind ends the loop with one diagnostic line.
 */
#include "hosts/common/fly_loop.h"

#include <string_view>

#include "hosts/common/paced_host.h"
#include "platform/os/run_command.h"
#include "platform/os/stop_signals.h"

namespace hosts {

namespace fs = std::filesystem;

namespace {

// Drops a trailing separator, since "/games/demo/." normalises to "/games/demo/", which has no
// file name; its parent path is then "/games/demo". A root is left alone, and a path that cannot
// be made absolute comes back as given.
fs::path Absolute(const fs::path& path) {
  std::error_code ec;
  fs::path whole = fs::absolute(path, ec).lexically_normal();
  if (ec) return path;
  if (!whole.has_filename() && whole.has_parent_path() && whole != whole.root_path())
    whole = whole.parent_path();
  return whole;
}

// For messages only: the command itself runs from the word list. An empty word shows as '' so that
// it stays visible.
std::string Quoted(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    text += word.find_first_of(" \t'\"") == std::string::npos && !word.empty() ? word : "'" + word + "'";
  }
  return text;
}

}  // namespace

std::vector<std::string> FlyCommandWords(const std::vector<std::string>& command, const HandOff& handOff,
                                         const fs::path& gameDir) {
  const std::pair<std::string_view, std::string> fields[] = {
      {"{world}", handOff.world},
      {"{mission_bat}", Absolute(handOff.file).string()},
      {"{game_dir}", Absolute(gameDir).string()},
  };
  std::vector<std::string> words;
  for (const std::string& word : command) {
    std::string out;
    // One pass from left to right: "-w{world}" with world 6 becomes "-w6". An inserted value is
    // not scanned again, so a directory whose name contains "{world}" survives intact, and unknown
    // braces are copied as they stand.
    for (size_t at = 0; at < word.size();) {
      bool put = false;
      for (const auto& [name, value] : fields)
        if (std::string_view(word).substr(at).starts_with(name)) {
          out += value;
          at += name.size();
          put = true;
          break;
        }
      if (!put) out += word[at++];
    }
    words.push_back(std::move(out));
  }
  return words;
}

AfterFlight Fly(const std::vector<std::string>& command, const HandOff& handOff, const fs::path& gameDir,
                std::ostream& diagnostics) {
  const std::vector<std::string> words = FlyCommandWords(command, handOff, gameDir);
  const pc::os::CommandEnd end = pc::os::RunCommand(words, gameDir);
  AfterFlight after;
  const char* left = "; the loop ends, and mission.bat still holds the flight";
  // Read only after the command has ended, so that a request arriving during the flight is seen
  // here.
  switch (pc::os::PendingStopSignal()) {
    case pc::os::StopSignal::Interrupt:
      after.status = kStatusInterrupted;
      break;
    case pc::os::StopSignal::Terminate:
      after.status = kStatusTerminated;
      break;
    case pc::os::StopSignal::HangUp:
      after.status = kStatusHungUp;
      break;
    case pc::os::StopSignal::None:
      break;
  }
  if (!end.problem.empty()) {
    diagnostics << "vortellan: cannot run the fly command (" << Quoted(words) << "): " << end.problem << left
                << "\n";
  } else if (end.signal != 0) {
    diagnostics << "vortellan: the fly command (" << Quoted(words) << ") was killed by signal " << end.signal
                << left << "\n";
  } else if (end.status != 0) {
    diagnostics << "vortellan: the fly command (" << Quoted(words) << ") failed with status " << end.status
                << left << "\n";
  } else if (after.status) {
    diagnostics << "vortellan: stopped during the fly command" << left << "\n";
  }
  // Both conditions count: a command may exit with 0 although the host was told to stop meanwhile.
  after.again = end.Succeeded() && !after.status;
  return after;
}

}  // namespace hosts
