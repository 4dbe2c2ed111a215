#include "hosts/common/picture_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "hosts/common/present.h"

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

Point IntegerBlock(int outW, int outH) {
  const int mostA = std::max(1, outW / pc::kFrameWidth);
  const int mostB = std::max(1, outH / pc::kFrameHeight);
  // How far b / a is from 6 / 5, kept as the fraction |5b - 6a| / 5a and compared across.
  Point best{1, 1};
  for (int a = 1; a <= mostA; ++a) {
    for (int b = 1; b <= mostB; ++b) {
      const long off = std::abs(5L * b - 6L * a), bestOff = std::abs(5L * best.y - 6L * best.x);
      const long mine = off * best.x, theirs = bestOff * a;
      if (mine < theirs || (mine == theirs && a * b > best.x * best.y)) best = {a, b};
    }
  }
  return best;
}

Rect PictureRect(int outW, int outH, Scaling scaling) {
  switch (scaling) {
    case Scaling::Sharp:
      break;
    case Scaling::Integer: {
      const Point block = IntegerBlock(outW, outH);
      Rect r{0, 0, pc::kFrameWidth * block.x, pc::kFrameHeight * block.y};
      r.x = (std::max(outW, 0) - r.w) / 2;
      r.y = (std::max(outH, 0) - r.h) / 2;
      return r;
    }
    case Scaling::Stretch:
      return {0, 0, std::max(outW, 0), std::max(outH, 0)};
  }
  return FitPicture(outW, outH);
}

Point SharpStageSize(const Rect& picture) {
  const int kx = std::max(1, picture.w / pc::kFrameWidth);
  const int ky = std::max(1, picture.h / pc::kFrameHeight);
  return {pc::kFrameWidth * kx, pc::kFrameHeight * ky};
}

Point WindowToScreen(int wx, int wy, int winW, int winH, int outW, int outH, Scaling scaling) {
  const Rect r = PictureRect(outW, outH, scaling);
  if (r.w <= 0 || r.h <= 0) return {0, 0};
  const double px = ToOutput(wx, winW, outW);
  const double py = ToOutput(wy, winH, outH);
  const int sx = static_cast<int>(std::floor((px - r.x) * pc::kFrameWidth / r.w));
  const int sy = static_cast<int>(std::floor((py - r.y) * pc::kFrameHeight / r.h));
  return {std::clamp(sx, 0, pc::kFrameWidth - 1), std::clamp(sy, 0, pc::kFrameHeight - 1)};
}

bool OverPicture(int wx, int wy, int winW, int winH, int outW, int outH, Scaling scaling) {
  const Rect r = PictureRect(outW, outH, scaling);
  const double px = ToOutput(wx, winW, outW);
  const double py = ToOutput(wy, winH, outH);
  return px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h;
}

Point ScreenToWindow(int sx, int sy, int winW, int winH, int outW, int outH, Scaling scaling) {
  const Rect r = PictureRect(outW, outH, scaling);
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
