// Draws the two pictures of the demo game directory and writes them as 256-colour PCX files:
// main.pcx, the title picture, and pearl.pcx, the map of Pearl Harbor behind the side menu.
//
//   make_pictures DATA_DIR [PREVIEW_DIR]
//
// Everything here is drawn by code: shapes are polygons in screen units, filled on a canvas
// sampled four times finer than the screen in each direction, so that the edges come out
// smooth when the canvas is reduced to 320 x 200. The reduced picture then gets a palette of
// its own: sixteen fixed entries (black, white, the toolkit's eight interface colours, the label
// inks), and 240 entries cut from the picture's own colours. Labels are drawn last, straight
// into the 8-bit pixels, with the program's own font, so they read exactly as the menus do.
//
// The screen shows its 320 x 200 pixels on a 4:3 tube, so a pixel is 6/5 as tall as it is wide.
// Round things (letters, the sun, aircraft, the island) are laid out in "display" units where
// a unit is as tall as it is wide, and turned into screen rows by the factor 5/6.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/screen_pages.h"
#include "platform/machine.h"
#include "platform/png_writer.h"
#include "platform/present.h"
#include "tools/pcx_encoder.h"

namespace {

// ---- Colours and small maths ----------------------------------------------------------------

constexpr float kPi = 3.14159265f;
constexpr int kWidth = 320;
constexpr int kHeight = 200;
// Screen rows per display unit.
constexpr float kAspect = 5.0f / 6.0f;

// A colour in DAC units, 0 to 63 per component, as floats while drawing.
struct Colour {
  float r = 0, g = 0, b = 0;
};
Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Colour operator*(Colour a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Colour Mix(Colour a, Colour b, float t) { return a + (b - a) * t; }

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Smooth(float e0, float e1, float v) {
  const float t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// A colour ramp: stops at rising positions, linear in between.
struct Stop {
  float at;
  Colour colour;
};
Colour Ramp(const std::vector<Stop>& stops, float t) {
  if (t <= stops.front().at) return stops.front().colour;
  for (size_t i = 1; i < stops.size(); ++i)
    if (t <= stops[i].at)
      return Mix(stops[i - 1].colour, stops[i].colour,
                 (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
  return stops.back().colour;
}

struct Point {
  float x = 0, y = 0;
};
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, float k) { return {a.x * k, a.y * k}; }
float Length(Point a) { return std::sqrt(a.x * a.x + a.y * a.y); }

using Contour = std::vector<Point>;
using Shape = std::vector<Contour>;  // filled even-odd, so inner contours are holes

// Value noise with a fixed hash, so every run draws the same picture.
float Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}
float Noise(float x, float y, int seed) {
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const float fx = x - ix, fy = y - iy;
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
  const float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}
// Fractal noise, 0 to 1 around 0.5.
float Fbm(float x, float y, int seed, int octaves = 5) {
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

// ---- The canvas -----------------------------------------------------------------------------

constexpr int kSub = 4;  // samples per pixel in each direction
constexpr int kCanvasW = kWidth * kSub;
constexpr int kCanvasH = kHeight * kSub;

using Shader = std::function<Colour(float x, float y)>;

// Coverage of a shape, one value per sample.
struct Mask {
  std::vector<float> v = std::vector<float>(kCanvasW * kCanvasH, 0.0f);
  float& At(int i, int j) { return v[j * kCanvasW + i]; }
  float At(int i, int j) const { return v[j * kCanvasW + i]; }
  float Sample(int i, int j) const {  // zero outside the canvas
    return (i < 0 || j < 0 || i >= kCanvasW || j >= kCanvasH) ? 0.0f : v[j * kCanvasW + i];
  }
};

// Fills a shape (screen units) into a mask, even-odd, sampling at the sample centres.
void Fill(Mask& mask, const Shape& shape, float value = 1.0f) {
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
        if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y))
          xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      const int i0 = std::max(0, static_cast<int>(std::ceil(xs[k] * kSub - 0.5f)));
      const int i1 = std::min(kCanvasW, static_cast<int>(std::ceil(xs[k + 1] * kSub - 0.5f)));
      for (int i = i0; i < i1; ++i) mask.At(i, j) = std::max(mask.At(i, j), value);
    }
  }
}

// Grows a mask by a disc of the given radius in pixels.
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

