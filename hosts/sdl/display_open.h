#pragma once
// Opening the desktop's display, or failing plainly when there is none.
#include <string>

namespace window_host {

// Brings up SDL's video on a real display: the driver named in SDL_VIDEODRIVER if the user
// named one, otherwise the first of SDL's drivers that reaches a screen. SDL would otherwise
// settle for its offscreen driver when no display is reachable, and the program would run in
// a window nobody can see or close. Answers false with the reason in one line.
bool OpenDisplay(std::string& error);

// SDL's video closed and brought up again on the driver it ran on, as a new process would find
// it. SDL keeps the mouse buttons it last saw pressed for as long as it runs, across windows,
// and ignores a press of a button it takes to be held: a button let go after the window went
// away (FLY MISSION ends the program on the press) would leave the next run's window with a
// button held in every motion and its next press lost. Answers false with the reason.
bool ReopenDisplay(std::string& error);

}  // namespace window_host
