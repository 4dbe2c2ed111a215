#include "hosts/common/script_player.h"

#include <memory>

#include "hosts/common/content_hash.h"
#include "hosts/common/paced_host.h"
#include "hosts/common/png_writer.h"
#include "hosts/common/present.h"
#include "platform/host.h"

namespace headless {

int PlayerStopStatusOf(StopKind kind) {
  switch (kind) {
    case StopKind::WindowClosed:
      return hosts::kStatusWindowClosed;
    case StopKind::Interrupt:
      return hosts::kStatusInterrupted;
    case StopKind::Terminate:
      return hosts::kStatusTerminated;
    case StopKind::HangUp:
      return hosts::kStatusHungUp;
  }
  return hosts::kStatusWindowClosed;
}

bool ScriptPlayer::Fetch() {
  if (!haveNext_ && !stepsOver_) {
    haveNext_ = steps_.Next(next_);
    stepsOver_ = !haveNext_;
  }
  return haveNext_;
}

void ScriptPlayer::Poll(pc::Machine& machine) {
  // After the end (the program's own or ours) the exit chain may still poll; the script has
  // nothing more to say then, and stopping again would replace the program's exit code.
  if (machine.ended || halted_) return;
  // Steps spaced 0 polls apart (a recording's) may fall due together, at one poll; the end of
  // the script is looked at from the poll after the last.
  bool performed = false;
  while (!scriptOver_ && Fetch()) {
    if (machine.polls - lastStepPoll_ < header_.SpacingPolls + next_.WaitPolls) return;
    lastStepPoll_ = machine.polls;
    haveNext_ = false;
    ++done_;
    if (next_.Kind == StepKind::End) {
      // What follows is looked at once the program has ended.
      scriptOver_ = true;
      scriptOverPoll_ = machine.polls;
      break;
    }
    performed = true;
    Perform(machine, next_);
  }
  if (performed) return;
  const uint64_t since = machine.polls - lastStepPoll_;
  if (!scriptOver_) {
    if (since < steps_.TrailingWaitPolls()) return;
    scriptOver_ = true;
    scriptOverPoll_ = machine.polls;
  }
  if (machine.polls - scriptOverPoll_ >= kPollsAfterScript) {
    diagnostics_ << who_ << ": the script has ended and the program was still running after "
                 << kPollsAfterScript << " more polls; stopped it\n";
    Stop(machine, kExitScriptEnded);
  }
}

void ScriptPlayer::Perform(pc::Machine& machine, const Step& step) {
  switch (step.Kind) {
    case StepKind::KeyDown:
      pc::KeyEvent(machine, step.Key, true);
      break;
    case StepKind::KeyUp:
      pc::KeyEvent(machine, step.Key, false);
      break;
    case StepKind::Move:
      machine.mouse.SetPosition(pc::MouseDriverEmu::UnitsFromPixel(step.X), step.Y);
      break;
    case StepKind::Press:
      machine.mouse.SetButtons(machine.mouse.Buttons() | step.Button);
      break;
    case StepKind::Release:
      machine.mouse.SetButtons(static_cast<uint16_t>(machine.mouse.Buttons() & ~step.Button));
      break;
    case StepKind::Shot: {
      auto frame = std::make_unique<pc::Frame>();
      pc::ComposeFrame(machine, *frame);
      std::string error;
      const std::filesystem::path file = directory_ / step.File;  // an absolute name stays as it is
      if (!pc::WritePng(file.string(), *frame, true, error)) {
        diagnostics_ << who_ << ": line " << step.Line << ": " << error << "; stopped the program\n";
        Stop(machine, kExitShotFailed);
      }
      break;
    }
    case StepKind::ExpectScreen:
    case StepKind::ExpectFile:
      if (!Check(machine, step)) Stop(machine, kExitExpectFailed);
      break;
    case StepKind::Stop:
      playerStop_ = PlayerStopStatusOf(step.Stop);
      halted_ = true;
      pc::RaiseBreak(machine);
    case StepKind::End:
      break;
  }
}

bool ScriptPlayer::Check(const pc::Machine& machine, const Step& step) {
  if (step.Kind == StepKind::ExpectScreen) {
    const std::string hash = hosts::ScreenHash(machine);
    if (hash == step.Hash) return true;
    diagnostics_ << who_ << ": line " << step.Line << ": expect-screen: the screen is " << hash << "\n";
    return false;
  }
  const std::optional<std::string> hash = hosts::FileHash(directory_ / step.File);
  if (hash == step.Hash) return true;
  diagnostics_ << who_ << ": line " << step.Line << ": expect-file " << step.File << ": "
               << (hash ? "the file is " + *hash : std::string("there is no such file")) << "\n";
  return false;
}

void ScriptPlayer::Ended(const pc::Machine& machine) {
  if (stopStatus_ != 0) return;
  while (Fetch()) {
    haveNext_ = false;
    if (next_.Kind != StepKind::ExpectScreen && next_.Kind != StepKind::ExpectFile) continue;
    if (!Check(machine, next_)) {
      stopStatus_ = kExitExpectFailed;
      return;
    }
  }
}

void ScriptPlayer::Stop(pc::Machine& machine, int status) {
  stopStatus_ = status;
  halted_ = true;
  pc::RaiseBreak(machine);
}

int ScriptPlayer::ExitStatus(int programStatus) const {
  // An exit procedure that ends the program itself could replace the status we stopped with.
  if (stopStatus_ != 0) return stopStatus_;
  // A player's stop ends as the window host ends it: the quit's status unless writing the
  // hand-off file failed, whose run-time error number stands.
  if (playerStop_ > 0 && programStatus == 0) return playerStop_;
  return programStatus;
}

pc::MachineOptions OptionsFor(const Script& script, const std::filesystem::path& directory) {
  pc::MachineOptions options;
  options.mouse = !script.NoMouse;
  if (script.HeapBytes) options.heapBytes = *script.HeapBytes;
  options.directory = directory;
  options.disk.flush = !script.NoFlush;
  options.disk.writeStepDelayMicros = script.WriteDelayMicros;
  return options;
}

}  // namespace headless