// Three box passes each way: close enough to a Gaussian for soft shadows and bevels.
Mask Blur(const Mask& in, float radius) {
  const int r = std::max(1, static_cast<int>(std::lround(radius * kSub / 1.7f)));
  Mask a = in, b;
  for (int pass = 0; pass < 3; ++pass) {
    for (int j = 0; j < kCanvasH; ++j) {
      float sum = 0;
      for (int i = -r; i <= r; ++i) sum += a.Sample(i, j);
      for (int i = 0; i < kCanvasW; ++i) {
        b.At(i, j) = sum / (2 * r + 1);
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

struct Canvas {
  std::vector<Colour> px = std::vector<Colour>(kCanvasW * kCanvasH);

  void Paint(const Shader& shader) {
    for (int j = 0; j < kCanvasH; ++j)
      for (int i = 0; i < kCanvasW; ++i) px[j * kCanvasW + i] = shader((i + 0.5f) / kSub, (j + 0.5f) / kSub);
  }
  // Lays a shader over the canvas where the mask covers it.
  void Blend(const Mask& mask, const Shader& shader, float opacity = 1.0f) {
    for (int j = 0; j < kCanvasH; ++j)
      for (int i = 0; i < kCanvasW; ++i) {
        const float a = mask.At(i, j) * opacity;
        if (a <= 0) continue;
        Colour& c = px[j * kCanvasW + i];
        c = Mix(c, shader((i + 0.5f) / kSub, (j + 0.5f) / kSub), std::min(a, 1.0f));
      }
  }
  void Blend(const Mask& mask, Colour colour, float opacity = 1.0f) {
    Blend(
        mask, [colour](float, float) { return colour; }, opacity);
  }
  void Draw(const Shape& shape, Colour colour) {
    Mask m;
    Fill(m, shape);
    Blend(m, colour);
  }
  void Draw(const Shape& shape, const Shader& shader) {
    Mask m;
    Fill(m, shape);
    Blend(m, shader);
  }
  // The screen-sized picture: each pixel the mean of its samples.
  std::vector<Colour> Reduce() const {
    std::vector<Colour> out(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        Colour sum;
        for (int j = 0; j < kSub; ++j)
          for (int i = 0; i < kSub; ++i) sum = sum + px[(y * kSub + j) * kCanvasW + x * kSub + i];
        out[y * kWidth + x] = sum * (1.0f / (kSub * kSub));
      }
    return out;
  }
};

// ---- Shapes ---------------------------------------------------------------------------------

// A closed curve through the given points (Catmull-Rom), as a many-sided contour.
Contour SmoothClosed(const Contour& p, int steps = 8) {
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

// An open curve through the points (Catmull-Rom, end points repeated).
std::vector<Point> SmoothOpen(const std::vector<Point>& p, int steps = 8) {
  std::vector<Point> out;
  const size_t n = p.size();
  for (size_t i = 0; i + 1 < n; ++i) {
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

// An ellipse given in screen units.
Contour Ellipse(Point centre, float rx, float ry, int sides = 48) {
  Contour c;
  for (int k = 0; k < sides; ++k) {
    const float a = 2 * kPi * k / sides;
    c.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
  }
  return c;
}
// A circle of the given radius in display units: on the screen an ellipse 5/6 as tall.
Contour Circle(Point centre, float radius, int sides = 48) {
  return Ellipse(centre, radius, radius * kAspect, sides);
}

// A polyline of the given width (screen units) as one shape of quads and round-ish joints.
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
// Strokes overlap at their joints, which an even-odd fill would cut out: fill part by part.
void FillStroke(Mask& mask, const std::vector<Point>& line, float width) {
  for (const Contour& part : Stroke(line, width)) Fill(mask, {part});
  if (width > 1.0f)
    for (size_t k = 1; k + 1 < line.size(); ++k) Fill(mask, {Ellipse(line[k], width / 2, width / 2, 12)});
}

// A contour mapped point by point.
Contour Map(const Contour& c, const std::function<Point(Point)>& f) {
  Contour out;
  for (const Point& p : c) out.push_back(f(p));
  return out;
}

// ---- The palette ----------------------------------------------------------------------------

struct Dac {
  uint8_t r = 0, g = 0, b = 0;
};

// Entries every picture holds at fixed indices. The interface colours sit below every entry
// cut from the picture, so an equal colour there can never take their place in the match
// (the lower index wins a tie); the cursor is drawn in 0 and 15, the briefing text in 15.
enum Fixed : uint8_t {
  kBlack = 0,
  kFace = 1,       // 35,35,35
  kLight = 2,      // 49,49,48
  kShadow = 3,     // 21,21,21, also the spare slot's colour
  kAltText = 4,    // 21,21,63
  kAccent = 5,     // 53,14,14
  kInkDark = 6,    // outline behind labels
  kInkPale = 7,    // light labels
  kInkGold = 8,    // place names of the title and the map's headings
  kInkRed = 9,     // the attack
  kInkWater = 10,  // water names
  kWhite = 15,
};
constexpr int kFirstFree = 16;

struct Picture {
  std::array<uint8_t, kWidth * kHeight> pixels{};
  std::array<Dac, 256> palette{};
};

Dac ToDac(Colour c) {
  auto q = [](float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 63l)); };
  return {q(c.r), q(c.g), q(c.b)};
}
Colour FromDac(Dac d) { return {static_cast<float>(d.r), static_cast<float>(d.g), static_cast<float>(d.b)}; }

// Green counts most in how far apart two colours look, blue least.
float Distance(Colour a, Colour b) {
  const Colour d = a - b;
  return 3 * d.r * d.r + 4 * d.g * d.g + 2 * d.b * d.b;
}

// Median cut over the picture's colours: the box with the largest spread is split at its
// median along its widest axis, until there are as many boxes as free entries.
std::vector<Dac> CutPalette(const std::vector<Colour>& image, int count) {
  struct Sample {
    Colour c;
    float weight;
  };
  std::vector<Sample> samples;
  {
    std::vector<float> histogram(64 * 64 * 64, 0.0f);
    for (const Colour& c : image) {
      const Dac d = ToDac(c);
      histogram[(d.r * 64 + d.g) * 64 + d.b] += 1;
    }
    for (int k = 0; k < 64 * 64 * 64; ++k)
      if (histogram[k] > 0)
        samples.push_back(
            {{static_cast<float>(k / 4096), static_cast<float>((k / 64) % 64), static_cast<float>(k % 64)},
             histogram[k]});
  }
  struct Box {
    size_t begin, end;
    float error;
    int axis;
  };
  auto component = [](const Colour& c, int axis) { return axis == 0 ? c.r : axis == 1 ? c.g : c.b; };
  auto measure = [&](Box& box) {
    float lo[3] = {64, 64, 64}, hi[3] = {-1, -1, -1}, total = 0;
    for (size_t k = box.begin; k < box.end; ++k)
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], component(samples[k].c, a));
        hi[a] = std::max(hi[a], component(samples[k].c, a));
      }
    for (size_t k = box.begin; k < box.end; ++k) total += samples[k].weight;
    const float weights[3] = {3, 4, 2};
    box.axis = 0;
    float widest = -1;
    for (int a = 0; a < 3; ++a)
      if ((hi[a] - lo[a]) * std::sqrt(weights[a]) > widest)
        widest = (hi[a] - lo[a]) * std::sqrt(weights[a]), box.axis = a;
    // Big boxes of many pixels are split first; the square root keeps small bright details
    // (the sun, the labels' surroundings) from being starved by large calm areas.
    box.error = box.end - box.begin > 1 ? widest * std::sqrt(total) : -1;
  };
  std::vector<Box> boxes{{0, samples.size(), 0, 0}};
  measure(boxes[0]);
  while (static_cast<int>(boxes.size()) < count) {
    auto it = std::max_element(boxes.begin(), boxes.end(),
                               [](const Box& a, const Box& b) { return a.error < b.error; });
    if (it->error < 0) break;
    Box box = *it;
    // A stable sort: equal colours keep their order, so every library cuts the same palette.
    std::stable_sort(samples.begin() + box.begin, samples.begin() + box.end,
                     [&](const Sample& a, const Sample& b) {
                       return component(a.c, box.axis) < component(b.c, box.axis);
                     });
    float total = 0, half = 0;
    for (size_t k = box.begin; k < box.end; ++k) total += samples[k].weight;
    size_t split = box.begin + 1;
    for (size_t k = box.begin; k < box.end - 1; ++k) {
      half += samples[k].weight;
      split = k + 1;
      if (half >= total / 2) break;
    }
    Box a{box.begin, split, 0, 0}, b{split, box.end, 0, 0};
    measure(a);
    measure(b);
    *it = a;
    boxes.push_back(b);
  }
  std::vector<Dac> out;
  for (const Box& box : boxes) {
    Colour sum;
    float total = 0;
    for (size_t k = box.begin; k < box.end; ++k)
      sum = sum + samples[k].c * samples[k].weight, total += samples[k].weight;
    out.push_back(ToDac(sum * (1.0f / total)));
  }
  return out;
}

// Turns the reduced picture into palette indices. With dither above 0 the rounding error of
// each pixel is passed on to its neighbours (Floyd-Steinberg, serpentine), scaled by dither.
Picture Quantise(const std::vector<Colour>& image, const std::vector<std::pair<uint8_t, Dac>>& fixed,
                 float dither) {
  Picture pic;
  std::vector<bool> taken(256, false);
  for (auto [index, dac] : fixed) pic.palette[index] = dac, taken[index] = true;
  const std::vector<Dac> cut = CutPalette(image, 256 - kFirstFree);
  for (size_t k = 0; k < cut.size(); ++k) pic.palette[kFirstFree + k] = cut[k], taken[kFirstFree + k] = true;
  std::vector<int> usable;
  for (int k = 0; k < 256; ++k)
    if (taken[k]) usable.push_back(k);
  std::vector<Colour> work = image;
  for (int y = 0; y < kHeight; ++y) {
    const bool forward = (y % 2) == 0;
    for (int n = 0; n < kWidth; ++n) {
      const int x = forward ? n : kWidth - 1 - n;
      const Colour want = work[y * kWidth + x];
      int best = 0;
      float bestDistance = 1e30f;
      for (int k : usable) {
        const float d = Distance(want, FromDac(pic.palette[k]));
        if (d < bestDistance) bestDistance = d, best = k;
      }
      pic.pixels[y * kWidth + x] = static_cast<uint8_t>(best);
      if (dither <= 0) continue;
      const Colour error = (want - FromDac(pic.palette[best])) * dither;
      const int step = forward ? 1 : -1;
      auto spread = [&](int dx, int dy, float w) {
        const int xx = x + dx * step, yy = y + dy;
        if (xx < 0 || xx >= kWidth || yy >= kHeight) return;
        work[yy * kWidth + xx] = work[yy * kWidth + xx] + error * w;
      };
      spread(1, 0, 7 / 16.0f);
      spread(-1, 1, 3 / 16.0f);
      spread(0, 1, 5 / 16.0f);
      spread(1, 1, 1 / 16.0f);
    }
  }
  return pic;
}

// The interface colours and black and white; each picture adds its label inks.
std::vector<std::pair<uint8_t, Dac>> CommonEntries() {
  return {
      {kBlack, {0, 0, 0}},      {kFace, {35, 35, 35}},   {kLight, {49, 49, 48}}, {kShadow, {21, 21, 21}},
      {kAltText, {21, 21, 63}}, {kAccent, {53, 14, 14}}, {kWhite, {63, 63, 63}},
  };
}

// ---- Labels in the program's own font ------------------------------------------------------

// The font draws into the ActivePage of the emulated machine; here the page is the picture.
class Lettering {
 public:
  explicit Lettering(Picture& pic) : pic_(pic), scope_(machine_) {
    InitGraphics();
    InitFont();
    ActivePage.Number = 1;
    ActivePage.Address = pic_.pixels.data();
  }
  ~Lettering() { ActivePage.Address = nullptr; }

  static int Width(const std::string& text) { return TextWidth(CountedString(text)); }

  // Text with a one-pixel outline all round, so it reads over any ground. x < 0 centres it.
  void Label(int x, int y, const std::string& text, uint8_t ink, uint8_t outline = kInkDark) {
    const CountedString s(text);
    if (x < 0) x = kWidth / 2 - TextWidth(s) / 2;
    KeepOnPage(x - 1, y - 1, text);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dx != 0 || dy != 0)
          DrawText(static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy), outline, s);
    DrawText(static_cast<int16_t>(x), static_cast<int16_t>(y), ink, s);
  }
  // Text with a shadow below and to the right only.
  void Shadowed(int x, int y, const std::string& text, uint8_t ink, uint8_t shadow = kInkDark) {
    const CountedString s(text);
    if (x < 0) x = kWidth / 2 - TextWidth(s) / 2;
    KeepOnPage(x, y, text);
    DrawText(static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), shadow, s);
    DrawText(static_cast<int16_t>(x), static_cast<int16_t>(y), ink, s);
  }

 private:
  // The font does not clip, and a label cut at the edge would look like a mistake anyway: a
  // label whose ink, outline or shadow would leave the page stops the tool. The text's width
  // includes the gap after its last character, which the outline or shadow may fill.
  static void KeepOnPage(int left, int top, const std::string& text) {
    const int right = left + TextWidth(CountedString(text)) + 1, bottom = top + LineHeight + 1;
    if (left < 0 || top < 0 || right > kWidth || bottom > kHeight) {
      std::cerr << "label '" << text << "' leaves the page at " << left << "," << top << "\n";
      std::exit(1);
    }
  }

  Picture& pic_;
  pc::Machine machine_;
  pc::MachineScope scope_;
};

// ---- The title picture ----------------------------------------------------------------------
// Dawn over the Pacific: a carrier dark against the rising sun, a flight of aircraft climbing
// away overhead, the sea catching the light, and the name across the water. The upper left,
// where the main menu opens, is left as quiet sky.

