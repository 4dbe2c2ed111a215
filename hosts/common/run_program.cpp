/*
 * Runs the program once on a new machine and hands that machine to atEnd before it is destroyed.
 * The overload with a stream wraps the other one, adding the error text and the end report after
 * the caller's atEnd.
 */
#include "hosts/common/run_program.h"

#include <memory>

#include "hosts/common/end_report.h"
#include "hosts/common/hand_off_report.h"
#include "platform/dos_files.h"
#include "platform/os/replace.h"

namespace hosts {

int RunProgram(pc::Host& host, const pc::MachineOptions& options, void (*entry)(), std::ostream& diagnostics,
               const std::function<void(const pc::Machine&)>& atEnd) {
  return RunProgram(host, options, entry, [&](const pc::Machine& machine) {
    if (atEnd) atEnd(machine);
    diagnostics << machine.errorOutput;
    pc::WriteEndReportIfAsked(machine, diagnostics);
  });
}

int RunProgram(pc::Host& host, const pc::MachineOptions& options, void (*entry)(),
               const std::function<void(const pc::Machine&)>& atEnd) {
  // What a kill in the middle of an earlier run's hand-off left beside mission.bat.
  pc::os::Directory directory(options.directory);
  pc::os::RemoveDeadTemporaries(
      directory, [](std::string_view target) { return pc::SameDosName(target, kHandOffFileName); });
  auto machine = std::make_unique<pc::Machine>(options);
  machine->host = &host;
  const int status = pc::Run(*machine, entry);
  // Called without a test, so atEnd must hold a function here: an empty std::function throws
  // std::bad_function_call.
  atEnd(*machine);
  return status;
}

}  // namespace hosts
