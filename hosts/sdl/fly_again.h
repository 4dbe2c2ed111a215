#pragma once
// What the window host does when the program ended by itself: after a fly form, the flight the
// player named and the program again, or, with no flight named, a box saying what was handed
// off and where.
#include <filesystem>
#include <ostream>

#include "hosts/sdl/window_options.h"

namespace window_host {

// Whether the program starts again; status takes the status of a stop request that came during
// the flight. missionName names the mission of a world number, for the box.
bool FlyAgain(const WindowStart& start, const std::filesystem::path& gameDir,
              const char* (*missionName)(const char* world), std::ostream& diagnostics, int& status);

}  // namespace window_host
