#pragma once
// Where the 320 x 200 screen sits in the window, and where the player's pointer lands on it.
// A VGA monitor stretched mode 13h to a 4:3 picture, so each pixel was 5:6, taller than wide;
// the window shows the same shape. All sizes here are in the renderer's output pixels unless a
// name says window points (the two differ on HiDPI displays).
#include <cstdint>
#include <optional>
#include <string_view>

namespace window_host {

// How the screen is enlarged to the window. Sharp: the 4:3 picture, whole multiples and then a
// smooth last fraction. Integer: every pixel a block of whole output pixels as near the VGA's
// 5:6 shape as fits, never blended. Stretch: the whole window, whatever its shape.
enum class Scaling { Sharp, Integer, Stretch };

std::optional<Scaling> ScalingNamed(std::string_view name);
const char* ScalingName(Scaling scaling);

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  int x = 0, y = 0;
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

// The largest 4:3 rectangle centred in an output of outW x outH pixels; black bars fill the rest.
Rect FitPicture(int outW, int outH);

// The block of whole output pixels each screen pixel becomes in integer scaling: of all the
// blocks whose 320 x 200 fit the output, the ones whose height to width is nearest the VGA
// pixel's 6:5, and of those the largest (5 x 6 in 1600 x 1200, 4 x 5 in 1280 x 1024).
Point IntegerBlock(int outW, int outH);

// Where the screen goes in the output for a scaling mode: the 4:3 fit (sharp), the centred
// whole blocks (integer), or the whole output (stretch).
Rect PictureRect(int outW, int outH, Scaling scaling);

// The whole-multiple nearest-neighbour stage that comes before the smooth last fraction: the
// largest size 320*kx x 200*ky that fits in the picture (at least 320 x 200), so every screen
// pixel becomes a block of equal size and only the final fractional stretch is filtered.
Point SharpStageSize(const Rect& picture);

// The screen pixel under a pointer at window point (wx, wy), for a window of winW x winH points
// shown through an output of outW x outH pixels in the given scaling. A pointer over the bars or outside the
// window takes the nearest pixel on the picture's edge.
Point WindowToScreen(int wx, int wy, int winW, int winH, int outW, int outH,
                     Scaling scaling = Scaling::Sharp);

// Whether a pointer at window point (wx, wy) is over the picture rather than the bars.
bool OverPicture(int wx, int wy, int winW, int winH, int outW, int outH, Scaling scaling = Scaling::Sharp);

// The window point at the centre of a screen pixel: where to put the pointer to be on it.
Point ScreenToWindow(int sx, int sy, int winW, int winH, int outW, int outH,
                     Scaling scaling = Scaling::Sharp);

// The window's first size: the largest whole multiple of 320 x 240 that fits a desktop area of
// usableW x usableH points, leaving room for the title bar the window manager adds; at least 1.
int InitialScale(int usableW, int usableH);

}  // namespace window_host
