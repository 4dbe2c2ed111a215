#pragma once
// Where the window's frame goes at start. A window manager puts a new window's frame, not its
// inside, at the place asked for; so the place kept is the frame's outer corner, and the next
// start asks for that same corner.
#include <optional>
#include <vector>

#include "hosts/common/picture_layout.h"

namespace window_host {

// What a window manager draws round the window, in points on each side.
struct FrameBorders {
  int top = 0, left = 0, bottom = 0, right = 0;
  friend constexpr bool operator==(const FrameBorders&, const FrameBorders&) = default;
};

// One display: all of it, and the part windows may use (without panels and docks).
struct DisplayArea {
  Rect bounds;
  Rect usable;
};

// The frame's outer corner for a frame of frameSize whose last corner was saved: on the display
// the saved frame overlaps most, pulled inside that display's usable part (its top left corner
// first, when the frame is larger). Nothing when no display shows any of it (the display it
// was on is gone), and the window is then centred on the first display.
std::optional<Point> FrameCorner(Point saved, Point frameSize, const std::vector<DisplayArea>& displays);

}  // namespace window_host
