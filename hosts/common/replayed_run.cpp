/*
 * Plays a checked script into a fresh machine while a host shows it. LoadReplay opens the file,
 * checks its lines and rewinds it, and RunReplayed then reads the steps from that same open file.
 * So a Replay must come from a LoadReplay that answered nullopt, and it serves one run, since
 * playing moves the file on. ReplayHost joins the two sides: at each poll the script's player acts
 * on the machine before the host does.
 */
#include "hosts/common/replayed_run.h"

#include "hosts/common/content_hash.h"
#include "hosts/common/run_program.h"
#include "hosts/common/script_player.h"
#include "platform/os/files.h"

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

std::optional<int> LoadReplay(const fs::path& file, Replay& replay, TextOut diagnostics,
                              const std::string& who) {
  replay.file = file;
  replay.in.reset(pc::os::OpenStreamForReading(file));
  if (!replay.in) {
    diagnostics << who << ": " << file.string() << ": cannot read the script\n";
    return headless::kExitNoScript;
  }
  headless::ScriptError error;
  headless::FileLines lines(replay.in.get());
  // Checking leaves the settings in header but none of the steps.
  if (!headless::CheckScript(lines, replay.header, error)) {
    diagnostics << who << ": " << file.string() << ":" << error.Line << ": " << error.Message << "\n";
    return headless::kExitBadScript;
  }
  // The line reader answers false for a read error just as for the end of the file, so the error
  // is asked for here, before fseek takes the position back for the second reading.
  if (std::ferror(replay.in.get()) || std::fseek(replay.in.get(), 0, SEEK_SET) != 0) {
    diagnostics << who << ": " << file.string() << ": cannot read the script\n";
    return headless::kExitNoScript;
  }
  return std::nullopt;
}

int RunReplayed(PacedHost& host, Replay& replay, const fs::path& gameDirectory, uint64_t pollsPerFrame,
                void (*entry)(), TextOut diagnostics, const std::string& who,
                const std::function<void(const pc::Machine&)>& atEnd) {
  const headless::Script& header = replay.header;
  // A script without the digest comment leaves this empty, and nothing is compared.
  if (!header.GameDirectoryHash.empty()) {
    const std::string here = GameDirectoryHash(gameDirectory);
    if (here != header.GameDirectoryHash)
      diagnostics << who << ": " << replay.file.string()
                  << " was recorded in a game directory of other files (its digest "
                  << header.GameDirectoryHash << ", this one's " << here << "); playing it all the same\n";
  }
  // The reader gets a bare pointer; replay.in still owns the file, so replay must live until the
  // run is over.
  headless::StreamedSteps streamed(std::make_unique<headless::FileLines>(replay.in.get()));
  headless::ShotsFromHere steps(streamed);
  headless::ScriptPlayer player(header, steps, diagnostics, who, gameDirectory);
  ReplayHost replaying(host, player);
  host.PlayRecording(pollsPerFrame);
  const int status = RunProgram(replaying, headless::OptionsFor(header, gameDirectory), entry,
                                [&](const pc::Machine& machine) {
                                  player.Ended(machine);
                                  diagnostics << machine.errorOutput;
                                  if (atEnd) atEnd(machine);
                                });
  return player.ExitStatus(status);
}

}  // namespace hosts
