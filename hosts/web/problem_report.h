#pragma once
// "Report a problem" in the page: what the program side of the report holds, written as files
// of one folder of the page's memory, which the page packs into vortellan-report-DATE.zip with
// its own settings, the browser's name and, when the player ticks the box, the game
// directory's pictures and briefings (site/page.js). Nothing leaves the browser unless the
// player sends the file.
#include <filesystem>
#include <string>

#include "hosts/common/error_text.h"
#include "platform/machine.h"

namespace web_host {

// The entries the program writes, in the archive's order; the page puts settings.json after
// recording.script and game/... at the end (docs/web-host.md lists them all).
inline constexpr const char* kReportEntries[] = {"README.txt",         "recording.script", "version.txt",
                                                 "game-directory.txt", "machine.txt",      "screen.png"};

// Writes the entries into folder (made afresh); false, with the reason, when one cannot be.
bool WriteProblemReport(const pc::Machine& machine, const std::string& recording,
                        const std::filesystem::path& folder, hosts::ErrorText& error);

}  // namespace web_host
