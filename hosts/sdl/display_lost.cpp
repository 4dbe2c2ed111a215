#include "hosts/sdl/display_lost.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/os/stop_signals.h"

#if defined(VORTELLAN_X11)
#include <SDL_syswm.h>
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
// The program's window, once the host has one, and whether another client destroyed it.
std::atomic<unsigned long> watchedWindow{0};
std::atomic<bool> windowDestroyed{false};

// SDL wakes its own event wait by sending an event to the window over a second connection;
// when the window is closed at that moment, the server answers BadWindow on that connection,
// read only when SDL closes it at the end, and Xlib's default handler would end the program
// with status 1 over a message that was never needed. Every other protocol error goes on as
// before.
//
// Another client may destroy the window itself (a window manager's kill, xdotool windowclose):
// every request on it fails from then on. That is as good as the window closed, so it is taken
// as the close, and the program still ends as its quit does.
extern "C" int StrayWakeup(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  const unsigned long watched = watchedWindow;
  if (watched != 0 && error->resourceid == watched &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    // The host may be asleep in its event wait: the stop signals' bell wakes it.
    if (!windowDestroyed.exchange(true))
      if (pc::os::Bell* bell = pc::os::StopSignalBell()) bell->Ring();
    return 0;
  }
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

void TakeDestructionAsClose(SDL_Window* window) {
#if defined(VORTELLAN_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    // A new window of a new run: what became of an earlier one says nothing of it.
    windowDestroyed = false;
    watchedWindow = static_cast<unsigned long>(info.info.x11.window);
  }
#else
  (void)window;
#endif
}

#if defined(VORTELLAN_X11)
bool WindowDestroyedFromOutside() { return windowDestroyed; }
#else
bool WindowDestroyedFromOutside() { return false; }
#endif

void EndAtOnceWhenTheDisplayIsLost() {
#if defined(VORTELLAN_X11)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && SDL_strcmp(driver, "x11") == 0) XSetIOErrorHandler(&DisplayLost);
#endif
}

}  // namespace window_host
