#pragma once
// The window host's game recorded as it is played (--record): the recorder between the window
// and the machine, told of every screenshot, and put in place at the end however it came.
#include <filesystem>
#include <ostream>

#include "hosts/sdl/window_host.h"
#include "platform/machine.h"

namespace window_host {

// Runs entry on a machine made with options, attached to host through a recorder that writes
// file; a recording that cannot be made is one line on diagnostics, and the game is played all
// the same. Answers the program's exit status.
int RunRecorded(WindowHost& host, const pc::MachineOptions& options, void (*entry)(),
                const std::filesystem::path& file, std::ostream& diagnostics);

}  // namespace window_host
