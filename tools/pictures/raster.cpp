/*
 * Rasterises contours given in screen units into masks on a canvas kSub times finer, and supplies
 * the curves, strokes, noise and colour ramps to go with them. Points are typically shaped first,
 * then Fill or FillStroke writes them into a mask; Dilate, Blur, Shift and Subtract return new
 * masks and leave their inputs alone. Noise depends only on its coordinates and seed, so a
 * repeated call gives the same result.
 */
#include "tools/pictures/raster.h"

namespace pictures {

// The edges must differ. Swapping them reverses the slope: v = 2.5 gives 0.156 for edges 0, 10 and
// 0.844 for edges 10, 0.
float Smooth(float e0, float e1, float v) {
  const float t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Needs at least one stop, in ascending order. Two stops at the same position make a hard step
// without a division by zero, since the pair chosen has t strictly above its lower stop.
Colour Ramp(const std::vector<Stop>& stops, float t) {
  if (t <= stops.front().at) return stops.front().colour;
  for (size_t i = 1; i < stops.size(); ++i)
    if (t <= stops[i].at)
      return Mix(stops[i - 1].colour, stops[i].colour,
                 (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
  return stops.back().colour;
}

float Hash(int x, int y, int seed) {
  // Unsigned arithmetic lets the products wrap and accepts negative coordinates; signed overflow
  // would be undefined.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

float Noise(float x, float y, int seed) {
  // Floor, not truncation, keeps cells continuous below zero: x = -0.25 belongs to cell -1 with
  // fraction 0.75.
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const float fx = x - ix, fy = y - iy;
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
  const float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

// Needs at least one octave, as the sum is divided by the total amplitude (0.875 for three) to
// stay within 0 to 1.
float Fbm(float x, float y, int seed, int octaves) {
  float sum = 0, amplitude = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += Noise(x, y, seed + i * 17) * amplitude;
    norm += amplitude;
    x = x * 2.03f + 11.7f;
    y = y * 2.03f + 5.3f;
    amplitude *= 0.5f;
  }
  return sum / norm;
}

// Even-odd filling across all contours of the shape: a contour inside another cuts a hole.
// Overlapping calls keep the larger value instead of adding up.
void Fill(Mask& mask, const Shape& shape, float value) {
  float top = 1e9f, bottom = -1e9f;
  for (const Contour& c : shape)
    for (const Point& p : c) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  const int j0 = std::max(0, static_cast<int>(std::floor(top * kSub)));
  const int j1 = std::min(kCanvasH - 1, static_cast<int>(std::ceil(bottom * kSub)));
  std::vector<float> xs;
  for (int j = j0; j <= j1; ++j) {
    const float y = (j + 0.5f) / kSub;
    xs.clear();
    for (const Contour& c : shape) {
      for (size_t k = 0; k < c.size(); ++k) {
        const Point a = c[k], b = c[(k + 1) % c.size()];
        // The half-open test counts a vertex shared by two edges once when the outline passes
        // through it, and skips horizontal edges, which would divide by zero.
        if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y))
          xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // A sample is covered when its centre lies in the span. At four samples per unit, 1.0 to 2.0
      // fills columns 4 to 7, and a shape starting at 2.0 takes over at 8 without a gap.
      const int i0 = std::max(0, static_cast<int>(std::ceil(xs[k] * kSub - 0.5f)));
      const int i1 = std::min(kCanvasW, static_cast<int>(std::ceil(xs[k + 1] * kSub - 0.5f)));
      for (int i = i0; i < i1; ++i) mask.At(i, j) = std::max(mask.At(i, j), value);
    }
  }
}

// Takes the maximum over a disc of offsets, so the cost grows with the square of the radius. The
// early exit relies on mask values not exceeding 1.
Mask Dilate(const Mask& in, float radius) {
  const int r = static_cast<int>(std::ceil(radius * kSub));
  std::vector<std::pair<int, int>> offsets;
  for (int dj = -r; dj <= r; ++dj)
    for (int di = -r; di <= r; ++di)
      if (di * di + dj * dj <= radius * radius * kSub * kSub) offsets.push_back({di, dj});
  Mask out;
  for (int j = 0; j < kCanvasH; ++j)
    for (int i = 0; i < kCanvasW; ++i) {
      float m = 0;
      for (auto [di, dj] : offsets) {
        m = std::max(m, in.Sample(i + di, j + dj));
        if (m >= 1.0f) break;
      }
      out.At(i, j) = m;
    }
  return out;
}

// Three passes of a box average approximate a Gaussian. The box reaches at least one sample each
// way, so even radius 0 softens the mask.
Mask Blur(const Mask& in, float radius) {
  const int r = std::max(1, static_cast<int>(std::lround(radius * kSub / 1.7f)));
  Mask a = in, b;
  for (int pass = 0; pass < 3; ++pass) {
    for (int j = 0; j < kCanvasH; ++j) {
      float sum = 0;
      for (int i = -r; i <= r; ++i) sum += a.Sample(i, j);
      for (int i = 0; i < kCanvasW; ++i) {
        b.At(i, j) = sum / (2 * r + 1);
        // Slides the window one sample: the new right end enters, the old left end leaves. Both
        // must be unblurred values, hence the separate target mask.
        sum += a.Sample(i + r + 1, j) - a.Sample(i - r, j);
      }
    }
    for (int i = 0; i < kCanvasW; ++i) {
      float sum = 0;
      for (int j = -r; j <= r; ++j) sum += b.Sample(i, j);
      for (int j = 0; j < kCanvasH; ++j) {
        a.At(i, j) = sum / (2 * r + 1);
        sum += b.Sample(i, j + r + 1) - b.Sample(i, j - r);
      }
    }
  }
  return a;
}

Mask Shift(const Mask& in, float dx, float dy) {
  // Offsets round to whole canvas samples: at four per unit, 0.3 moves the mask by one.
  const int di = static_cast<int>(std::lround(dx * kSub)), dj = static_cast<int>(std::lround(dy * kSub));
  Mask out;
  for (int j = 0; j < kCanvasH; ++j)
    for (int i = 0; i < kCanvasW; ++i) out.At(i, j) = in.Sample(i - di, j - dj);
  return out;
}

Mask Subtract(const Mask& a, const Mask& b) {
  Mask out;
  for (size_t k = 0; k < out.v.size(); ++k) out.v[k] = std::max(0.0f, a.v[k] - b.v[k]);
  return out;
}

// A Catmull-Rom curve through every given point, with neighbours wrapping round. The start is not
// repeated at the end, because Fill closes contours itself.
Contour SmoothClosed(const Contour& p, int steps) {
  Contour out;
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i) {
    const Point p0 = p[(i + n - 1) % n], p1 = p[i], p2 = p[(i + 1) % n], p3 = p[(i + 2) % n];
    for (int s = 0; s < steps; ++s) {
      const float t = static_cast<float>(s) / steps, t2 = t * t, t3 = t2 * t;
      out.push_back(
          (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
          0.5f);
    }
  }
  return out;
}

std::vector<Point> SmoothOpen(const std::vector<Point>& p, int steps) {
  std::vector<Point> out;
  const size_t n = p.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    // The end points stand in for their missing neighbours. Since t stops short of 1, the last
    // point is appended after the loop: 4 points at 8 steps give 25.
    const Point p0 = p[i == 0 ? 0 : i - 1], p1 = p[i], p2 = p[i + 1], p3 = p[std::min(n - 1, i + 2)];
    for (int s = 0; s < steps; ++s) {
      const float t = static_cast<float>(s) / steps, t2 = t * t, t3 = t2 * t;
      out.push_back(
          (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
          0.5f);
    }
  }
  out.push_back(p.back());
  return out;
}

Contour Ellipse(Point centre, float rx, float ry, int sides) {
  Contour c;
  for (int k = 0; k < sides; ++k) {
    const float a = 2 * kPi * k / sides;
    c.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
  }
  return c;
}

Contour Circle(Point centre, float radius, int sides) {
  return Ellipse(centre, radius, radius * kAspect, sides);
}

// One separate quad per segment, with zero-length segments skipped because they have no direction.
Shape Stroke(const std::vector<Point>& line, float width) {
  Shape s;
  const float h = width / 2;
  for (size_t k = 0; k + 1 < line.size(); ++k) {
    const Point a = line[k], b = line[k + 1], d = b - a;
    const float len = Length(d);
    if (len <= 0) continue;
    const Point n{-d.y / len * h, d.x / len * h};
    s.push_back({a + n, b + n, b - n, a - n});
  }
  return s;
}

void FillStroke(Mask& mask, const std::vector<Point>& line, float width) {
  // Each quad is filled on its own; filled as one shape, overlaps at the bends would cancel under
  // the even-odd rule. The discs then close the gaps at inner joints, leaving the ends square.
  for (const Contour& part : Stroke(line, width)) Fill(mask, {part});
  if (width > 1.0f)
    for (size_t k = 1; k + 1 < line.size(); ++k) Fill(mask, {Ellipse(line[k], width / 2, width / 2, 12)});
}

// Only the points are mapped and edges stay straight between them, so a bending f needs closely
// spaced points.
Contour Map(const Contour& c, const std::function<Point(Point)>& f) {
  Contour out;
  for (const Point& p : c) out.push_back(f(p));
  return out;
}

}  // namespace pictures
