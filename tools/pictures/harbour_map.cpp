// Southern Oahu from the Ewa plain to Honolulu and north to Wheeler Field, north up, drawn
// from kilometre coordinates: x east and y north of the mouth of the harbour's entrance
// channel. Everything a mission names is on it: the lochs, Ford Island with the battleships
// moored along its south-east shore, and the four airfields, with the routes the attack took.
// The side menu covers the top middle of the screen and the mission list the middle, so the
// place names keep clear of the side menu, and the right-hand margin, which stays in view
// behind the mission list, repeats Battleship Row with the names of its ships.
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

}  // namespace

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

}  // namespace pictures
