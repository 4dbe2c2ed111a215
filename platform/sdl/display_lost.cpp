/*
 * Under SDL's x11 driver, replaces Xlib's handler for a broken connection with one that writes a
 * line to standard error and ends the process with kStatusDisplayLost.
 */
#include "platform/sdl/display_lost.h"

#include <SDL.h>
#include <unistd.h>

#if defined(VORTELLAN_X11)
#include <X11/Xlib.h>
#endif

namespace window_host {

#if defined(VORTELLAN_X11)
namespace {

extern "C" int DisplayLost(Display*) {
  static const char kLine[] = "vortellan: the connection to the display was lost\n";
  (void)!write(STDERR_FILENO, kLine, sizeof kLine - 1);
  // _exit skips exit handlers and static destructors, which could use the dead connection.
  _exit(kStatusDisplayLost);
}

}  // namespace
#endif

void EndAtOnceWhenTheDisplayIsLost() {
#if defined(VORTELLAN_X11)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && SDL_strcmp(driver, "x11") == 0) XSetIOErrorHandler(&DisplayLost);
#endif
}

}  // namespace window_host
