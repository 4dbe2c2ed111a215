#include "platform/sdl/picture_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/present.h"

namespace window_host {

namespace {

// Title bar and frame of a typical window manager, which the desktop's usable area does not
// leave out.
constexpr int kDecorationAllowance = 40;

// A pointer at a window point, taken at the middle of that point, in output pixels (a point
// covers outputSize / windowSize of them).
double ToOutput(int windowCoordinate, int windowSize, int outputSize) {
  return (windowCoordinate + 0.5) * outputSize / std::max(windowSize, 1);
}

constexpr const char* kScalingNames[] = {"sharp", "integer", "stretch"};

}  // namespace

std::optional<Scaling> ScalingNamed(std::string_view name) {
  for (int i = 0; i < 3; ++i)
    if (name == kScalingNames[i]) return static_cast<Scaling>(i);
  return std::nullopt;
}

const char* ScalingName(Scaling scaling) { return kScalingNames[static_cast<int>(scaling)]; }

Rect FitPicture(int outW, int outH) {
  outW = std::max(outW, 0);
  outH = std::max(outH, 0);
  Rect r;
  // Compare the aspect without division so that an exact 4:3 output is filled to the pixel.
  if (outW * 3 <= outH * 4) {
    r.w = outW;
    r.h = outW * 3 / 4;
  } else {
    r.h = outH;
    r.w = outH * 4 / 3;
  }
  r.x = (outW - r.w) / 2;
  r.y = (outH - r.h) / 2;
  return r;
}

Point SharpStageSize(const Rect& picture) {
  const int kx = std::max(1, picture.w / pc::kFrameWidth);
  const int ky = std::max(1, picture.h / pc::kFrameHeight);
  return {pc::kFrameWidth * kx, pc::kFrameHeight * ky};
}

Point WindowToScreen(int wx, int wy, int winW, int winH, int outW, int outH) {
  const Rect r = FitPicture(outW, outH);
  if (r.w <= 0 || r.h <= 0) return {0, 0};
  const double px = ToOutput(wx, winW, outW);
  const double py = ToOutput(wy, winH, outH);
  const int sx = static_cast<int>(std::floor((px - r.x) * pc::kFrameWidth / r.w));
  const int sy = static_cast<int>(std::floor((py - r.y) * pc::kFrameHeight / r.h));
  return {std::clamp(sx, 0, pc::kFrameWidth - 1), std::clamp(sy, 0, pc::kFrameHeight - 1)};
}

bool OverPicture(int wx, int wy, int winW, int winH, int outW, int outH) {
  const Rect r = FitPicture(outW, outH);
  const double px = ToOutput(wx, winW, outW);
  const double py = ToOutput(wy, winH, outH);
  return px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h;
}

Point ScreenToWindow(int sx, int sy, int winW, int winH, int outW, int outH) {
  const Rect r = FitPicture(outW, outH);
  const double px = r.x + (sx + 0.5) * r.w / pc::kFrameWidth;
  const double py = r.y + (sy + 0.5) * r.h / pc::kFrameHeight;
  return {static_cast<int>(std::floor(px * winW / std::max(outW, 1))),
          static_cast<int>(std::floor(py * winH / std::max(outH, 1)))};
}

int InitialScale(int usableW, int usableH) {
  const int byWidth = usableW / pc::kFrameWidth;
  const int byHeight = (usableH - kDecorationAllowance) / 240;
  return std::max(1, std::min(byWidth, byHeight));
}

}  // namespace window_host
