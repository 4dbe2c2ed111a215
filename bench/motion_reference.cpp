// The least a window like the host's can do when the pointer moves: a 320 x 200 picture in a
// window of the host's size, drawn again on each pointer move, at most 70 frames a second, and
// a sleep in SDL's event wait otherwise. bench/pointer_cost.sh sets the window host against it.
// It ends on SIGTERM or when the window is closed.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/four_by_three.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr Uint32 kFrameMs = 1000 / 70;

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  // The host's opening size: the largest whole multiple of 320 x 240 that fits the desktop.
  SDL_Rect usable{0, 0, 640, 480};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const int scale = std::max(1, std::min(usable.w / 320, (usable.h - 40) / 240));
  SDL_Window* window =
      SDL_CreateWindow("REFERENCE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24,
                                                      SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                  : nullptr;
  if (!texture) return 1;
  std::vector<uint8_t> picture(kWidth * kHeight * 3);
  for (int i = 0; i < kWidth * kHeight; ++i) picture[i * 3] = static_cast<uint8_t>(i / kWidth);
  int px = 0, py = 0;
  bool dirty = true;
  Uint32 nextFrame = SDL_GetTicks();
  for (;;) {
    if (dirty && SDL_TICKS_PASSED(SDL_GetTicks(), nextFrame)) {
      // A 4 x 4 mark at the pointer, as the arrow moves over the picture.
      std::vector<uint8_t> frame = picture;
      for (int y = py; y < std::min(py + 4, kHeight); ++y)
        for (int x = px; x < std::min(px + 4, kWidth); ++x) frame[(y * kWidth + x) * 3 + 1] = 255;
      SDL_UpdateTexture(texture, nullptr, frame.data(), kWidth * 3);
      PresentFourByThree(renderer, texture);
      dirty = false;
      nextFrame = SDL_GetTicks() + kFrameMs;
    }
    SDL_Event event;
    const int untilFrame = static_cast<int>(nextFrame - SDL_GetTicks());
    const int got = dirty ? SDL_WaitEventTimeout(&event, std::max(untilFrame, 0)) : SDL_WaitEvent(&event);
    if (!got) continue;
    do {
      if (event.type == SDL_QUIT) {
        SDL_Quit();
        return 0;
      }
      if (event.type == SDL_MOUSEMOTION) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        px = std::clamp(event.motion.x * kWidth / std::max(w, 1), 0, kWidth - 1);
        py = std::clamp(event.motion.y * kHeight / std::max(h, 1), 0, kHeight - 1);
        dirty = true;
      }
      if (event.type == SDL_WINDOWEVENT) dirty = true;
    } while (SDL_PollEvent(&event));
  }
  SDL_Quit();
  return 0;
}
