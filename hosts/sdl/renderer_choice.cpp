#include "hosts/sdl/renderer_choice.h"

#include <SDL_syswm.h>

#include <string_view>

#if defined(VORTELLAN_X11)
#include <X11/Xlib.h>
#endif

namespace window_host {

namespace {

#if defined(VORTELLAN_X11)
// The server's extensions, asked for in one request: XQueryExtension costs a round trip a
// name, three on a server that has none of them.
class Extensions {
 public:
  explicit Extensions(Display* display) : names_(XListExtensions(display, &count_)) {}
  ~Extensions() {
    if (names_) XFreeExtensionList(names_);
  }
  Extensions(const Extensions&) = delete;
  Extensions& operator=(const Extensions&) = delete;
  bool Has(std::string_view name) const {
    for (int i = 0; names_ && i < count_; ++i)
      if (name == names_[i]) return true;
    return false;
  }

 private:
  int count_ = 0;
  char** names_;
};

// Drawing straight into the window's image: without this SDL builds the window's surface on
// an OpenGL texture when it can, and loads the GL to find out.
void UseSoftware() {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}
#endif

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
    const Extensions extensions(info.info.x11.display);
    if (extensions.Has("DRI3") || extensions.Has("DRI2")) return {false, "direct rendering on the X server"};
    if (extensions.Has("NV-GLX")) return {false, "NVIDIA's GLX on the X server"};
    UseSoftware();
    return {true, "no direct rendering on the X server"};
  }
#else
  (void)window;
#endif
  return {false, "SDL's own choice"};
}

}  // namespace window_host
