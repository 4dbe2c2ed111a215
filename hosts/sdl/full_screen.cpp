/*
 * Switches a window between its own size and the whole display in one of two ways. Set saves the
 * windowed place and size, then asks SDL for desktop full screen or, where ManagedByDesktop finds
 * no window manager, moves and sizes the window itself. SDL's flags do not show the second way, so
 * covering_ records it and On checks both.
 */
#include "hosts/sdl/full_screen.h"

#include <SDL_syswm.h>

#include <string_view>

#if defined(VORTELLAN_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace window_host {

bool ManagedByDesktop(SDL_Window* window) {
#if defined(VORTELLAN_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  // An EWMH window manager names its check window on the root window.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &after, &data) == Success &&
                     type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
#else
  (void)window;
  return true;
#endif
}

void FullScreen::Set(SDL_Window* window, bool on) {
  if (on == On(window)) return;
  if (on) {
    SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
  }
  // covering_ comes first so that full screen is left the way it was entered, even if a window
  // manager has started since.
  if (covering_ || (on && !ManagedByDesktop(window))) {
    if (on) {
      SDL_Rect bounds;
      // On failure covering_ stays false and the window is untouched, so On still answers false.
      if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) return;
      SDL_SetWindowPosition(window, bounds.x, bounds.y);
      SDL_SetWindowSize(window, bounds.w, bounds.h);
    } else {
      SDL_SetWindowSize(window, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
    }
    covering_ = on;
    return;
  }
  SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool FullScreen::On(SDL_Window* window) const {
  return covering_ || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

Point FullScreen::WindowedSize(SDL_Window* window) const {
  // The saved width is 0 until Set has first gone to full screen; until then the current size is
  // answered.
  if (On(window) && windowed_.w > 0) return {windowed_.w, windowed_.h};
  Point size;
  SDL_GetWindowSize(window, &size.x, &size.y);
  return size;
}

}  // namespace window_host
