#include "hosts/sdl/display_lost.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#if defined(VORTELLAN_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace window_host {

#if defined(VORTELLAN_X11)
namespace {

extern "C" int DisplayLost(Display*) {
  static const char kLine[] = "vortellan: the connection to the display was lost\n";
  std::fputs(kLine, stderr);  // unbuffered: out before the end
  std::_Exit(kStatusDisplayLost);
}

XErrorHandler previousErrorHandler = nullptr;

// SDL wakes its own event wait by sending an event to the window over a second connection;
// when the window is closed at that moment, the server answers BadWindow on that connection,
// read only when SDL closes it at the end, and Xlib's default handler would end the program
// with status 1 over a message that was never needed. Every other protocol error goes on as
// before.
extern "C" int StrayWakeup(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

}  // namespace
#endif

void ForgiveStrayWakeups() {
#if defined(VORTELLAN_X11)
  // Before SDL starts: SDL keeps the handler it finds behind its own and puts it back when it
  // closes its connections, which is when the stray answer is read.
  const XErrorHandler previous = XSetErrorHandler(&StrayWakeup);
  if (previous != &StrayWakeup) previousErrorHandler = previous;
#endif
}

void EndAtOnceWhenTheDisplayIsLost() {
#if defined(VORTELLAN_X11)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && SDL_strcmp(driver, "x11") == 0) XSetIOErrorHandler(&DisplayLost);
#endif
}

}  // namespace window_host
