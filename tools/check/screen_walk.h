#pragma once
// --shots: the walk through every screen with a game directory's own files, driven by the
// scripted host, so an author sees each page without playing.
#include <filesystem>

#include "tools/check/findings.h"

namespace check {

// Writes a PNG of every screen into shots: the main menu, the campaign and side menus, both
// mission lists, every briefing and the exit question. The program runs on a copy of the game
// directory, so nothing is written into it. A briefing the program cannot find (the file check
// reports it) is passed by and counted in leftOut, and the walk goes on; a walk cut short is
// reported. Answers the number of shots written.
int TakeShots(const std::filesystem::path& game, const std::filesystem::path& shots, Findings& findings,
              int& leftOut);

}  // namespace check
