#include "hosts/sdl/window_icon.h"

#include <algorithm>
#include <cmath>

namespace window_host {

namespace {

struct Colour {
  double r = 0, g = 0, b = 0;
};

Colour Mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

constexpr Colour kSkyHigh{0.07, 0.09, 0.25};
constexpr Colour kSkyLow{0.93, 0.55, 0.25};
constexpr Colour kSun{0.90, 0.22, 0.12};
constexpr Colour kSea{0.05, 0.18, 0.30};
constexpr Colour kGlint{0.80, 0.40, 0.22};
constexpr Colour kPlane{0.08, 0.08, 0.11};
constexpr Colour kLight{0.92, 0.90, 0.86};
constexpr Colour kShadow{0.20, 0.16, 0.14};

constexpr double kInset = 0.03;   // the square's margin
constexpr double kCorner = 0.16;  // its corners' radius
constexpr double kBevel = 0.045;  // the width of its lit and shaded rims
constexpr double kHorizon = 0.66;

// Whether (u, v) lies inside the rounded square, in units of the icon's side.
bool InSquare(double u, double v) {
  const double lo = kInset + kCorner, hi = 1 - kInset - kCorner;
  const double du = std::max({lo - u, u - hi, 0.0});
  const double dv = std::max({lo - v, v - hi, 0.0});
  if (u < kInset || u > 1 - kInset || v < kInset || v > 1 - kInset) return false;
  return du * du + dv * dv <= kCorner * kCorner;
}

// A wing or tail plane seen from above: wide at the root, narrowing to rounded tips.
bool InPlaneSurface(double u, double v, double centreV, double halfSpan, double rootChord, double tipChord) {
  const double x = std::abs(u - 0.5) / halfSpan;
  if (x > 1) return false;
  const double chord = rootChord + (tipChord - rootChord) * x;
  const double tipRound = x > 0.85 ? std::sqrt(1 - std::pow((x - 0.85) / 0.15, 2)) : 1.0;
  return std::abs(v - centreV) <= chord / 2 * tipRound;
}

bool InAircraft(double u, double v) {
  // Fuselage: a long ellipse, nose up; a round cowling; wings; tail plane; fin.
  const double fu = (u - 0.5) / 0.045, fv = (v - 0.43) / 0.25;
  if (fu * fu + fv * fv <= 1) return true;
  if (InPlaneSurface(u, v, 0.38, 0.36, 0.11, 0.05)) return true;
  if (InPlaneSurface(u, v, 0.63, 0.13, 0.06, 0.035)) return true;
  const double pu = (u - 0.5) / 0.10, pv = (v - 0.185) / 0.012;  // the spinning propeller
  return pu * pu + pv * pv <= 1;
}

Colour Scene(double u, double v) {
  if (InAircraft(u, v)) return kPlane;
  const double su = u - 0.5, sv = v - kHorizon;
  if (v < kHorizon) {
    if (su * su + sv * sv <= 0.27 * 0.27)
      return Mix(kSun, kSkyLow, (0.27 - std::sqrt(su * su + sv * sv)) * 0.6);
    return Mix(kSkyHigh, kSkyLow, std::pow(v / kHorizon, 1.6));
  }
  // The sun's path on the water: bands that break up with distance.
  const double depth = (v - kHorizon) / (1 - kHorizon);
  const bool band = std::fmod(depth * 9.0, 1.0) < 0.55 && std::abs(su) < 0.22 * (1 - depth * 0.5);
  return band ? Mix(kGlint, kSea, depth) : Mix(kSea, kSkyHigh, depth * 0.5);
}

// The bevel, as the program's buttons have it: light along the top and left, shade along the
// bottom and right.
Colour Bevelled(double u, double v, Colour c) {
  const double top = v - kInset, left = u - kInset, bottom = 1 - kInset - v, right = 1 - kInset - u;
  const double nearest = std::min({top, left, bottom, right});
  if (nearest >= kBevel) return c;
  const bool lit = (top == nearest || left == nearest);
  return Mix(c, lit ? kLight : kShadow, 0.75);
}

}  // namespace

std::vector<uint8_t> DrawIcon(int size) {
  // Each pixel is the average of a grid of samples, so the edges stay smooth at every size.
  constexpr int kSamples = 5;
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Colour sum;
      int inside = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double u = (x + (sx + 0.5) / kSamples) / size;
          const double v = (y + (sy + 0.5) / kSamples) / size;
          if (!InSquare(u, v)) continue;
          const Colour c = Bevelled(u, v, Scene(u, v));
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
          ++inside;
        }
      }
      uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      const double n = std::max(inside, 1);
      p[0] = static_cast<uint8_t>(std::lround(sum.r / n * 255));
      p[1] = static_cast<uint8_t>(std::lround(sum.g / n * 255));
      p[2] = static_cast<uint8_t>(std::lround(sum.b / n * 255));
      p[3] = static_cast<uint8_t>(std::lround(255.0 * inside / (kSamples * kSamples)));
    }
  }
  return rgba;
}

}  // namespace window_host
