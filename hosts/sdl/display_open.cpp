#include "hosts/sdl/display_open.h"

#include <SDL.h>

#include <string_view>

namespace window_host {

namespace {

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
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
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
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  error = SDL_GetError();
  return false;
}

}  // namespace window_host
