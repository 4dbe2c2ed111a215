#include "hosts/common/replayed_run.h"

#include "hosts/common/content_hash.h"
#include "hosts/common/run_program.h"
#include "hosts/common/script_player.h"

namespace hosts {

namespace {

namespace fs = std::filesystem;

// The recording's steps first, at each poll, then the host's own poll: its frames, its events
// (the player's dropped) and its stops.
class ReplayHost : public pc::Host {
 public:
  ReplayHost(PacedHost& host, headless::ScriptPlayer& player) : host_(host), player_(player) {}
  void Poll(pc::Machine& machine) override {
    player_.Poll(machine);
    host_.Poll(machine);
  }
  void VideoModeChanged(pc::Machine& machine, uint8_t mode) override {
    host_.VideoModeChanged(machine, mode);
  }
  void KeySent(pc::Machine& machine, pc::PcKey key, bool down) override { host_.KeySent(machine, key, down); }

 private:
  PacedHost& host_;
  headless::ScriptPlayer& player_;
};

}  // namespace

std::optional<int> LoadReplay(const fs::path& file, Replay& replay, std::ostream& diagnostics,
                              const std::string& who) {
  replay.file = file;
  replay.in = std::make_unique<std::ifstream>(file, std::ios::binary);
  if (!replay.in->is_open()) {
    diagnostics << who << ": " << file.string() << ": cannot read the script\n";
    return headless::kExitNoScript;
  }
  headless::ScriptError error;
  if (!headless::CheckScript(*replay.in, replay.header, error)) {
    diagnostics << who << ": " << file.string() << ":" << error.Line << ": " << error.Message << "\n";
    return headless::kExitBadScript;
  }
  if (replay.in->bad()) {
    diagnostics << who << ": " << file.string() << ": cannot read the script\n";
    return headless::kExitNoScript;
  }
  replay.in->clear();
  replay.in->seekg(0);
  return std::nullopt;
}

int RunReplayed(PacedHost& host, Replay& replay, const fs::path& gameDirectory, uint64_t pollsPerFrame,
                void (*entry)(), std::ostream& diagnostics, const std::string& who) {
  const headless::Script& header = replay.header;
  if (!header.GameDirectoryHash.empty()) {
    const std::string here = GameDirectoryHash(gameDirectory);
    if (here != header.GameDirectoryHash)
      diagnostics << who << ": " << replay.file.string()
                  << " was recorded in a game directory of other files (its digest "
                  << header.GameDirectoryHash << ", this one's " << here << "); playing it all the same\n";
  }
  headless::StreamedSteps streamed(*replay.in);
  headless::ShotsFromHere steps(streamed);
  headless::ScriptPlayer player(header, steps, diagnostics, who, gameDirectory);
  ReplayHost replaying(host, player);
  host.PlayRecording(pollsPerFrame);
  const int status = RunProgram(replaying, headless::OptionsFor(header, gameDirectory), entry, diagnostics,
                                [&player](const pc::Machine& machine) { player.Ended(machine); });
  return player.ExitStatus(status);
}

}  // namespace hosts
