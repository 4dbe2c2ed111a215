#include "hosts/common/run_program.h"

#include <memory>

#include "hosts/common/end_report.h"

namespace hosts {

int RunProgram(pc::Host& host, const pc::MachineOptions& options, void (*entry)(), std::ostream& diagnostics,
               const std::function<void(const pc::Machine&)>& atEnd) {
  auto machine = std::make_unique<pc::Machine>(options);
  machine->host = &host;
  const int status = pc::Run(*machine, entry);
  if (atEnd) atEnd(*machine);
  diagnostics << machine->errorOutput;
  pc::WriteEndReportIfAsked(*machine, diagnostics);
  return status;
}

}  // namespace hosts
