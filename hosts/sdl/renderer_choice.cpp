#include "hosts/sdl/renderer_choice.h"

#include <SDL_syswm.h>

#if defined(VORTELLAN_X11)
#include <X11/Xlib.h>
#endif

namespace window_host {

namespace {

#if defined(VORTELLAN_X11)
bool HasExtension(Display* display, const char* name) {
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(display, name, &opcode, &event, &error) != 0;
}
#endif

// Drawing straight into the window's image: without this SDL builds the window's surface on
// an OpenGL texture when it can, and loads the GL to find out.
void UseSoftware() {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

}  // namespace

RendererChoice ChooseRenderer(SDL_Window* window) {
  if (const char* asked = SDL_getenv("SDL_RENDER_DRIVER")) {
    const bool software = SDL_strcasecmp(asked, "software") == 0;
    // Normal priority: a framebuffer setting of the user's own stands.
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return {software, std::string("SDL_RENDER_DRIVER=") + asked};
  }
#if defined(VORTELLAN_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    if (HasExtension(display, "DRI3") || HasExtension(display, "DRI2"))
      return {false, "direct rendering on the X server"};
    if (HasExtension(display, "NV-GLX")) return {false, "NVIDIA's GLX on the X server"};
    UseSoftware();
    return {true, "no direct rendering on the X server"};
  }
#else
  (void)window;
#endif
  return {false, "SDL's own choice"};
}

}  // namespace window_host
