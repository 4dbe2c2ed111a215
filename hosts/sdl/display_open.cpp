#include "hosts/sdl/display_open.h"

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace window_host {

namespace {

// Xlib's input method reads the locale's compose table as SDL's X11 video starts: thousands of
// lines a character at a time, a fifth of the time from the start to the first frame. The table
// makes text of key sequences, and the host takes keys, not text (it stops SDL's text input),
// so the display is opened with an empty one. The variable is put back at once: nothing the
// host starts later meets it.
class NoComposeTable {
 public:
  NoComposeTable() {
#if defined(VORTELLAN_X11)
    if (const char* own = std::getenv(kVariable)) saved_ = own;
    setenv(kVariable, "/dev/null", 1);
#endif
  }
  ~NoComposeTable() {
#if defined(VORTELLAN_X11)
    if (saved_)
      setenv(kVariable, saved_->c_str(), 1);
    else
      unsetenv(kVariable);
#endif
  }
  NoComposeTable(const NoComposeTable&) = delete;
  NoComposeTable& operator=(const NoComposeTable&) = delete;

 private:
  static constexpr const char* kVariable = "XCOMPOSEFILE";
  std::optional<std::string> saved_;
};

// SDL's video brought up (SDL_Init is this same call).
bool VideoStarted() {
  NoComposeTable noTable;
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

std::string Env(const char* name) {
  const char* value = SDL_getenv(name);
  return value ? value : "";
}

// Drivers that draw into memory only (evdev is the memory one reading the input devices):
// nobody would see the window.
bool Invisible(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

}  // namespace

bool OpenDisplay(std::string& error) {
  if (!Env("SDL_VIDEODRIVER").empty()) {
    if (VideoStarted()) return true;
    error = SDL_GetError();
    return false;
  }
  std::string tried;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string driver = SDL_GetVideoDriver(i);
    if (Invisible(driver)) continue;
    // Without either variable there is no Wayland compositor to find, and the client library
    // would say so on standard error itself.
    if (driver == "wayland" && Env("WAYLAND_DISPLAY").empty() && Env("XDG_RUNTIME_DIR").empty()) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    if (VideoStarted()) return true;
    tried += (tried.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
  }
  const std::string display = Env("DISPLAY");
  error = (display.empty() ? std::string("DISPLAY is not set") : "DISPLAY is " + display) +
          (tried.empty() ? "" : " (" + tried + ")");
  return false;
}

bool ReopenDisplay(std::string& error) {
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string driver = current ? current : "";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (driver.empty()) return OpenDisplay(error);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
  if (VideoStarted()) return true;
  error = SDL_GetError();
  return false;
}

}  // namespace window_host
