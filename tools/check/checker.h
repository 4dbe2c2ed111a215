#pragma once
// vortellan-check's work on one game directory: the files, the pictures with the interface
// colours over them, and the briefings, read as the program reads them.
#include <filesystem>

#include "tools/check/findings.h"

namespace check {

// With fix, the briefings are repaired first (each repair reported as a note) and then checked
// as they are now, so what remains is what --fix could not mend.
// Answers the number of the game's files that were there to check.
int CheckGameDirectory(const std::filesystem::path& directory, bool fix, Findings& findings);

// The exit status for the findings: 0 without errors, 1 with any (warnings count with werror).
int ExitStatus(const Findings& findings, bool werror);

}  // namespace check
