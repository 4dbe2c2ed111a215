/*
 * Plays a script's steps against a program and answers the exit status; the form taking a whole
 * script wraps it as a step source and calls the other.
 */
#include "hosts/headless/scripted_host.h"

#include "hosts/common/run_program.h"

namespace headless {

int RunScript(const Script& header, StepSource& steps, void (*entry)(), std::ostream& diagnostics,
              const std::filesystem::path& directory) {
  ScriptedHost host(header, steps, diagnostics, directory);
  const int status = hosts::RunProgram(host, OptionsFor(header, directory), entry, diagnostics,
                                       [&host](const pc::Machine& machine) { host.Ended(machine); });
  return host.ExitStatus(status);
}

int RunScript(const Script& script, void (*entry)(), std::ostream& diagnostics,
              const std::filesystem::path& directory) {
  // Declared here so that it outlives the host built inside the call, which requires that.
  HeldSteps steps(script);
  return RunScript(script, steps, entry, diagnostics, directory);
}

}  // namespace headless
