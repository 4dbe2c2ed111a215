#pragma once
// Opening the desktop's display, or failing plainly when there is none.
#include <string>

namespace window_host {

// Brings up SDL's video on a real display: the driver named in SDL_VIDEODRIVER if the user
// named one, otherwise the first of SDL's drivers that reaches a screen. SDL would otherwise
// settle for its offscreen driver when no display is reachable, and the program would run in
// a window nobody can see or close. Answers false with the reason in one line.
bool OpenDisplay(std::string& error);

}  // namespace window_host
