/*
 * Scores each display by the area it shares with the saved frame, then clamps the corner on each
 * axis separately within the winner.
 */
#include "hosts/sdl/window_place.h"

#include <algorithm>

namespace window_host {

namespace {

long long Overlap(const Rect& a, const Rect& b) {
  const long long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const long long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  // Two negative sides would multiply to a positive area, hence both tests.
  return w > 0 && h > 0 ? w * h : 0;
}

// The start of a span of length inside [from, from + room): as near at as fits, else from.
int Within(int at, int length, int from, int room) {
  // With room 1920 from 0, length 400 moves 1800 to 1520; length 2000 gives at most -80, raised to
  // 0.
  return std::max(from, std::min(at, from + room - length));
}

}  // namespace

std::optional<Point> FrameCorner(Point saved, Point frameSize, const std::vector<DisplayArea>& displays) {
  const Rect frame{saved.x, saved.y, frameSize.x, frameSize.y};
  const DisplayArea* best = nullptr;
  long long most = 0;
  for (const DisplayArea& display : displays) {
    const long long shown = Overlap(frame, display.bounds);
    // Strictly greater, so a tie keeps the earlier display and zero overlap picks none.
    if (shown > most) {
      most = shown;
      best = &display;
    }
  }
  if (!best) return std::nullopt;
  const Rect& usable = best->usable.w > 0 && best->usable.h > 0 ? best->usable : best->bounds;
  return Point{Within(saved.x, frameSize.x, usable.x, usable.w),
               Within(saved.y, frameSize.y, usable.y, usable.h)};
}

}  // namespace window_host
