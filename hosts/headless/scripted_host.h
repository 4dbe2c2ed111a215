#pragma once
// The scripted host: runs the program on the emulated PC with no window, feeding it a script's
// steps at its input polls, as a person at the keyboard and mouse would.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <utility>

#include "hosts/common/script.h"
#include "hosts/common/script_player.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace headless {

// The spacing of steps a script does not set otherwise (script.h).
constexpr uint64_t kStepSpacingPolls = kDefaultSpacingPolls;

class ScriptedHost : public pc::Host {
 public:
  // A shot's relative file name is taken from directory, the program's current directory, and
  // so is an expect-file's.
  ScriptedHost(const Script& script, std::ostream& diagnostics, std::filesystem::path directory = ".")
      : ScriptedHost(script, held_, diagnostics, std::move(directory)) {}
  // The machine lines of header, the steps of steps (which outlives the host).
  ScriptedHost(const Script& header, StepSource& steps, std::ostream& diagnostics,
               std::filesystem::path directory = ".")
      : held_(header), player_(header, steps, diagnostics, "vortellan-headless", std::move(directory)) {}

  // One poll of the program: each step whose time has come takes effect (script_player.h).
  void Poll(pc::Machine& machine) override { player_.Poll(machine); }
  // After the program's end: the checks still to come are made on what it left.
  void Ended(const pc::Machine& machine) { player_.Ended(machine); }

  // The status the host stopped the program with, or 0 when the program ended by itself.
  int StopStatus() const { return player_.StopStatus(); }
  // The status a stop step ended the game with, as the window host would have (-1: none did).
  int PlayerStopStatus() const { return player_.PlayerStopStatus(); }
  int ExitStatus(int programStatus) const { return player_.ExitStatus(programStatus); }
  size_t StepsDone() const { return player_.StepsDone(); }

 private:
  HeldSteps held_;  // the steps of a script held whole, when those are the ones played
  ScriptPlayer player_;
};

// Runs entry on a fresh machine driven by the script, in directory; the program's run-time
// error report and the host's own messages go to diagnostics. Answers the exit status.
int RunScript(const Script& script, void (*entry)(), std::ostream& diagnostics,
              const std::filesystem::path& directory = ".");
// The same with the machine lines of header and the steps of steps.
int RunScript(const Script& header, StepSource& steps, void (*entry)(), std::ostream& diagnostics,
              const std::filesystem::path& directory = ".");

}  // namespace headless