constexpr float kHorizon = 122;  // screen row of the sea's edge
const Point kSun{239, kHorizon - 1};
constexpr float kSunRadius = 19;  // display units

// The letters of the name, drawn on a grid 14 units tall; x runs right, y down. Contours after
// the first are counters (holes). The forms are square-shouldered with cut corners, in the
// manner of the stencilled lettering on aircraft and crates of the period.
struct Letter {
  float width;
  Shape shape;
};
Letter LetterForm(char c) {
  switch (c) {
    case 'V':
      return {10.4f, {{{0, 0}, {3.2f, 0}, {5.2f, 9.6f}, {7.2f, 0}, {10.4f, 0}, {6.8f, 14}, {3.6f, 14}}}};
    case 'O':
      return {10.5f,
              {{{2.8f, 0},
                {7.7f, 0},
                {10.5f, 2.8f},
                {10.5f, 11.2f},
                {7.7f, 14},
                {2.8f, 14},
                {0, 11.2f},
                {0, 2.8f}},
               {{4.1f, 3},
                {6.4f, 3},
                {7.3f, 3.9f},
                {7.3f, 10.1f},
                {6.4f, 11},
                {4.1f, 11},
                {3.2f, 10.1f},
                {3.2f, 3.9f}}}};
    case 'R':
      return {10.2f,
              {{{0, 0},
                {7.6f, 0},
                {10.2f, 2.6f},
                {10.2f, 5.9f},
                {8.4f, 7.7f},
                {10.4f, 14},
                {7.1f, 14},
                {5.4f, 8.6f},
                {3.2f, 8.6f},
                {3.2f, 14},
                {0, 14}},
               {{3.2f, 3}, {6.3f, 3}, {7.1f, 3.8f}, {7.1f, 4.9f}, {6.3f, 5.7f}, {3.2f, 5.7f}}}};
    case 'T':
      return {10.0f, {{{0, 0}, {10, 0}, {10, 3}, {6.6f, 3}, {6.6f, 14}, {3.4f, 14}, {3.4f, 3}, {0, 3}}}};
    case 'E':
      return {9.0f,
              {{{0, 0},
                {9, 0},
                {9, 3},
                {3.2f, 3},
                {3.2f, 5.6f},
                {7.8f, 5.6f},
                {7.8f, 8.4f},
                {3.2f, 8.4f},
                {3.2f, 11},
                {9, 11},
                {9, 14},
                {0, 14}}}};
    case 'L':
      return {8.8f, {{{0, 0}, {3.2f, 0}, {3.2f, 11}, {8.8f, 11}, {8.8f, 14}, {0, 14}}}};
    case 'A':
      return {11.0f,
              {{{3.6f, 0}, {7.4f, 0}, {11, 14}, {7.8f, 14}, {7.1f, 11}, {3.9f, 11}, {3.2f, 14}, {0, 14}},
               {{5.5f, 3.6f}, {6.5f, 8.3f}, {4.5f, 8.3f}}}};
    case 'N':
      return {10.6f,
              {{{0, 0},
                {3.1f, 0},
                {7.5f, 8.2f},
                {7.5f, 0},
                {10.6f, 0},
                {10.6f, 14},
                {7.5f, 14},
                {3.1f, 5.8f},
                {3.1f, 14},
                {0, 14}}}};
  }
  return {0, {}};
}

// The name laid out from its left edge, scaled so that a grid unit is `unit` display units
// wide, and slanted forward.
Shape NameShape(const std::string& name, Point origin, float unit, float slant) {
  Shape out;
  float pen = 0;
  const float gap = 1.5f;
  for (char c : name) {
    const Letter l = LetterForm(c);
    for (const Contour& contour : l.shape)
      out.push_back(Map(contour, [&](Point p) {
        return Point{origin.x + (pen + p.x + slant * (14 - p.y)) * unit, origin.y + p.y * unit * kAspect};
      }));
    pen += l.width + gap;
  }
  return out;
}
float NameWidth(const std::string& name) {
  float pen = 0;
  for (char c : name) pen += LetterForm(c).width + 1.5f;
  return pen - 1.5f;
}

// A single-engined monoplane seen from below, nose up, in metres (x span, y length): a
// fighter with rounded wingtips; the shape is mirrored about the centre line.
Shape AircraftPlan() {
  const std::vector<Point> wing = {{0.4f, 2.3f}, {2.5f, 2.05f},  {4.6f, 1.6f},   {5.6f, 1.25f}, {6.0f, 0.75f},
                                   {5.9f, 0.2f}, {5.2f, -0.05f}, {3.0f, -0.45f}, {0.4f, -0.85f}};
  const std::vector<Point> tail = {{0.2f, -3.0f},  {1.6f, -3.25f}, {2.3f, -3.55f},
                                   {2.2f, -3.95f}, {1.4f, -4.15f}, {0.2f, -4.2f}};
  const std::vector<Point> body = {{0, 4.7f},      {0.35f, 4.6f},  {0.55f, 4.2f}, {0.6f, 3.2f},
                                   {0.6f, 1.6f},   {0.45f, -0.8f}, {0.3f, -2.6f}, {0.18f, -4.0f},
                                   {0.1f, -4.45f}, {0, -4.5f}};
  auto mirrored = [](const std::vector<Point>& half, bool closeOnAxis) {
    Contour c(half.begin(), half.end());
    for (auto it = half.rbegin(); it != half.rend(); ++it)
      if (!(closeOnAxis && it->x == 0)) c.push_back({-it->x, it->y});
    return c;
  };
  Contour leftWing, leftTail;
  for (const Point& p : wing) leftWing.push_back({-p.x, p.y});
  for (const Point& p : tail) leftTail.push_back({-p.x, p.y});
  return {mirrored(body, true), Contour(wing.begin(), wing.end()), leftWing,
          Contour(tail.begin(), tail.end()), leftTail};
}

// One aircraft at a screen position, span in display units, heading in degrees (0 up,
// positive to the right), banked by narrowing its span.
void DrawAircraft(Mask& mask, Point at, float span, float heading, float bank = 1.0f) {
  const float k = span / 12.0f, a = heading * kPi / 180;
  for (const Contour& part : AircraftPlan()) {
    Fill(mask, {Map(part, [&](Point p) {
           const float x = p.x * k * bank, y = -p.y * k;
           return Point{at.x + x * std::cos(a) - y * std::sin(a),
                        at.y + (x * std::sin(a) + y * std::cos(a)) * kAspect};
         })});
  }
}

// A carrier in profile, bow to the left, from its bow at the waterline; units are screen
// pixels of length and display units of height.
void DrawCarrier(Mask& mask, Point bow, float length) {
  const float k = length / 100.0f;
  auto at = [&](float x, float h) { return Point{bow.x + x * k, bow.y - h * k * kAspect}; };
  // Hull: a raked bow, a long straight side, a rounded stern under the deck's overhang.
  Fill(mask,
       {{at(0, 0), at(-2.5f, 5.5f), at(-1.5f, 6.2f), at(93, 6.2f), at(95, 4.5f), at(94, 1.5f), at(91, 0)}});
  // The flight deck, overhanging both ends on its supports.
  Fill(mask, {{at(-1, 6.0f), at(2, 7.6f), at(99, 7.6f), at(100, 7.0f), at(96, 6.0f)}});
  Fill(mask, {{at(2, 6.1f), at(3, 6.1f), at(3, 7.1f), at(2, 7.1f)}});
  // Island amidships to starboard: bridge, funnel, tripod mast.
  Fill(mask, {{at(56, 7.5f), at(57, 12.5f), at(62, 12.5f), at(63, 10.5f), at(64, 7.5f)}});
  Fill(mask, {{at(57.5f, 12.4f), at(58.2f, 14.3f), at(61.0f, 14.3f), at(61.4f, 12.4f)}});
  Fill(mask, {{at(63, 7.5f), at(65.5f, 11.8f), at(68.2f, 11.8f), at(67.5f, 7.5f)}});
  FillStroke(mask, {at(59.5f, 14), at(59.8f, 20.5f)}, 0.5f);
  FillStroke(mask, {at(58.3f, 18), at(61.2f, 18)}, 0.45f);
  // Aircraft ranged aft on the deck, ready for launch.
  for (float x = 70; x < 96; x += 4.2f)
    Fill(mask,
         {{at(x, 7.5f), at(x + 0.6f, 9.2f), at(x + 2.6f, 9.2f), at(x + 3.2f, 8.3f), at(x + 3.2f, 7.5f)}});
  // Gun sponsons along the hull.
  for (float x : {8.0f, 22.0f, 75.0f, 86.0f})
    Fill(mask, {{at(x, 4.5f), at(x + 3, 4.5f), at(x + 3, 5.6f), at(x, 5.6f)}});
}

