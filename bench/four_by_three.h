#pragma once
// What the reference programs beside the window host draw at each frame: their texture stretched
// to the largest 4:3 picture centred in the window, black around it, as the host lays it out.
#include <SDL.h>

#include <algorithm>

inline void PresentFourByThree(SDL_Renderer* renderer, SDL_Texture* texture) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  const int pw = std::min(w, h * 4 / 3), ph = pw * 3 / 4;
  const SDL_Rect target{(w - pw) / 2, (h - ph) / 2, pw, ph};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &target);
  SDL_RenderPresent(renderer);
}
