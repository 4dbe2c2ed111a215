#pragma once
// The X server gone while the program runs (killed, its machine or the network down): Xlib
// calls its I/O error handler from deep inside an event fetch and ends the process when that
// returns, so the program cannot be given a Ctrl-Break from there. It does not need one:
// mission.bat has held the quit form since the program's start, and only FLY MISSION, which
// ends the program, replaces it. So the host ends at once, with one line and a status of its own.
struct SDL_Window;

namespace window_host {

// EX_UNAVAILABLE, as sysexits.h numbers it: the display the program was shown on is gone.
constexpr int kStatusDisplayLost = 69;

// Takes over Xlib's handler of a lost server when the window is on an X server (the program
// ends at once); does nothing otherwise.
void EndAtOnceWhenTheDisplayIsLost();

// Makes a wakeup sent to a window that is already gone no error; called before SDL starts.
void ForgiveStrayWakeups();

// From now on, window destroyed by another client is no error either, but a close of the
// window (WindowDestroyedFromOutside), after ForgiveStrayWakeups.
void TakeDestructionAsClose(SDL_Window* window);
bool WindowDestroyedFromOutside();

}  // namespace window_host
