// The three scaling modes: the integer block rule, where the picture goes in each mode, and the
// pointer's mapping to screen pixels and back in each.
#include <gtest/gtest.h>

#include "hosts/common/picture_layout.h"

namespace window_host {
namespace {

TEST(Scaling, IntegerBlocksAreTheNearestToTheVgaPixelShapeThenTheLargest) {
  const struct {
    int outW, outH;
    Point block;
  } cases[] = {
      // Exactly the VGA shape.
      {1600, 1200, {5, 6}},
      {1280, 1024, {4, 5}},
      // 4 x 5 needs 1000 lines; 3 x 4 is nearer the shape than 4 x 4.
      {1280, 960, {3, 4}},
      {320, 200, {1, 1}},
      {320, 240, {1, 1}},
      {640, 480, {2, 2}},
      {960, 720, {3, 3}},
      {1920, 1080, {4, 5}},
      // Twice the exact shape beats the exact shape once.
      {3200, 2400, {10, 12}},
      // Smaller than the screen: one pixel each, cut by the window.
      {100, 80, {1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(IntegerBlock(c.outW, c.outH), c.block) << c.outW << "x" << c.outH;
}

TEST(Scaling, ThePictureIsTheFourByThreeFitTheCentredBlocksOrTheWholeOutput) {
  EXPECT_EQ(PictureRect(1280, 1024, Scaling::Sharp), (Rect{0, 32, 1280, 960}));
  EXPECT_EQ(PictureRect(1280, 1024, Scaling::Integer), (Rect{0, 12, 1280, 1000}));
  EXPECT_EQ(PictureRect(1600, 1200, Scaling::Integer), (Rect{0, 0, 1600, 1200}));
  EXPECT_EQ(PictureRect(1000, 700, Scaling::Integer), (Rect{20, 50, 960, 600}));
  EXPECT_EQ(PictureRect(1280, 1024, Scaling::Stretch), (Rect{0, 0, 1280, 1024}));
  EXPECT_EQ(PictureRect(700, 525, Scaling::Sharp), FitPicture(700, 525));
}

TEST(Scaling, ThePointerMapsToTheScreenPixelUnderItAndBackInEveryMode) {
  const struct {
    int winW, winH, outW, outH;
  } windows[] = {
      {1280, 1024, 1280, 1024}, {1000, 700, 1000, 700}, {640, 512, 1280, 1024}, {333, 251, 333, 251}};
  for (const Scaling scaling : {Scaling::Sharp, Scaling::Integer, Scaling::Stretch}) {
    for (const auto& w : windows) {
      for (int sy = 0; sy < 200; sy += 7) {
        for (int sx = 0; sx < 320; sx += 11) {
          const Point at = ScreenToWindow(sx, sy, w.winW, w.winH, w.outW, w.outH, scaling);
          EXPECT_TRUE(OverPicture(at.x, at.y, w.winW, w.winH, w.outW, w.outH, scaling));
          EXPECT_EQ(WindowToScreen(at.x, at.y, w.winW, w.winH, w.outW, w.outH, scaling), (Point{sx, sy}))
              << ScalingName(scaling) << " " << w.winW << "x" << w.winH << " at " << sx << "," << sy;
        }
      }
    }
  }
  // In integer scaling the borders are no picture, and a pointer there takes the nearest edge.
  EXPECT_FALSE(OverPicture(640, 5, 1280, 1024, 1280, 1024, Scaling::Integer));
  EXPECT_TRUE(OverPicture(640, 12, 1280, 1024, 1280, 1024, Scaling::Integer));
  EXPECT_EQ(WindowToScreen(640, 1020, 1280, 1024, 1280, 1024, Scaling::Integer), (Point{160, 199}));
  EXPECT_EQ(WindowToScreen(7, 16, 1280, 1024, 1280, 1024, Scaling::Integer), (Point{1, 0}));
  EXPECT_TRUE(OverPicture(0, 0, 1280, 1024, 1280, 1024, Scaling::Stretch));
}

TEST(Scaling, NamesReadAndWriteTheSame) {
  for (const Scaling scaling : {Scaling::Sharp, Scaling::Integer, Scaling::Stretch})
    EXPECT_EQ(ScalingNamed(ScalingName(scaling)), scaling);
  EXPECT_EQ(ScalingNamed("blurry"), std::nullopt);
  EXPECT_EQ(ScalingNamed("Sharp"), std::nullopt);
}

}  // namespace
}  // namespace window_host