// A destroyer in profile, bow to the left.
void DrawEscort(Mask& mask, Point bow, float length) {
  const float k = length / 100.0f;
  auto at = [&](float x, float h) { return Point{bow.x + x * k, bow.y - h * k * kAspect}; };
  Fill(mask, {{at(0, 0), at(-3, 9), at(30, 7), at(100, 6), at(99, 0)}});
  Fill(mask, {{at(18, 7), at(19, 16), at(27, 16), at(29, 7)}});
  Fill(mask, {{at(38, 6.5f), at(39, 15), at(44, 15), at(45, 6.5f)}});
  Fill(mask, {{at(52, 6.5f), at(53, 14), at(58, 14), at(59, 6.5f)}});
  FillStroke(mask, {at(30, 7), at(30.5f, 26)}, 0.5f);
  Fill(mask, {{at(75, 6), at(76, 11), at(86, 11), at(87, 6)}});
}

Colour SkyAt(float x, float y) {
  const float t = y / kHorizon;
  Colour c = Ramp({{0.00f, {2, 3, 11}},
                   {0.30f, {6, 7, 21}},
                   {0.55f, {16, 12, 29}},
                   {0.75f, {36, 19, 27}},
                   {0.88f, {52, 28, 21}},
                   {1.00f, {61, 43, 22}}},
                  t);
  // The glow of the sun, wide and faint, then close and bright.
  const float dx = x - kSun.x, dy = (y - kSun.y) / kAspect;
  const float d = std::sqrt(dx * dx + dy * dy * 2.2f);
  c = c + Colour{22, 13, 4} * std::exp(-d / 48.0f) * Smooth(0.25f, 1.0f, t);
  c = c + Colour{12, 12, 8} * std::exp(-d / 14.0f);
  return c;
}

// Long low banks of cloud, dark above and lit from beneath by the sun still on the horizon.
float CloudDensity(float x, float y) {
  const float band1 = std::exp(-std::pow((y - 78) / 9.0f, 2)),
              band2 = std::exp(-std::pow((y - 101) / 5.0f, 2));
  const float band3 = std::exp(-std::pow((y - 58) / 5.0f, 2)) * Smooth(110, 200, x);
  const float n = Fbm(x * 0.011f, y * 0.085f, 7);
  const float m = Fbm(x * 0.02f + 3, y * 0.12f, 21);
  return Clamp01((n - 0.52f) * 5 * band1) + Clamp01((m - 0.5f) * 5 * band2) +
         Clamp01((n - 0.45f) * 5 * band3);
}

Colour SeaAt(float x, float y) {
  const float below = y - kHorizon + 0.5f;  // rows below the horizon
  const float t = Clamp01(below / (kHeight - kHorizon));
  Colour c = Ramp({{0.0f, {42, 24, 22}}, {0.08f, {26, 15, 22}}, {0.4f, {9, 9, 20}}, {1.0f, {2, 4, 12}}}, t);
  // Waves: noise stretched across, finer towards the horizon as they are further away.
  const float distance = 30.0f / below;
  const float wave = Fbm((x - 160) * distance * 0.09f, distance * 9.0f, 33, 4);
  c = c * (0.8f + 0.45f * wave);
  // The sun's path on the water, widening towards the viewer, broken into glints.
  const float halfWidth = 6 + below * 0.55f;
  const float path = std::exp(-std::pow((x - kSun.x) / halfWidth, 2));
  const float glint = Smooth(0.52f, 0.7f, Fbm((x - 160) * distance * 0.25f, distance * 20.0f, 41, 3));
  c = c + Colour{58, 36, 14} * (path * glint * (1.0f - 0.7f * t));
  c = c + Colour{18, 10, 4} * (path * (1.0f - t) * 0.6f);
  return c;
}

Picture DrawTitle() {
  Canvas canvas;
  canvas.Paint([](float x, float y) { return y < kHorizon ? SkyAt(x, y) : SeaAt(x, y); });

  // The sun, its lower part still below the horizon.
  {
    Mask sun;
    Fill(sun, {Circle(kSun, kSunRadius, 96)});
    for (int j = static_cast<int>(kHorizon * kSub); j < kCanvasH; ++j)
      for (int i = 0; i < kCanvasW; ++i) sun.At(i, j) = 0;
    canvas.Blend(Blur(sun, 2.5f), Colour{63, 50, 30}, 0.6f);
    canvas.Blend(sun, [](float, float y) {
      return Mix(Colour{63, 60, 46}, Colour{63, 44, 20}, Clamp01((y - 104) / 18));
    });
  }

  // The last stars, high up and away from the sun; none where the main menu opens.
  {
    Mask stars;
    for (int k = 0; k < 60; ++k) {
      const Point p{112 + Hash(k, 1, 71) * 206, 2 + Hash(k, 2, 71) * 52};
      const float faint = 0.35f + 0.65f * Hash(k, 3, 71);
      Fill(stars, {Ellipse(p, 0.35f, 0.35f, 8)}, faint * (1 - Smooth(10, 55, p.y)));
    }
    canvas.Blend(stars, Colour{52, 52, 60});
  }

  // Cloud banks.
  {
    Mask cloud;
    for (int j = 0; j < kCanvasH; ++j)
      for (int i = 0; i < kCanvasW; ++i) {
        const float x = (i + 0.5f) / kSub, y = (j + 0.5f) / kSub;
        if (y < kHorizon - 2) cloud.At(i, j) = Clamp01(CloudDensity(x, y));
      }
    canvas.Blend(cloud, [](float x, float y) {
      const float under = Clamp01((CloudDensity(x, y) - CloudDensity(x, y + 2.5f)) * 2.5f);
      const float dx = (x - kSun.x) / 140;
      const float near = std::exp(-dx * dx);
      const Colour dark = Mix(Colour{9, 7, 17}, Colour{22, 12, 20}, y / kHorizon);
      return Mix(dark, Colour{62, 36, 18}, under * (0.35f + 0.65f * near));
    });
  }

  // The ships on the horizon, one carrier before the sun and an escort further off.
  {
    Mask ships;
    DrawCarrier(ships, {184, kHorizon + 0.6f}, 92);
    DrawEscort(ships, {128, kHorizon + 0.3f}, 26);
    canvas.Blend(ships, Colour{5, 3, 8});
  }

  // A flight of three climbing away overhead, and a distant formation heading south.
  {
    Mask planes;
    DrawAircraft(planes, {244, 44}, 40, -28);
    DrawAircraft(planes, {284, 64}, 32, -28);
    DrawAircraft(planes, {206, 70}, 30, -30);
    const Point lead{152, 92};
    const Point vee[] = {{0, 0}, {7, 4}, {-7, 4}, {14, 8}, {-14, 8}, {24, -3}, {31, 1}, {17, 1}};
    for (const Point& p : vee) DrawAircraft(planes, lead + Point{p.x, p.y * kAspect}, 5.5f, -105, 0.9f);
    canvas.Blend(planes, [](float, float y) {
      return Mix(Colour{4, 4, 10}, Colour{10, 7, 14}, y / kHorizon);
    });
  }

  // The name: outlined, shadowed, bevelled brass.
  {
    const std::string name = "VORTELLAN";
    const float unit = 2.78f, slant = 0.16f;
    const float width = (NameWidth(name) + slant * 14) * unit;
    const Point origin{(kWidth - width) / 2, 136};
    Mask letters;
    Fill(letters, NameShape(name, origin, unit, slant));
    const Mask outline = Dilate(letters, 1.3f);
    canvas.Blend(Blur(Shift(outline, 2.5f, 2.5f), 1.6f), Colour{0, 0, 2}, 0.85f);
    canvas.Blend(outline, Colour{3, 2, 6});
    const Mask bevel = Blur(letters, 1.2f);
    const float top = origin.y, bottom = origin.y + 14 * unit * kAspect;
    canvas.Blend(letters, [&](float x, float y) {
      const int i = std::clamp(static_cast<int>(x * kSub), 1, kCanvasW - 2);
      const int j = std::clamp(static_cast<int>(y * kSub), 1, kCanvasH - 2);
      const float gx = bevel.At(i + 1, j) - bevel.At(i - 1, j), gy = bevel.At(i, j + 1) - bevel.At(i, j - 1);
      // Light from the upper left: edges facing it are bright, the others dark.
      const float light = std::clamp((gx + gy) * 4.0f, -1.0f, 1.0f);
      const float t = Clamp01((y - top) / (bottom - top));
      Colour c =
          Ramp({{0.0f, {63, 60, 44}}, {0.45f, {60, 46, 16}}, {0.55f, {50, 32, 8}}, {1.0f, {58, 40, 14}}}, t);
      c = light > 0 ? Mix(c, Colour{63, 63, 54}, light * 0.8f) : Mix(c, Colour{26, 12, 3}, -light * 0.8f);
      return c;
    });
  }

  std::vector<std::pair<uint8_t, Dac>> fixed = CommonEntries();
  fixed.push_back({kInkDark, {3, 2, 6}});
  fixed.push_back({kInkPale, {58, 54, 44}});
  fixed.push_back({kInkGold, {63, 50, 22}});
  fixed.push_back({kInkRed, {50, 12, 10}});
  fixed.push_back({kInkWater, {30, 40, 56}});
  // The spare fixed entries stay dark: they lie below white's index 15, and nothing there may
  // come as near white as 15 itself.
  for (uint8_t k = kInkWater + 1; k < kWhite; ++k) fixed.push_back({k, {0, 0, 0}});
  Picture pic = Quantise(canvas.Reduce(), fixed, 0.7f);

  Lettering text(pic);
  text.Shadowed(-1, 184, "AIR WAR IN THE PACIFIC   1941 - 1945", kInkPale);
  return pic;
}

