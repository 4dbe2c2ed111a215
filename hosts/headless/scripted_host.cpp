#include "hosts/headless/scripted_host.h"

#include <memory>

#include "hosts/common/png_writer.h"
#include "hosts/common/present.h"
#include "hosts/common/run_program.h"

namespace headless {

void ScriptedHost::Poll(pc::Machine& machine) {
  // After the end (the program's own or ours) the exit chain may still poll; the script has
  // nothing more to say then, and stopping again would replace the program's exit code.
  if (machine.ended || stopStatus_ != 0) return;
  const uint64_t since = machine.polls - lastStepPoll_;
  if (next_ < script_.Steps.size()) {
    const Step& step = script_.Steps[next_];
    if (since < kStepSpacingPolls + step.WaitPolls) return;
    lastStepPoll_ = machine.polls;
    ++next_;
    Perform(machine, step);
    return;
  }
  if (!scriptOver_) {
    if (since < script_.TrailingWaitPolls) return;
    scriptOver_ = true;
    scriptOverPoll_ = machine.polls;
  }
  if (machine.polls - scriptOverPoll_ >= kPollsAfterScript) {
    diagnostics_ << "vortellan-headless: the script has ended and the program was still running after "
                 << kPollsAfterScript << " more polls; stopped it\n";
    Stop(machine, kExitScriptEnded);
  }
}

void ScriptedHost::Perform(pc::Machine& machine, const Step& step) {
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
        diagnostics_ << "vortellan-headless: line " << step.Line << ": " << error
                     << "; stopped the program\n";
        Stop(machine, kExitShotFailed);
      }
      break;
    }
  }
}

void ScriptedHost::Stop(pc::Machine& machine, int status) {
  stopStatus_ = status;
  pc::RaiseBreak(machine);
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

int RunScript(const Script& script, void (*entry)(), std::ostream& diagnostics,
              const std::filesystem::path& directory) {
  ScriptedHost host(script, diagnostics, directory);
  const int status = hosts::RunProgram(host, OptionsFor(script, directory), entry, diagnostics);
  // An exit procedure that ends the program itself could replace the status we stopped with.
  return host.StopStatus() != 0 ? host.StopStatus() : status;
}

}  // namespace headless
