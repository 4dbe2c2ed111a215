// The floor under the window host's start: the least an SDL2 program can do to open the window
// the host opens and show one 320 x 200 frame in it. The same window (the host's opening size,
// created hidden, resizable and high-DPI aware, then shown), SDL's signal handlers left out as
// the host leaves them, the renderer SDL picks or SDL_RENDER_DRIVER names (bench/pointer_cost.sh
// hands it the host's choice), one streaming texture of the host's format updated once and
// stretched to the 4:3 picture, then asleep in SDL's event wait, drawing again only when the
// window asks. Nothing else is started. It ends on SIGTERM or when the window is closed.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/four_by_three.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;

}  // namespace

int main() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  // The host's opening size: the largest whole multiple of 320 x 240 that fits the desktop
  // with room for a title bar.
  SDL_Rect usable{0, 0, 640, 480};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const int scale = std::max(1, std::min(usable.w / 320, (usable.h - 40) / 240));
  SDL_Window* window =
      SDL_CreateWindow("FLOOR", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale,
                       SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                      SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                  : nullptr;
  if (!texture) return 1;
  std::vector<uint32_t> frame(kWidth * kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i)
    frame[i] = static_cast<uint32_t>((i / kWidth) << 16 | (i % kWidth * 255 / (kWidth - 1)) << 8 | 0x40);
  SDL_UpdateTexture(texture, nullptr, frame.data(), kWidth * 4);
  SDL_ShowWindow(window);
  PresentFourByThree(renderer, texture);
  SDL_Event event;
  while (SDL_WaitEvent(&event)) {
    if (event.type == SDL_QUIT) break;
    if (event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
      PresentFourByThree(renderer, texture);
  }
  SDL_Quit();
  return 0;
}
