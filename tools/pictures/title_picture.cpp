// Dawn over the Pacific: a carrier dark against the rising sun, a flight of aircraft climbing
// away overhead, the sea catching the light, and the name across the water. The upper left,
// where the main menu opens, is left as quiet sky.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/pictures/labels.h"
#include "tools/pictures/palette.h"
#include "tools/pictures/raster.h"
#include "tools/pictures/scenes.h"

namespace pictures {
namespace {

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

}  // namespace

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

}  // namespace pictures
