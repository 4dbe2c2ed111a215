#pragma once
// A script played into the machine at the program's polls: each step at the poll its spacing and
// waits put it at, the checks made on the screen as the player sees it and on the game
// directory's files, and the end it asks for. The scripted host plays scripts with it, and the
// window host plays a recording with it (--replay), so a script ends the same on both.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "hosts/common/script.h"
#include "hosts/common/text_out.h"
#include "platform/machine.h"

namespace headless {

// Once the script is over, the program gets this many more polls to finish on its own.
constexpr uint64_t kPollsAfterScript = 1000;

// Exit statuses of a host playing a script; any other status is the program's own.
constexpr int kExitBadScript = 64;     // the usage or a script line is wrong; nothing has run
constexpr int kExitExpectFailed = 65;  // an expect-screen or expect-file found something else
constexpr int kExitNoScript = 66;      // the script file cannot be read
constexpr int kExitShotFailed = 74;    // a shot could not be written; the program was stopped
constexpr int kExitScriptEnded = 124;  // the script ended and the program kept running

// The exit status the window host gives for a stop of this kind.
int PlayerStopStatusOf(StopKind kind);

// The machine a script asks for: its nomouse and heap lines over the defaults.
pc::MachineOptions OptionsFor(const Script& script, const std::filesystem::path& directory = ".");

// A host started from the command line names its shots from where it was started, not from the
// game directory.
class ShotsFromHere : public headless::StepSource {
 public:
  explicit ShotsFromHere(headless::StepSource& steps) : steps_(steps) {}
  bool Next(headless::Step& step) override {
    if (!steps_.Next(step)) return false;
    std::error_code ec;
    if (step.Kind == headless::StepKind::Shot) step.File = std::filesystem::absolute(step.File, ec).string();
    return true;
  }
  uint64_t TrailingWaitPolls() const override { return steps_.TrailingWaitPolls(); }

 private:
  headless::StepSource& steps_;
};

class ScriptPlayer {
 public:
  // Messages begin with who (the host's name). A shot's relative file name is taken from
  // directory, the program's current directory, and so is an expect-file's.
  ScriptPlayer(const Script& header, StepSource& steps, hosts::TextOut diagnostics, std::string who,
               std::filesystem::path directory)
      : header_(header),
        steps_(steps),
        diagnostics_(std::move(diagnostics)),
        who_(std::move(who)),
        directory_(std::move(directory)) {}

  // One poll of the program: each step whose time has come takes effect. The player stops the
  // program as the window host does, with a Ctrl-Break: the program's handler quits (its exit
  // chain closes the windows and removes the keyboard handler) and the run unwinds to pc::Run;
  // the exit status is then the player's own.
  void Poll(pc::Machine& machine);
  // After the program's end: the checks still to come are made on what it left, and every
  // other step is passed over.
  void Ended(const pc::Machine& machine);

  // The status the player stopped the program with, or 0 when the program ended by itself.
  int StopStatus() const { return stopStatus_; }
  // The status a stop step ended the game with, as the window host would have (-1: none did).
  int PlayerStopStatus() const { return playerStop_; }
  // The exit status of the whole run, from the status the program's run ended with.
  int ExitStatus(int programStatus) const;
  size_t StepsDone() const { return done_; }
  // No step is left to perform (an end step's checks may still wait for the program's end).
  bool Over() const { return scriptOver_ || halted_; }

 private:
  // The next step into next_, when there is one.
  bool Fetch();
  void Perform(pc::Machine& machine, const Step& step);
  // A check's finding, said in one line; answers whether it held.
  bool Check(const pc::Machine& machine, const Step& step);
  [[noreturn]] void Stop(pc::Machine& machine, int status);

  const Script& header_;
  StepSource& steps_;
  hosts::TextOut diagnostics_;
  const std::string who_;
  const std::filesystem::path directory_;
  Step next_;
  bool haveNext_ = false;
  bool stepsOver_ = false;
  size_t done_ = 0;
  uint64_t lastStepPoll_ = 0;
  bool scriptOver_ = false;
  uint64_t scriptOverPoll_ = 0;
  int stopStatus_ = 0;
  int playerStop_ = -1;
  bool halted_ = false;  // the player has stopped the program, for either reason
};

}  // namespace headless