// ---- The map of Pearl Harbor ------------------------------------------------------------------
// Southern Oahu from the Ewa plain to Honolulu and north to Wheeler Field, north up, drawn
// from kilometre coordinates: x east and y north of the mouth of the harbour's entrance
// channel. Everything a mission names is on it: the lochs, Ford Island with the battleships
// moored along its south-east shore, and the four airfields, with the routes the attack took.
// The side menu covers the top middle of the screen and the mission list the middle, so the
// place names keep clear of the side menu, and the right-hand margin, which stays in view
// behind the mission list, repeats Battleship Row with the names of its ships.

constexpr float kMapWest = -11.5f;  // km at the left edge
constexpr float kMapNorth = 19.7f;  // km at the top edge
constexpr float kMapScale = 10.0f;  // display units per km
constexpr float kMarginX = 264;     // where the right-hand margin's panels start

// The harbour is what the player must find his way in, and at the scale that brings Wheeler
// onto the screen it would be a thumbnail. So the map is drawn through a gentle lens: around
// the harbour distances grow by up to 1.6 times, fading out over some ten km; Wheeler, Ewa and
// Honolulu stay where the plain scale puts them. The lens keeps every shape and bearing
// readable because it never folds: a point further out always lands further out.
const Point kLens{0.3f, 4.8f};
constexpr float kLensGain = 0.62f, kLensRadius = 6.5f;
float LensFactor(float r) { return 1 + kLensGain * std::exp(-r * r / (kLensRadius * kLensRadius)); }
Point Distort(Point p) {
  const Point d = p - kLens;
  return kLens + d * LensFactor(Length(d));
}
Point Undistort(Point q) {
  const Point d = q - kLens;
  const float target = Length(d);
  if (target <= 0) return q;
  float lo = target / (1 + kLensGain), hi = target;
  for (int k = 0; k < 24; ++k) {
    const float mid = (lo + hi) / 2;
    (mid * LensFactor(mid) < target ? lo : hi) = mid;
  }
  return kLens + d * (lo / target);
}
Point Km(Point p) {
  const Point q = Distort(p);
  return {(q.x - kMapWest) * kMapScale, (kMapNorth - q.y) * kMapScale * kAspect};
}
Point Km(float x, float y) { return Km(Point{x, y}); }
Point ToKm(float sx, float sy) {
  return Undistort({sx / kMapScale + kMapWest, kMapNorth - sy / (kMapScale * kAspect)});
}
Contour KmContour(const Contour& c) {
  return Map(c, [](Point p) { return Km(p); });
}

// A coast through the given points: smoothed, then broken up by noise across its run, as real
// shores are. Amplitude and the length of a step in km.
Contour Shore(const Contour& points, float amplitude = 0.07f, int seed = 1) {
  const Contour smooth = SmoothClosed(points, 6);
  Contour out;
  const float step = 0.05f;
  for (size_t k = 0; k < smooth.size(); ++k) {
    const Point a = smooth[k], b = smooth[(k + 1) % smooth.size()], d = b - a;
    const float len = Length(d);
    if (len <= 0) continue;
    const Point normal{-d.y / len, d.x / len};
    const int n = std::max(1, static_cast<int>(std::ceil(len / step)));
    for (int s = 0; s < n; ++s) {
      const Point p = a + d * (static_cast<float>(s) / n);
      out.push_back(p + normal * ((Fbm(p.x * 2.2f, p.y * 2.2f, seed, 4) - 0.5f) * 2 * amplitude));
    }
  }
  return KmContour(out);
}

// The south shore from beyond the west edge to beyond the east edge, with Keehi Lagoon and
// Honolulu Harbor; closed round the sea.
const Contour kSea = {{-12.5f, -1.2f}, {-9.5f, -0.75f}, {-7.5f, -0.5f}, {-5.5f, -0.3f}, {-3.5f, -0.15f},
                      {-1.6f, 0.0f},   {-0.5f, 0.12f},  {0.5f, 0.15f},  {1.6f, 0.3f},   {2.9f, 0.5f},
                      {4.0f, 0.7f},    {4.9f, 0.9f},    {5.5f, 1.35f},  {6.4f, 1.5f},   {7.2f, 1.1f},
                      {7.9f, 0.45f},   {8.9f, 0.1f},    {9.7f, 0.2f},   {10.3f, -0.4f}, {11.3f, -1.0f},
                      {12.6f, -1.6f},  {14.0f, -2.2f},  {15.4f, -2.8f}, {16.4f, -3.5f}, {17.4f, -4.6f},
                      {21.5f, -5.5f},  {21.5f, -9},     {-12.5f, -9}};

// The harbour: the entrance channel, the main basin with East Loch around Ford Island, and
// the three other lochs.
const Contour kChannel = {{-0.17f, -0.3f}, {-0.15f, 1.0f}, {-0.1f, 2.1f}, {0.05f, 2.95f}, {0.45f, 3.6f},
                          {0.75f, 3.4f},   {0.4f, 2.8f},   {0.2f, 2.1f},  {0.15f, 1.0f},  {0.17f, -0.3f}};
const Contour kEastLoch = {{0.45f, 3.05f}, {1.0f, 3.65f},  {1.6f, 4.1f},  {2.1f, 4.45f},  {2.4f, 4.8f},
                           {2.5f, 5.25f},  {2.55f, 5.85f}, {2.8f, 6.45f}, {3.3f, 6.9f},   {3.8f, 7.2f},
                           {4.0f, 7.7f},   {3.7f, 8.1f},   {3.2f, 8.0f},  {2.8f, 7.7f},   {2.5f, 7.9f},
                           {2.1f, 8.25f},  {1.6f, 8.55f},  {1.1f, 8.7f},  {0.7f, 8.45f},  {0.45f, 7.9f},
                           {0.25f, 7.35f}, {0.05f, 7.1f},  {-0.2f, 7.0f}, {-0.5f, 7.05f}, {-0.85f, 6.9f},
                           {-1.1f, 6.4f},  {-1.15f, 5.8f}, {-1.0f, 5.1f}, {-0.75f, 4.4f}, {-0.45f, 3.75f},
                           {-0.2f, 3.2f}};
const Contour kMiddleLoch = {{-0.35f, 7.0f}, {-0.25f, 7.5f}, {-0.35f, 8.1f},  {-0.6f, 8.7f},  {-1.0f, 9.3f},
                             {-1.5f, 9.7f},  {-2.0f, 9.6f},  {-2.1f, 9.2f},   {-1.8f, 8.7f},  {-1.6f, 8.1f},
                             {-1.7f, 7.5f},  {-1.4f, 7.0f},  {-1.05f, 6.65f}, {-0.75f, 6.75f}};
const Contour kWestLoch = {{0.15f, 2.75f}, {-0.5f, 2.65f}, {-1.2f, 2.8f},   {-1.9f, 3.0f},  {-2.6f, 3.15f},
                           {-3.3f, 3.0f},  {-3.9f, 3.2f},  {-4.5f, 3.55f},  {-5.0f, 4.05f}, {-5.15f, 4.5f},
                           {-5.6f, 4.7f},  {-5.7f, 5.1f},  {-5.3f, 5.4f},   {-5.25f, 5.9f}, {-4.9f, 6.4f},
                           {-4.4f, 6.7f},  {-4.0f, 6.5f},  {-3.8f, 6.0f},   {-3.5f, 5.6f},  {-3.0f, 5.35f},
                           {-2.6f, 5.6f},  {-2.35f, 6.2f}, {-2.0f, 6.5f},   {-1.75f, 6.2f}, {-1.8f, 5.6f},
                           {-1.6f, 4.9f},  {-1.3f, 4.4f},  {-0.85f, 3.95f}, {-0.4f, 3.55f}, {-0.1f, 3.2f}};
const Contour kSoutheastLoch = {{2.0f, 4.35f}, {2.7f, 4.5f}, {3.3f, 4.6f}, {3.45f, 4.85f},
                                {3.3f, 5.05f}, {2.6f, 5.0f}, {2.3f, 4.95f}};
// Ford Island, a rounded diamond; its south-east side is Battleship Row.
const Contour kFordIsland = {{0.7f, 4.95f}, {1.25f, 5.45f}, {1.75f, 6.15f}, {1.6f, 6.5f}, {0.6f, 6.8f},
                             {0.0f, 6.5f},  {-0.4f, 5.8f},  {-0.2f, 5.35f}, {0.3f, 5.05f}};
// Battleship Row, from its south-west end; the quays stand off the island's shore.
const Point kRowSouthWest{0.95f, 5.02f}, kRowNorthEast{1.98f, 6.22f};

// The crest of the Koolau range, wandering a little about its line from the north to the
// heights behind Honolulu.
float KoolauCrest(float y) { return 18 - (y - 6.5f) * 0.92f + (Fbm(y * 0.35f, 2.5f, 13, 3) - 0.5f) * 3; }

