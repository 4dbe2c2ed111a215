#pragma once
// The scripted host: runs the program on the emulated PC with no window, feeding it a script's
// steps at its input polls, as a person at the keyboard and mouse would.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <utility>

#include "hosts/headless/script.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace headless {

// A hand is slower than a menu loop: each step waits for this many polls after the one before
// it (the first step: after the program's start), so that every press and every release is
// seen by at least one whole pass of a loop and a dialog's flush is over before the next key.
constexpr uint64_t kStepSpacingPolls = 8;
// Once the script is over, the program gets this many more polls to finish on its own.
constexpr uint64_t kPollsAfterScript = 1000;

// Exit statuses of the host itself; any other status is the program's own.
constexpr int kExitBadScript = 64;     // the usage or a script line is wrong; nothing has run
constexpr int kExitNoScript = 66;      // the script file cannot be read
constexpr int kExitShotFailed = 74;    // a shot could not be written; the program was stopped
constexpr int kExitScriptEnded = 124;  // the script ended and the program kept running

class ScriptedHost : public pc::Host {
 public:
  // A shot's relative file name is taken from directory, the program's current directory.
  ScriptedHost(const Script& script, std::ostream& diagnostics, std::filesystem::path directory = ".")
      : script_(script), diagnostics_(diagnostics), directory_(std::move(directory)) {}

  // One poll of the program: the next step takes effect when its time has come. The host stops
  // the program as the window host does, with a Ctrl-Break: the program's handler quits (its
  // exit chain closes the windows and removes the keyboard handler) and the run unwinds to
  // pc::Run; the exit status is then the host's own.
  void Poll(pc::Machine& machine) override;

  // The status the host stopped the program with, or 0 when the program ended by itself.
  int StopStatus() const { return stopStatus_; }
  size_t StepsDone() const { return next_; }

 private:
  void Perform(pc::Machine& machine, const Step& step);
  [[noreturn]] void Stop(pc::Machine& machine, int status);

  const Script& script_;
  std::ostream& diagnostics_;
  std::filesystem::path directory_;
  size_t next_ = 0;
  uint64_t lastStepPoll_ = 0;
  bool scriptOver_ = false;
  uint64_t scriptOverPoll_ = 0;
  int stopStatus_ = 0;
};

// The machine a script asks for: its nomouse and heap lines over the defaults.
pc::MachineOptions OptionsFor(const Script& script, const std::filesystem::path& directory = ".");

// Runs entry on a fresh machine driven by the script, in directory; the program's run-time
// error report and the host's own messages go to diagnostics. Answers the exit status.
int RunScript(const Script& script, void (*entry)(), std::ostream& diagnostics,
              const std::filesystem::path& directory = ".");

}  // namespace headless
