// The software renderer's sharp enlargement against the plain definition: the frame enlarged to
// the whole-multiple stage, then sampled bilinearly at each output pixel's centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "hosts/common/picture_layout.h"
#include "hosts/sdl/sharp_scaler.h"

namespace window_host {
namespace {

// The output pixel as defined; inside is set when both samples along each axis fall in one
// screen pixel's block, where the answer is that pixel and nothing else.
uint32_t Reference(const pc::FrameXrgb& frame, Point stage, int w, int h, int x, int y, bool& inside) {
  const int kx = stage.x / 320, ky = stage.y / 200;
  auto at = [](int i, int stageLength, int outLength) {
    return std::clamp((i + 0.5) * stageLength / outLength - 0.5, 0.0, stageLength - 1.0);
  };
  const double u = at(x, stage.x, w), v = at(y, stage.y, h);
  const int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
  const int u1 = std::min(u0 + 1, stage.x - 1), v1 = std::min(v0 + 1, stage.y - 1);
  const double fu = u - u0, fv = v - v0;
  inside = (fu == 0 || u0 / kx == u1 / kx) && (fv == 0 || v0 / ky == v1 / ky);
  auto px = [&](int su, int sv, int shift) {
    return static_cast<double>((frame[static_cast<size_t>(sv / ky * 320 + su / kx)] >> shift) & 0xFF);
  };
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const double top = px(u0, v0, shift) * (1 - fu) + px(u1, v0, shift) * fu;
    const double bottom = px(u0, v1, shift) * (1 - fu) + px(u1, v1, shift) * fu;
    out |= static_cast<uint32_t>(std::lround(top * (1 - fv) + bottom * fv)) << shift;
  }
  return out;
}

int WorstChannel(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {16, 8, 0})
    worst = std::max(worst,
                     std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

TEST(SharpScaler, MatchesTheStageSampledBilinearlyEverywhereAndKeepsBlocksExact) {
  auto frame = std::make_unique<pc::FrameXrgb>();
  std::mt19937 random(7);
  for (auto& p : *frame) p = random() & 0xFFFFFF;
  SharpScaler scaler;
  struct Size {
    int w, h;
  };
  // A window's 4:3 picture at several sizes, a stretched one, and one barely over the stage.
  for (const Size s : {Size{960, 720}, Size{1280, 960}, Size{933, 700}, Size{800, 600}, Size{1920, 1080},
                       Size{321, 201}, Size{640, 400}}) {
    const Point stage = SharpStageSize(Rect{0, 0, s.w, s.h});
    const int pitch = s.w + 3;
    std::vector<uint32_t> out(static_cast<size_t>(pitch) * s.h, 0xDEADBEEF);
    scaler.Scale(*frame, stage, s.w, s.h, out.data(), pitch);
    int worst = 0, exactMisses = 0;
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        const uint32_t got = out[static_cast<size_t>(y) * pitch + x];
        bool inside = false;
        const uint32_t want = Reference(*frame, stage, s.w, s.h, x, y, inside);
        worst = std::max(worst, WorstChannel(got, want));
        if (inside && got != want) ++exactMisses;
      }
    EXPECT_LE(worst, 1) << s.w << "x" << s.h;
    EXPECT_EQ(exactMisses, 0) << s.w << "x" << s.h;
    for (int y = 0; y < s.h; ++y)
      for (int x = s.w; x < pitch; ++x)
        ASSERT_EQ(out[static_cast<size_t>(y) * pitch + x], 0xDEADBEEFu) << "written past the row's end";
  }
}

TEST(SharpScaler, AFrameOfOneColourStaysThatColourAtEveryPixel) {
  auto frame = std::make_unique<pc::FrameXrgb>();
  frame->fill(0x12AB34);
  SharpScaler scaler;
  std::vector<uint32_t> out(1000 * 700);
  scaler.Scale(*frame, SharpStageSize(Rect{0, 0, 1000, 700}), 1000, 700, out.data(), 1000);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint32_t p) { return p == 0x12AB34; }));
}

// A change to some of the frame's rows, enlarged again only in the rows that show them, leaves
// the picture exactly as enlarging the whole changed frame does.
TEST(SharpScaler, EnlargingOnlyTheRowsThatShowAChangeGivesTheWholeChangedPicture) {
  auto before = std::make_unique<pc::FrameXrgb>();
  std::mt19937 random(11);
  for (auto& p : *before) p = random() & 0xFFFFFF;
  struct Band {
    int begin, end;
  };
  const Band bands[] = {{0, 1}, {199, 200}, {57, 58}, {40, 73}, {0, 200}, {120, 121}, {13, 200}};
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{960, 720}, Size{933, 700}, Size{1920, 1080}, Size{321, 201}, Size{640, 400}}) {
    SharpScaler scaler;
    const Point stage = SharpStageSize(Rect{0, 0, s.w, s.h});
    std::vector<uint32_t> shown(static_cast<size_t>(s.w) * s.h);
    scaler.Scale(*before, stage, s.w, s.h, shown.data(), s.w);
    for (const Band b : bands) {
      auto after = std::make_unique<pc::FrameXrgb>(*before);
      for (int y = b.begin; y < b.end; ++y)
        for (int x = 0; x < 320; ++x) (*after)[static_cast<size_t>(y) * 320 + x] = random() & 0xFFFFFF;
      std::vector<uint32_t> part = shown;
      const auto [first, last] = scaler.RowsShowing(stage, s.w, s.h, b.begin, b.end);
      ASSERT_LT(first, last) << s.w << "x" << s.h << " rows " << b.begin << "-" << b.end;
      scaler.Scale(*after, stage, s.w, s.h, part.data() + static_cast<size_t>(first) * s.w, s.w, first, last);
      std::vector<uint32_t> whole(shown.size());
      scaler.Scale(*after, stage, s.w, s.h, whole.data(), s.w);
      ASSERT_TRUE(part == whole) << s.w << "x" << s.h << " rows " << b.begin << "-" << b.end;
      // And not much more than those rows: a picture row per frame row and a neighbour.
      const int perRow = (s.h + 199) / 200;
      EXPECT_LE(last - first, (b.end - b.begin + 2) * perRow)
          << s.w << "x" << s.h << " rows " << b.begin << "-" << b.end;
    }
  }
}

}  // namespace
}  // namespace window_host
