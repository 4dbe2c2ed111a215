#pragma once
// Ctrl+F12: one archive a player can send to whoever they choose, vortellan-report-DATE.zip in
// the screenshots folder. It holds the game so far as a recording, the settings file, the
// version and build, the game directory's listing (names, sizes, SHA-256; the files themselves
// only when asked for), how the program stands on the machine now, and the screen as a PNG.
// Nothing leaves the machine.
#include <filesystem>
#include <string>

#include "hosts/common/error_text.h"
#include "platform/machine.h"

namespace window_host {

struct ReportContents {
  std::string recording;               // the game so far, as a script
  std::filesystem::path settingsFile;  // put in when it exists
  bool withFiles = false;              // the game directory's pictures and briefings too
};

// The names of the archive's entries, in its order (docs/window-host.md lists them).
inline constexpr const char* kReportEntries[] = {"README.txt",  "recording.script",   "settings.conf",
                                                 "version.txt", "game-directory.txt", "machine.txt",
                                                 "screen.png"};

// folder/PREFIXyyyymmdd-hhmmssEXTENSION by the local time now, or with -2, -3 ... after the
// stamp when that is taken: the names of reports and recordings.
std::filesystem::path DatedFreeName(const std::filesystem::path& folder, const std::string& prefix,
                                    const std::string& extension);

// Writes the archive into folder; answers its path, or an empty one with the reason.
std::filesystem::path WriteProblemReport(const pc::Machine& machine, const ReportContents& contents,
                                         const std::filesystem::path& folder, hosts::ErrorText& error);

}  // namespace window_host
