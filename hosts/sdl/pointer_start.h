#pragma once
// Where the desktop's pointer is when the window appears. The desktop tells the window only
// after it is shown (its entry, with the pointer's place), which comes after the first frame:
// asked at once, the program's pointer starts where the player's is, rather than jumping there
// one frame later.
#include <optional>

#include "hosts/common/picture_layout.h"

struct SDL_Window;

namespace window_host {

// The pointer's place in the window's coordinates while it is over the (shown) window; nothing
// when it is elsewhere or the desktop does not say (Wayland keeps it from programs).
std::optional<Point> PointerOverWindow(SDL_Window* window);

}  // namespace window_host
