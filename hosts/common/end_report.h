#pragma once
// A debugging aid of the hosts: how the program left the machine when it ended. With
// VORTELLAN_END_REPORT set in the host's environment (a file name, or "-" for standard error) a
// host writes the report after the program's end, once the exit chain has run.
#include <ostream>
#include <string>

namespace pc {

class Machine;

// The video mode left behind, whether interrupt 9 is the BIOS's own handler again, the files
// still open, and every block still allocated in the program's heap with its offset and size.
std::string EndReport(const Machine& machine);

// Writes EndReport where VORTELLAN_END_REPORT says; problems writing it go to diagnostics.
void WriteEndReportIfAsked(const Machine& machine, std::ostream& diagnostics);

}  // namespace pc