// Height above the sea in metres: the Waianae range along the west edge, the Koolau range in
// the north-east with its long leeward ridges, the central plateau rising between them.
float Elevation(float x, float y) {
  const float waianaeRidge = -10.8f - (y - 4) * 0.33f + (Fbm(y * 0.4f, 7.5f, 17, 3) - 0.5f) * 1.5f;
  const float waianaeRidges =
      0.7f + 0.3f * std::abs(std::sin((y * 0.9f - x * 0.4f) * 2.3f + Fbm(x * 0.5f, y * 0.5f, 19) * 3));
  const float waianae =
      950 * std::exp(-std::pow((x - waianaeRidge) / 2.6f, 2)) * Smooth(1.5f, 7, y) * waianaeRidges;
  const float crest = KoolauCrest(y);
  // The leeward slopes are cut by valleys running down to the south-west.
  const float valleys =
      0.5f + 0.5f * std::abs(std::sin((x * 0.72f + y * 0.69f) * 2.1f + Fbm(x * 0.35f, y * 0.35f, 5) * 5));
  const float koolau =
      x < crest ? 850 * std::exp(-(crest - x) / 4.2f) * (0.35f + 0.65f * valleys) * Smooth(1, 6, y + x * 0.3f)
                : 850 * std::exp(-(x - crest) * 1.2f);
  const float plateau =
      290 * Smooth(2.5f, 15, y) * Smooth(-12, -5, x) * Smooth(6, 0, x) + 40 * Smooth(7, 12, y);
  const float roughness = 50 * (Fbm(x * 0.9f, y * 0.9f, 9, 4) - 0.5f) * Smooth(3, 9, y);
  return std::max(0.0f, std::max(waianae, koolau) + plateau + roughness);
}

Colour LandAt(float sx, float sy) {
  const Point p = ToKm(sx, sy);
  const float h = Elevation(p.x, p.y);
  const float e = 0.06f;
  const float gx = (Elevation(p.x + e, p.y) - Elevation(p.x - e, p.y)) / (2 * e * 1000);
  const float gy = (Elevation(p.x, p.y + e) - Elevation(p.x, p.y - e)) / (2 * e * 1000);
  // Lit from the north-west, as maps are shaded.
  const float shade = std::clamp(1.0f + (-gx + gy) * 0.9f, 0.5f, 1.45f);
  Colour c = Ramp(
      {{0, {27, 33, 17}}, {150, {24, 31, 15}}, {350, {17, 26, 12}}, {650, {15, 22, 11}}, {900, {22, 21, 14}}},
      h);
  // Fields on the plains: cane on the Ewa plain and round the harbour, pineapple on the red
  // earth of the central plateau.
  if (h < 360) {
    const float u = p.x * 0.82f + p.y * 0.57f, v = -p.x * 0.57f + p.y * 0.82f;
    const int fu = static_cast<int>(std::floor(u * 2.4f)), fv = static_cast<int>(std::floor(v * 1.7f));
    const float patch = Hash(fu, fv, 3);
    const float plateau = Smooth(7, 11, p.y);
    const Colour cane = Mix(Colour{29, 36, 17}, Colour{35, 36, 18}, patch);
    const Colour pineapple = Mix(Colour{33, 25, 17}, Colour{27, 29, 17}, patch);
    const bool farmed = Hash(fu, fv, 4) < 0.8f;
    if (farmed) c = Mix(c, Mix(cane, pineapple, plateau), 0.6f * (1 - Smooth(220, 360, h)));
  }
  return c * shade;
}

Colour SeaWaterAt(float sx, float sy, float shore) {
  const float n = Fbm(sx * 0.05f, sy * 0.12f, 51, 3);
  const Colour c = Mix(Colour{5, 12, 27}, Colour{8, 17, 32}, n);
  // The fringing reef: lighter, greener water close in.
  return Mix(c, Colour{15, 30, 37}, shore);
}

Colour HarbourWaterAt(float sx, float sy) {
  const float n = Fbm(sx * 0.08f, sy * 0.08f, 57, 3);
  return Mix(Colour{10, 21, 33}, Colour{13, 25, 35}, n);
}

// A built-up area: a block grid over a pale ground.
void DrawTown(Canvas& canvas, const Contour& outlineKm, float blockKm, float angle) {
  Mask m;
  Fill(m, {Shore(outlineKm, 0.1f, 61)});
  canvas.Blend(
      m,
      [=](float sx, float sy) {
        const Point p = ToKm(sx, sy);
        const float u = p.x * std::cos(angle) + p.y * std::sin(angle),
                    v = -p.x * std::sin(angle) + p.y * std::cos(angle);
        const float fu = u / blockKm - std::floor(u / blockKm), fv = v / blockKm - std::floor(v / blockKm);
        return (fu < 0.25f || fv < 0.25f) ? Colour{41, 39, 33} : Colour{30, 28, 25};
      },
      0.8f);
}

// An airfield: its ground, its runways (km end points), and a line of hangars.
struct Airfield {
  Contour groundKm;
  std::vector<std::pair<Point, Point>> runways;
  Point hangarsFrom, hangarsTo;
  int hangars;
  bool grass;
};
void DrawAirfield(Canvas& canvas, const Airfield& field) {
  canvas.Draw({KmContour(SmoothClosed(field.groundKm, 3))},
              field.grass ? Colour{36, 42, 22} : Colour{38, 37, 28});
  Mask runways;
  for (auto [a, b] : field.runways) FillStroke(runways, {Km(a), Km(b)}, 1.8f);
  canvas.Blend(runways, Colour{52, 51, 46});
  Mask hangars;
  for (int k = 0; k < field.hangars; ++k) {
    const float t = field.hangars == 1 ? 0.5f : static_cast<float>(k) / (field.hangars - 1);
    const Point c = Km(field.hangarsFrom + (field.hangarsTo - field.hangarsFrom) * t);
    Fill(hangars, {{{c.x - 1.1f, c.y - 0.9f},
                    {c.x + 1.1f, c.y - 0.9f},
                    {c.x + 1.1f, c.y + 0.9f},
                    {c.x - 1.1f, c.y + 0.9f}}});
  }
  canvas.Blend(hangars, Colour{18, 17, 17});
}

// A ship's hull seen from above: centre, length and beam in display units, heading in
// radians from east, bow forward.
Contour Hull(Point centre, float length, float beam, float heading) {
  const float c = std::cos(heading), s = std::sin(heading);
  const Contour local = {{0.5f, 0},       {0.34f, 0.5f},  {-0.4f, 0.5f}, {-0.5f, 0.32f},
                         {-0.5f, -0.32f}, {-0.4f, -0.5f}, {0.34f, -0.5f}};
  return Map(local, [&](Point p) {
    const float x = p.x * length, y = p.y * beam;
    return Point{centre.x + x * c - y * s, centre.y - (x * s + y * c) * kAspect};
  });
}

// The moorings along Battleship Row on the morning of 7 December 1941, from the north-east:
// position along the row (0 south-west, 1 north-east), the ship at the quay, the ship moored
// outboard of her (or none), and whether they are battleships.
struct Berth {
  float along;
  const char* inboard;
  const char* outboard;
  bool battleships;
};
const Berth kBerths[] = {
    {0.98f, "NEVADA", nullptr, true},         {0.82f, "ARIZONA", "VESTAL", true},
    {0.64f, "TENNESSEE", "W VIRGINIA", true}, {0.46f, "MARYLAND", "OKLAHOMA", true},
    {0.27f, "NEOSHO", nullptr, false},        {0.06f, "CALIFORNIA", nullptr, true},
};

// A route of the attack: a dashed red line with an arrowhead at its end (km points).
void DrawRoute(Canvas& canvas, const std::vector<Point>& km) {
  std::vector<Point> line;
  for (const Point& p : SmoothOpen(km, 12)) line.push_back(Km(p));
  Mask dashes, head;
  float run = 0;
  for (size_t k = 0; k + 1 < line.size(); ++k) {
    const float len = Length(line[k + 1] - line[k]);
    if (std::fmod(run, 7.0f) < 4.5f) FillStroke(dashes, {line[k], line[k + 1]}, 1.3f);
    run += len;
  }
  const Point tip = line.back(), back = line[line.size() - 4];
  const Point d = (tip - back) * (1.0f / Length(tip - back));
  const Point n{-d.y, d.x};
  Fill(head, {{tip + d * 1.5f, tip - d * 4 + n * 2.6f, tip - d * 4 - n * 2.6f}});
  for (size_t k = 0; k < dashes.v.size(); ++k) dashes.v[k] = std::max(dashes.v[k], head.v[k]);
  canvas.Blend(Dilate(dashes, 0.5f), Colour{10, 3, 3}, 0.7f);
  canvas.Blend(dashes, Colour{58, 15, 11});
}

