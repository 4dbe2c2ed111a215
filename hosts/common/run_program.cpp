#include "hosts/common/run_program.h"

#include <memory>

#include "hosts/common/end_report.h"

namespace hosts {

int RunProgram(pc::Host& host, const pc::MachineOptions& options, void (*entry)(),
               std::ostream& diagnostics) {
  auto machine = std::make_unique<pc::Machine>(options);
  machine->host = &host;
  const int status = pc::Run(*machine, entry);
  diagnostics << machine->errorOutput;
  pc::WriteEndReportIfAsked(*machine, diagnostics);
  return status;
}

}  // namespace hosts
