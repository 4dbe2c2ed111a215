#pragma once
// The window host's game recorded as it is played (--record): the recorder between the window
// and the machine, told of every screenshot, and put in place at the end however it came.
#include <filesystem>
#include <optional>
#include <ostream>

#include "hosts/sdl/settings.h"
#include "hosts/sdl/window_host.h"
#include "hosts/sdl/window_options.h"
#include "platform/machine.h"

namespace window_host {

// Where the game is recorded: the file named by --record, else with the setting record = true a
// new file vortellan-DATE.script in dataHome/vortellan/recordings (made when missing), else
// nowhere.
std::optional<std::filesystem::path> RecordingFile(const WindowOptions& options, const Settings& settings,
                                                   const std::filesystem::path& dataHome);

// Runs entry on a machine made with options, attached to host through a recorder that writes
// file (or, without one, keeps the game in memory for a problem report); a recording that
// cannot be made is one line on diagnostics, and the game is played all the same. Ctrl+F12
// writes a problem report with report's settings file and choice of files. Answers the
// program's exit status.
struct ReportSetup {
  std::filesystem::path settingsFile;
  bool withFiles = false;
};
int RunRecorded(WindowHost& host, const pc::MachineOptions& options, void (*entry)(),
                const std::optional<std::filesystem::path>& file, const ReportSetup& report,
                std::ostream& diagnostics);

}  // namespace window_host