// A dark panel in the margin, with a thin light frame; screen units.
void DrawPanel(Canvas& canvas, float x0, float y0, float x1, float y1) {
  Mask frame, inside;
  Fill(frame, {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}});
  Fill(inside, {{{x0 + 1, y0 + 1}, {x1 - 1, y0 + 1}, {x1 - 1, y1 - 1}, {x0 + 1, y1 - 1}}});
  canvas.Blend(frame, Colour{40, 38, 30}, 0.9f);
  canvas.Blend(inside, Colour{3, 6, 10}, 0.9f);
}

// Battleship Row as a diagram in the margin: the row turned upright, its north-east end at
// the top, the island's shore on the left and every ship with its name beside it.
constexpr float kRowTop = 52, kRowBottom = 146;
float BerthY(float along) { return kRowBottom - 6 - along * (kRowBottom - kRowTop - 12); }
void DrawRowDiagram(Canvas& canvas) {
  DrawPanel(canvas, kMarginX - 2, 35, kWidth - 1, kRowBottom + 2);
  Mask island, quays, ships;
  Fill(island, {{{kMarginX, kRowTop - 2},
                 {kMarginX + 4, kRowTop - 2},
                 {kMarginX + 5, kRowBottom - 4},
                 {kMarginX + 3, kRowBottom},
                 {kMarginX, kRowBottom}}});
  canvas.Blend(island, Colour{30, 36, 20});
  for (const Berth& b : kBerths) {
    const float y = BerthY(b.along);
    Fill(quays, {{{kMarginX + 5, y - 0.5f},
                  {kMarginX + 7, y - 0.5f},
                  {kMarginX + 7, y + 0.5f},
                  {kMarginX + 5, y + 0.5f}}});
    const float length = b.battleships ? 9.5f : 8.0f;
    Fill(ships, {Hull({kMarginX + 8.2f, y}, length, 2.2f, -kPi / 2)});
    if (b.outboard != nullptr)
      Fill(ships, {Hull({kMarginX + 11.0f, y + 0.4f},
                        b.outboard[0] == 'V' && b.outboard[1] == 'E' ? 7.5f : length, 2.2f, -kPi / 2)});
  }
  canvas.Blend(quays, Colour{40, 38, 30});
  canvas.Blend(ships, Colour{46, 46, 44});
}

Picture DrawMap() {
  Canvas canvas;
  canvas.Paint(LandAt);

  Mask sea, harbour;
  Fill(sea, {Shore(kSea, 0.12f, 2)});
  Fill(harbour, {Shore(kEastLoch, 0.1f, 3)});
  Fill(harbour, {Shore(kMiddleLoch, 0.1f, 4)});
  Fill(harbour, {Shore(kWestLoch, 0.15f, 5)});
  Fill(harbour, {Shore(kSoutheastLoch, 0.03f, 6)});
  Fill(harbour, {KmContour(kChannel)});
  Mask island;
  Fill(island, {Shore(kFordIsland, 0.03f, 7)});
  for (size_t k = 0; k < harbour.v.size(); ++k) harbour.v[k] = std::min(harbour.v[k], 1 - island.v[k]);
  Mask water = sea;
  for (size_t k = 0; k < water.v.size(); ++k) water.v[k] = std::max(sea.v[k], harbour.v[k]);
  const Mask nearLand = Blur(water, 3.0f);
  canvas.Blend(sea, [&](float sx, float sy) {
    const int i = std::min(kCanvasW - 1, static_cast<int>(sx * kSub)),
              j = std::min(kCanvasH - 1, static_cast<int>(sy * kSub));
    return SeaWaterAt(sx, sy, Clamp01((1 - nearLand.At(i, j)) * 2.4f));
  });
  canvas.Blend(harbour, HarbourWaterAt);
  // Every shore drawn as a printed map draws it: a dark line on the land side.
  canvas.Blend(Subtract(Dilate(water, 0.45f), water), Colour{10, 15, 11}, 0.75f);

  // Towns: Honolulu, Pearl City, Aiea, Waipahu, Ewa, Schofield Barracks, Wahiawa.
  DrawTown(canvas,
           {{7.6f, 1.0f},
            {10.5f, 1.9f},
            {13.5f, 1.7f},
            {17.5f, 0.7f},
            {20.5f, -1},
            {22, -4},
            {16.3f, -3.3f},
            {12.5f, -1.4f},
            {10, 0}},
           0.22f, 0.35f);
  DrawTown(canvas, {{-0.1f, 8.9f}, {0.9f, 9.1f}, {1.1f, 9.8f}, {0.1f, 10.0f}, {-0.5f, 9.5f}}, 0.16f, 0.6f);
  DrawTown(canvas, {{3.6f, 8.4f}, {4.6f, 8.3f}, {4.9f, 9.0f}, {3.9f, 9.2f}}, 0.16f, 0.5f);
  DrawTown(canvas, {{-3.7f, 7.7f}, {-2.6f, 7.6f}, {-2.5f, 8.6f}, {-3.5f, 8.8f}}, 0.16f, 0.3f);
  DrawTown(canvas, {{-6.7f, 4.3f}, {-5.9f, 4.2f}, {-5.8f, 4.9f}, {-6.6f, 5.0f}}, 0.16f, 0.1f);
  DrawTown(canvas, {{-11.6f, 19.3f}, {-9.4f, 19.3f}, {-9.0f, 21.0f}, {-11.6f, 21.0f}}, 0.22f, 0.0f);
  DrawTown(canvas, {{-6.1f, 19.9f}, {-4.6f, 19.8f}, {-4.4f, 21.0f}, {-6.2f, 21.0f}}, 0.16f, 0.2f);

  // Roads: the highway round the harbour from Honolulu to Wahiawa, and the road to Ewa.
  {
    Mask roads;
    for (const std::vector<Point>& road :
         {std::vector<Point>{{10.5f, 0.5f},
                             {7.0f, 2.6f},
                             {4.3f, 4.2f},
                             {3.9f, 6.5f},
                             {4.3f, 8.0f},
                             {2.5f, 9.1f},
                             {0.5f, 10.3f},
                             {-2.0f, 9.4f},
                             {-3.2f, 9.6f},
                             {-4.8f, 12.5f},
                             {-5.4f, 16.0f},
                             {-6.2f, 19.0f},
                             {-6.0f, 21.0f}},
          std::vector<Point>{
              {-3.2f, 9.6f}, {-5.8f, 7.5f}, {-6.4f, 5.0f}, {-8.0f, 3.2f}, {-9.5f, 2.0f}, {-12, 1.0f}},
          std::vector<Point>{{3.3f, 3.6f}, {4.3f, 4.2f}}}) {
      std::vector<Point> line;
      for (const Point& p : SmoothOpen(road, 8)) line.push_back(Km(p));
      FillStroke(roads, line, 0.7f);
    }
    canvas.Blend(roads, Colour{48, 44, 34}, 0.7f);
  }

  // The Navy Yard with its dry docks, the submarine base and the tank farm.
  canvas.Draw(
      {KmContour(SmoothClosed(
          {{0.75f, 3.2f}, {1.5f, 3.2f}, {2.6f, 4.0f}, {2.2f, 4.4f}, {1.6f, 4.05f}, {1.0f, 3.6f}}, 3))},
      Colour{38, 37, 34});
  {
    Mask docks;
    for (float t : {0.3f, 0.5f, 0.7f}) {
      const Point p = Km(Point{1.0f, 3.62f} + Point{1.1f, 0.8f} * t);
      Fill(docks, {{{p.x - 0.5f, p.y - 0.3f},
                    {p.x + 1.0f, p.y + 1.6f},
                    {p.x + 1.9f, p.y + 1.0f},
                    {p.x + 0.4f, p.y - 0.9f}}});
    }
    canvas.Blend(docks, Colour{10, 21, 33});
    Mask tanks;
    for (int k = 0; k < 12; ++k)
      Fill(tanks, {Circle(Km(3.1f + 0.24f * (k % 4) + 0.1f * (k / 4), 5.45f + 0.24f * (k / 4)), 0.9f, 10)});
    canvas.Blend(tanks, Colour{46, 45, 42});
  }

  // Airfields: Hickam, Ewa, Wheeler (a grass field), and Ford Island's.
  DrawAirfield(
      canvas, {{{0.7f, 0.8f}, {3.9f, 1.0f}, {3.8f, 2.9f}, {2.4f, 3.4f}, {1.2f, 3.0f}},
               {{{1.1f, 1.05f}, {3.5f, 2.85f}}, {{1.0f, 2.6f}, {3.6f, 1.15f}}, {{0.9f, 1.6f}, {3.8f, 1.75f}}},
               {1.3f, 3.05f},
               {2.5f, 3.38f},
               5,
               false});
  DrawAirfield(canvas, {{{-8.8f, 1.4f}, {-7.5f, 1.3f}, {-7.4f, 2.6f}, {-8.7f, 2.7f}},
                        {{{-8.6f, 1.5f}, {-7.6f, 2.5f}}, {{-8.7f, 2.1f}, {-7.5f, 1.9f}}},
                        {-8.5f, 2.75f},
                        {-7.8f, 2.7f},
                        3,
                        false});
  DrawAirfield(canvas, {{{-8.6f, 18.3f}, {-6.5f, 18.2f}, {-6.3f, 19.4f}, {-8.3f, 19.6f}},
                        {},
                        {-8.2f, 18.25f},
                        {-6.7f, 18.15f},
                        6,
                        true});
  {
    Mask ground;
    Fill(ground, {Shore(kFordIsland, 0.03f, 7)});
    canvas.Blend(ground, Colour{31, 36, 21});
    // The landing field covered most of the island; the hangars and ramps faced the Navy Yard.
    canvas.Draw(
        {KmContour(SmoothClosed(
            {{0.55f, 5.45f}, {1.3f, 5.95f}, {1.2f, 6.35f}, {0.5f, 6.55f}, {-0.1f, 6.2f}, {-0.15f, 5.75f}},
            3))},
        Colour{38, 39, 27});
    Mask strips;
    FillStroke(strips, {Km(0.0f, 5.75f), Km(1.2f, 6.2f)}, 1.8f);
    FillStroke(strips, {Km(0.35f, 6.45f), Km(0.75f, 5.55f)}, 1.8f);
    canvas.Blend(strips, Colour{50, 49, 44});
    Mask hangars;
    for (int k = 0; k < 3; ++k) {
      const Point c = Km(0.35f + 0.2f * k, 5.22f + 0.1f * k);
      Fill(hangars,
           {{{c.x - 1, c.y - 0.8f}, {c.x + 1, c.y - 0.8f}, {c.x + 1, c.y + 0.8f}, {c.x - 1, c.y + 0.8f}}});
    }
    canvas.Blend(hangars, Colour{18, 17, 17});
  }
  // The battleships, larger than life so that they read as ships.
  {
    Mask ships;
    const Point a = Km(kRowSouthWest), b = Km(kRowNorthEast), dir = b - a;
    const float heading = std::atan2(-dir.y / kAspect, dir.x);
    const Point out{std::sin(heading) * 1.3f, std::cos(heading) * 1.3f * kAspect};
    for (const Berth& berth : kBerths) {
      const Point c = a + dir * berth.along;
      Fill(ships, {Hull(c, berth.battleships ? 3.4f : 2.8f, 1.1f, heading + kPi)});
      if (berth.outboard != nullptr) Fill(ships, {Hull(c + out, 3.2f, 1.1f, heading + kPi)});
    }
    canvas.Blend(Dilate(ships, 0.35f), Colour{4, 8, 12}, 0.8f);
    canvas.Blend(ships, Colour{48, 48, 46});
  }

  // The attack: down the central plain to Wheeler and round to Battleship Row from the east,
  // in from the west on Ewa.
  DrawRoute(canvas, {{-4.4f, 23}, {-4.5f, 20.2f}, {-5.4f, 19.0f}, {-6.1f, 18.9f}});
  DrawRoute(
      canvas,
      {{-3.4f, 23}, {-2.6f, 15}, {2.6f, 12.4f}, {5.2f, 10.0f}, {5.2f, 7.0f}, {3.5f, 5.5f}, {2.35f, 5.6f}});
  DrawRoute(canvas, {{-13, 9}, {-10.8f, 6.5f}, {-9.4f, 4.3f}, {-8.4f, 2.9f}});
  DrawRoute(canvas, {{15, 10}, {10, 6.0f}, {6.3f, 3.0f}, {4.1f, 2.2f}});

  {
    Mask key;
    FillStroke(key, {{4, 189.5f}, {8, 189.5f}}, 1.3f);
    FillStroke(key, {{10, 189.5f}, {13, 189.5f}}, 1.3f);
    Fill(key, {{{17, 189.5f}, {13, 186.9f}, {13, 192.1f}}});
    canvas.Blend(Dilate(key, 0.5f), Colour{10, 3, 3}, 0.7f);
    canvas.Blend(key, Colour{58, 15, 11});
  }

  DrawRowDiagram(canvas);
  DrawPanel(canvas, kMarginX - 2, 1, kWidth - 1, 31);

  std::vector<std::pair<uint8_t, Dac>> fixed = CommonEntries();
  fixed.push_back({kInkDark, {2, 4, 6}});
  fixed.push_back({kInkPale, {56, 55, 46}});
  fixed.push_back({kInkGold, {63, 52, 22}});
  fixed.push_back({kInkRed, {60, 16, 12}});
  fixed.push_back({kInkWater, {34, 48, 60}});
  // The spare fixed entries stay dark: they lie below white's index 15, and nothing there may
  // come as near white as 15 itself.
  for (uint8_t k = kInkWater + 1; k < kWhite; ++k) fixed.push_back({k, {2, 4, 6}});
  Picture pic = Quantise(canvas.Reduce(), fixed, 0.25f);

  // Labels are placed by eye, in screen pixels, clear of the side menu (x 60-259, y 5-29).
  Lettering text(pic);
  struct Place {
    int x, y;
    const char* name;
    uint8_t ink;
  };
  const Place places[] = {
      // The places the missions name, in white.
      {3, 16, "WHEELER FIELD", kWhite},
      {6, 157, "EWA MCAS", kWhite},
      {100, 89, "FORD ISLAND", kWhite},
      {153, 120, "BATTLESHIP ROW", kWhite},
      {182, 159, "HICKAM FIELD", kWhite},
      // The rest in paler inks.
      {152, 131, "NAVY YARD", kInkPale},
      {49, 112, "WEST LOCH", kInkWater},
      {104, 58, "PEARL CITY", kInkPale},
      {160, 69, "AIEA", kInkPale},
      {272, 170, "HONOLULU", kInkPale},
      {150, 189, "MAMALA BAY", kInkWater},
      {3, 60, "WAIANAE", kInkPale},
      {3, 67, "RANGE", kInkPale},
      // The key to the red routes.
      {19, 183, "ROUTES OF", kInkPale},
      {19, 190, "THE ATTACK", kInkPale},
      {196, 56, "KOOLAU RANGE", kInkPale},
  };
  for (const Place& p : places) text.Label(p.x, p.y, p.name, p.ink);

  text.Shadowed(kMarginX + 2, 4, "PEARL HARBOR", kInkGold);
  text.Shadowed(kMarginX + 2, 13, "OAHU, T.H.", kInkPale);
  text.Shadowed(kMarginX + 2, 22, "7 DEC 1941", kInkPale);

  text.Shadowed(kMarginX + 1, 38, "BATTLESHIP", kInkGold);
  text.Shadowed(kMarginX + 1, 45, "ROW", kInkGold);
  for (const Berth& b : kBerths) {
    const int y = static_cast<int>(std::lround(BerthY(b.along)));
    const int x = static_cast<int>(kMarginX) + 15;
    if (b.outboard == nullptr) {
      text.Shadowed(x, y - 3, b.inboard, b.battleships ? kWhite : kInkPale);
    } else {
      text.Shadowed(x, y - 6, b.inboard, kWhite);
      text.Shadowed(x, y + 1, b.outboard, b.outboard[0] == 'V' && b.outboard[1] == 'E' ? kInkPale : kWhite);
    }
  }
  return pic;
}

