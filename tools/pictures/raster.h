#pragma once
// The raster library of the picture tool: colours in DAC units, value noise, masks and the
// canvas sampled four times finer than the screen in each direction, and the shapes filled on it.
// Positions are in screen units; round things are laid out in display units (see kAspect).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace pictures {

constexpr float kPi = 3.14159265f;
constexpr int kWidth = 320;
constexpr int kHeight = 200;
// Screen rows per display unit.
constexpr float kAspect = 5.0f / 6.0f;

// A colour in DAC units, 0 to 63 per component, as floats while drawing.
struct Colour {
  float r = 0, g = 0, b = 0;
};
inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Colour operator*(Colour a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Colour Mix(Colour a, Colour b, float t) { return a + (b - a) * t; }

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Smooth(float e0, float e1, float v);

// A colour ramp: stops at rising positions, linear in between.
struct Stop {
  float at;
  Colour colour;
};
Colour Ramp(const std::vector<Stop>& stops, float t);

struct Point {
  float x = 0, y = 0;
};
inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, float k) { return {a.x * k, a.y * k}; }
inline float Length(Point a) { return std::sqrt(a.x * a.x + a.y * a.y); }

using Contour = std::vector<Point>;
using Shape = std::vector<Contour>;  // filled even-odd, so inner contours are holes

// Value noise with a fixed hash, so every run draws the same picture.
float Hash(int x, int y, int seed);
float Noise(float x, float y, int seed);
// Fractal noise, 0 to 1 around 0.5.
float Fbm(float x, float y, int seed, int octaves = 5);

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
void Fill(Mask& mask, const Shape& shape, float value = 1.0f);

// Grows a mask by a disc of the given radius in pixels.
Mask Dilate(const Mask& in, float radius);

// Three box passes each way: close enough to a Gaussian for soft shadows and bevels.
Mask Blur(const Mask& in, float radius);

Mask Shift(const Mask& in, float dx, float dy);

Mask Subtract(const Mask& a, const Mask& b);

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
Contour SmoothClosed(const Contour& p, int steps = 8);

// An open curve through the points (Catmull-Rom, end points repeated).
std::vector<Point> SmoothOpen(const std::vector<Point>& p, int steps = 8);

// An ellipse given in screen units.
Contour Ellipse(Point centre, float rx, float ry, int sides = 48);
// A circle of the given radius in display units: on the screen an ellipse 5/6 as tall.
Contour Circle(Point centre, float radius, int sides = 48);

// A polyline of the given width (screen units) as one shape of quads and round-ish joints.
Shape Stroke(const std::vector<Point>& line, float width);
// Strokes overlap at their joints, which an even-odd fill would cut out: fill part by part.
void FillStroke(Mask& mask, const std::vector<Point>& line, float width);

// A contour mapped point by point.
Contour Map(const Contour& c, const std::function<Point(Point)>& f);

}  // namespace pictures
