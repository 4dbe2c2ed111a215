/*
 * Plays a recorded script in the window. LoadReplay opens and checks the whole script, then
 * rewinds the stream; RunReplayed reads the steps from that same stream, so it must come after a
 * successful load, and replay must live until the run ends. ReplayHost stands between the machine
 * and the window, letting the script player act first at each poll.
 */
#include "hosts/sdl/replayed_run.h"

#include "hosts/common/content_hash.h"
#include "hosts/common/run_program.h"
#include "hosts/common/script_player.h"

namespace window_host {

namespace {

namespace fs = std::filesystem;

// The recording's steps first, at each poll, then the window's own poll: its frames, its events
// (the player's dropped) and its stops.
class ReplayHost : public pc::Host {
 public:
  ReplayHost(WindowHost& window, headless::ScriptPlayer& player) : window_(window), player_(player) {}
  void Poll(pc::Machine& machine) override {
    player_.Poll(machine);
    window_.Poll(machine);
  }
  void VideoModeChanged(pc::Machine& machine, uint8_t mode) override {
    window_.VideoModeChanged(machine, mode);
  }
  void KeySent(pc::Machine& machine, pc::PcKey key, bool down) override {
    window_.KeySent(machine, key, down);
  }

 private:
  WindowHost& window_;
  headless::ScriptPlayer& player_;
};

}  // namespace

// An empty answer means replay is ready to run; a value is the exit status for a script that could
// not be read or did not pass the check.
std::optional<int> LoadReplay(const fs::path& file, Replay& replay, std::ostream& diagnostics) {
  replay.file = file;
  replay.in = std::make_unique<std::ifstream>(file, std::ios::binary);
  if (!replay.in->is_open()) {
    diagnostics << "vortellan: " << file.string() << ": cannot read the script\n";
    return headless::kExitNoScript;
  }
  headless::ScriptError error;
  if (!headless::CheckScript(*replay.in, replay.header, error)) {
    diagnostics << "vortellan: " << file.string() << ":" << error.Line << ": " << error.Message << "\n";
    return headless::kExitBadScript;
  }
  // A failed read can look like the end of the script, so a check that passed counts only if the
  // stream did not go bad.
  if (replay.in->bad()) {
    diagnostics << "vortellan: " << file.string() << ": cannot read the script\n";
    return headless::kExitNoScript;
  }
  // The check may leave the end-of-file and fail flags set, and seekg does nothing on a failed
  // stream, so clear comes first.
  replay.in->clear();
  replay.in->seekg(0);
  return std::nullopt;
}

int RunReplayed(WindowHost& host, Replay& replay, const fs::path& gameDirectory, uint64_t pollsPerFrame,
                void (*entry)(), std::ostream& diagnostics) {
  const headless::Script& header = replay.header;
  // A script without a digest is played with no comparison, and the directory is not hashed.
  if (!header.GameDirectoryHash.empty()) {
    const std::string here = hosts::GameDirectoryHash(gameDirectory);
    if (here != header.GameDirectoryHash)
      diagnostics << "vortellan: " << replay.file.string()
                  << " was recorded in a game directory of other files (its digest "
                  << header.GameDirectoryHash << ", this one's " << here << "); playing it all the same\n";
  }
  headless::StreamedSteps streamed(*replay.in);
  headless::ShotsFromHere steps(streamed);
  headless::ScriptPlayer player(header, steps, diagnostics, "vortellan", gameDirectory);
  ReplayHost replaying(host, player);
  host.PlayRecording(pollsPerFrame);
  // The machine's options come from the script's header, not from the window's own settings.
  const int status =
      hosts::RunProgram(replaying, headless::OptionsFor(header, gameDirectory), entry, diagnostics,
                        [&player](const pc::Machine& machine) { player.Ended(machine); });
  return player.ExitStatus(status);
}

}  // namespace window_host