// ---- Output ---------------------------------------------------------------------------------

// The file keeps 8-bit components and the loader drops their two low bits. Each 6-bit value
// is stored as the screen shows it (0 as 0, 63 as 255, the same expansion the hosts use), so
// any picture viewer shows the file in the program's own colours, and the loader's shift still
// gives back exactly the 6-bit value.
std::vector<uint8_t> FilePalette(const Picture& pic) {
  std::vector<uint8_t> out;
  for (const Dac& d : pic.palette)
    for (uint8_t v : {d.r, d.g, d.b}) out.push_back(pc::ExpandComponent(v));
  return out;
}

bool WritePcx(const std::string& path, const Picture& pic) {
  const std::vector<uint8_t> bytes = pcx::Encode(pic.pixels.data(), kWidth, kHeight, FilePalette(pic).data());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::cerr << path << ": cannot write\n";
  return static_cast<bool>(out);
}

// As the screen shows it: through the DAC, with the same expansion of 6-bit components.
bool WritePreview(const std::string& path, const Picture& pic) {
  pc::Frame frame;
  for (int k = 0; k < kWidth * kHeight; ++k) {
    const Dac d = pic.palette[pic.pixels[k]];
    frame[k * 3] = pc::ExpandComponent(d.r);
    frame[k * 3 + 1] = pc::ExpandComponent(d.g);
    frame[k * 3 + 2] = pc::ExpandComponent(d.b);
  }
  std::string error;
  if (!pc::WritePng(path, frame, true, &error)) {
    std::cerr << path << ": " << error << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: make_pictures DATA_DIR [PREVIEW_DIR]\n";
    return 2;
  }
  const std::string data = argv[1];
  const std::string previews = argc == 3 ? argv[2] : "";
  struct Job {
    const char* name;
    Picture (*draw)();
  };
  for (const Job& job : {Job{"main", DrawTitle}, Job{"pearl", DrawMap}}) {
    const Picture pic = job.draw();
    if (!WritePcx(data + "/" + job.name + ".pcx", pic)) return 1;
    if (!previews.empty() && !WritePreview(previews + "/" + job.name + ".png", pic)) return 1;
  }
  return 0;
}
