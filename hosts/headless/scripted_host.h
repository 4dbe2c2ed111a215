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

// The spacing of steps a script does not set otherwise (script.h).
constexpr uint64_t kStepSpacingPolls = kDefaultSpacingPolls;
// Once the script is over, the program gets this many more polls to finish on its own.
constexpr uint64_t kPollsAfterScript = 1000;

// Exit statuses of the host itself; any other status is the program's own.
constexpr int kExitBadScript = 64;     // the usage or a script line is wrong; nothing has run
constexpr int kExitExpectFailed = 65;  // an expect-screen or expect-file found something else
constexpr int kExitNoScript = 66;      // the script file cannot be read
constexpr int kExitShotFailed = 74;    // a shot could not be written; the program was stopped
constexpr int kExitScriptEnded = 124;  // the script ended and the program kept running

class ScriptedHost : public pc::Host {
 public:
  // A shot's relative file name is taken from directory, the program's current directory, and
  // so is an expect-file's.
  ScriptedHost(const Script& script, std::ostream& diagnostics, std::filesystem::path directory = ".")
      : ScriptedHost(script, held_, diagnostics, std::move(directory)) {}
  // The machine lines of header, the steps of steps (which outlives the host).
  ScriptedHost(const Script& header, StepSource& steps, std::ostream& diagnostics,
               std::filesystem::path directory = ".")
      : header_(header),
        held_(header),
        steps_(steps),
        diagnostics_(diagnostics),
        directory_(std::move(directory)) {}

  // One poll of the program: each step whose time has come takes effect. The host stops the
  // program as the window host does, with a Ctrl-Break: the program's handler quits (its exit
  // chain closes the windows and removes the keyboard handler) and the run unwinds to pc::Run;
  // the exit status is then the host's own.
  void Poll(pc::Machine& machine) override;
  // After the program's end: the checks still to come are made on what it left, and every
  // other step is passed over.
  void Ended(const pc::Machine& machine);

  // The status the host stopped the program with, or 0 when the program ended by itself.
  int StopStatus() const { return stopStatus_; }
  // The status a stop step ended the game with, as the window host would have (-1: none did).
  int PlayerStopStatus() const { return playerStop_; }
  size_t StepsDone() const { return done_; }

 private:
  // The next step into next_, when there is one.
  bool Fetch();
  void Perform(pc::Machine& machine, const Step& step);
  // A check's finding, said in one line; answers whether it held.
  bool Check(const pc::Machine& machine, const Step& step);
  [[noreturn]] void Stop(pc::Machine& machine, int status);

  const Script& header_;
  HeldSteps held_;  // the steps of a script held whole, when those are the ones played
  StepSource& steps_;
  std::ostream& diagnostics_;
  std::filesystem::path directory_;
  Step next_;
  bool haveNext_ = false;
  bool stepsOver_ = false;
  size_t done_ = 0;
  uint64_t lastStepPoll_ = 0;
  bool scriptOver_ = false;
  uint64_t scriptOverPoll_ = 0;
  int stopStatus_ = 0;
  int playerStop_ = -1;
  bool halted_ = false;  // the host has stopped the program, for either reason
};

// The exit status the window host gives for a stop of this kind.
int PlayerStopStatusOf(StopKind kind);

// The machine a script asks for: its nomouse and heap lines over the defaults.
pc::MachineOptions OptionsFor(const Script& script, const std::filesystem::path& directory = ".");

// Runs entry on a fresh machine driven by the script, in directory; the program's run-time
// error report and the host's own messages go to diagnostics. Answers the exit status.
int RunScript(const Script& script, void (*entry)(), std::ostream& diagnostics,
              const std::filesystem::path& directory = ".");
// The same with the machine lines of header and the steps of steps.
int RunScript(const Script& header, StepSource& steps, void (*entry)(), std::ostream& diagnostics,
              const std::filesystem::path& directory = ".");

}  // namespace headless
