#include "hosts/sdl/pointer_start.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string_view>

#if defined(VORTELLAN_X11)
#include <X11/Xlib.h>
#endif

namespace window_host {

std::optional<Point> PointerOverWindow(SDL_Window* window) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  Point at;
#if defined(VORTELLAN_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    // Asked of the window itself: under a window manager the place SDL knows for the window is
    // the one asked for, not yet the one the frame gave it.
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &at.x,
                       &at.y, &mask))
      return std::nullopt;  // on another screen
  } else
#endif
  {
    // Only where SDL asks the desktop itself; elsewhere (Wayland keeps the pointer from
    // programs, the drivers without a desktop) it would give its own last idea of it.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::string_view(driver) != "windows" && std::string_view(driver) != "cocoa"))
      return std::nullopt;
    Point corner;
    SDL_GetGlobalMouseState(&at.x, &at.y);
    SDL_GetWindowPosition(window, &corner.x, &corner.y);
    at = {at.x - corner.x, at.y - corner.y};
  }
  if (at.x < 0 || at.y < 0 || at.x >= w || at.y >= h) return std::nullopt;
  return at;
}

}  // namespace window_host
