#pragma once
// The one way every host runs the program: a fresh emulated PC attached to the host, the
// program's entry run on it to its end.
#include <functional>
#include <ostream>

#include "platform/host.h"
#include "platform/machine.h"

namespace hosts {

// Runs entry on a fresh machine made with options, attached to host, and answers its exit
// status. The program's run-time error report goes to diagnostics, and so does the end report
// when one is asked for (hosts/common/end_report.h). atEnd, when given, looks at the machine as
// the program left it, before it goes.
int RunProgram(pc::Host& host, const pc::MachineOptions& options, void (*entry)(), std::ostream& diagnostics,
               const std::function<void(const pc::Machine&)>& atEnd = {});

// The same run with no stream: atEnd finds the run-time error report in the machine's
// errorOutput, and no end report is written. The web page runs this way, so that the page's
// code carries none of the C++ streams (more than half of it when they come along).
int RunProgram(pc::Host& host, const pc::MachineOptions& options, void (*entry)(),
               const std::function<void(const pc::Machine&)>& atEnd);

}  // namespace hosts
