#pragma once
// Full screen and back. With a window manager (or Wayland's compositor) the desktop does it
// when asked; a bare X server has no one to ask, and SDL would draw for a screen-sized window
// that never grew. There the window itself is moved over the whole display and put back.
#include <SDL.h>

#include "hosts/common/picture_layout.h"

namespace window_host {

class FullScreen {
 public:
  void Set(SDL_Window* window, bool on);
  bool On(SDL_Window* window) const;
  // The size to come back to, or the window's size now when it is not full screen.
  Point WindowedSize(SDL_Window* window) const;

 private:
  bool covering_ = false;  // the bare X server's full screen is on
  SDL_Rect windowed_{};    // where the window was before it went full screen
};

// Whether a window manager looks after windows on the window's display. Answers true except
// on an X server where none has announced itself.
bool ManagedByDesktop(SDL_Window* window);

}  // namespace window_host
