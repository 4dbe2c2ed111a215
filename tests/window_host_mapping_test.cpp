// Where the screen sits in the window and where the pointer lands on it, for windows of every
// shape, plain and HiDPI.
#include <gtest/gtest.h>

#include "hosts/common/picture_layout.h"

namespace window_host {
namespace {

struct FitCase {
  int outW, outH;
  Rect picture;
};

TEST(PictureLayout, TheLargestCentredFourByThreeRectangle) {
  const FitCase cases[] = {
      {640, 480, {0, 0, 640, 480}},  // exactly 4:3
      {960, 720, {0, 0, 960, 720}},
      {800, 480, {80, 0, 640, 480}},  // wide: bars left and right
      {640, 600, {0, 60, 640, 480}},  // tall: bars above and below
      {1920, 1080, {240, 0, 1440, 1080}},
      {1366, 768, {171, 0, 1024, 768}},    // odd bar widths round down on the left
      {2560, 1600, {213, 0, 2133, 1600}},  // a height that is no multiple of 3
      {321, 240, {0, 0, 320, 240}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const FitCase& c : cases) EXPECT_EQ(FitPicture(c.outW, c.outH), c.picture) << c.outW << "x" << c.outH;
}

TEST(PictureLayout, TheSharpStageIsTheLargestWholeMultipleThatFits) {
  struct Case {
    Rect picture;
    Point stage;
  };
  const Case cases[] = {
      {{0, 0, 640, 480}, {640, 400}},  // 2 x 2, then rows stretched by 1.2
      {{0, 0, 960, 720}, {960, 600}},
      {{240, 0, 1440, 1080}, {1280, 1000}},  // 4 across, 5 down: the two factors differ
      {{0, 0, 1600, 1200}, {1600, 1200}},    // 5 x 6 fills it: no smooth stage at all
      {{0, 0, 320, 240}, {320, 200}},
      {{0, 0, 200, 150}, {320, 200}},  // smaller than the screen: never below one
  };
  for (const Case& c : cases)
    EXPECT_EQ(SharpStageSize(c.picture), c.stage) << c.picture.w << "x" << c.picture.h;
}

struct WindowCase {
  int winW, winH, outW, outH;
};

// Plain windows of several shapes, odd sizes, and HiDPI ones whose output has more pixels
// than the window has points.
const WindowCase kWindows[] = {
    {640, 480, 640, 480},   {960, 720, 960, 720},    {800, 480, 800, 480}, {640, 600, 640, 600},
    {1366, 768, 1366, 768}, {333, 251, 333, 251},    {320, 240, 320, 240}, {1024, 768, 2048, 1536},
    {900, 560, 1800, 1120}, {1280, 720, 2560, 1440},
};

TEST(PictureLayout, EveryScreenPixelsCentreMapsBackToThatPixel) {
  for (const WindowCase& w : kWindows) {
    int wrong = 0;
    for (int sy = 0; sy < 200; ++sy)
      for (int sx = 0; sx < 320; ++sx) {
        const Point at = ScreenToWindow(sx, sy, w.winW, w.winH, w.outW, w.outH);
        const Point back = WindowToScreen(at.x, at.y, w.winW, w.winH, w.outW, w.outH);
        if (back != Point{sx, sy} && wrong++ < 3)
          ADD_FAILURE() << w.winW << "x" << w.winH << " (" << w.outW << "x" << w.outH << "): pixel " << sx
                        << "," << sy << " -> point " << at.x << "," << at.y << " -> pixel " << back.x << ","
                        << back.y;
      }
  }
}

TEST(PictureLayout, PointsMapToThePixelUnderThemAcrossTheWholePicture) {
  // 800 x 480: the picture is 640 x 480 from x 80, two window columns and 2.4 rows a pixel.
  EXPECT_EQ(WindowToScreen(80, 0, 800, 480, 800, 480), (Point{0, 0}));
  EXPECT_EQ(WindowToScreen(81, 1, 800, 480, 800, 480), (Point{0, 0}));
  EXPECT_EQ(WindowToScreen(81, 2, 800, 480, 800, 480), (Point{0, 1}));
  EXPECT_EQ(WindowToScreen(82, 3, 800, 480, 800, 480), (Point{1, 1}));
  EXPECT_EQ(WindowToScreen(719, 479, 800, 480, 800, 480), (Point{319, 199}));
  // HiDPI: one point is two output pixels, so point 40 is output pixels 80-81, screen pixel 0.
  EXPECT_EQ(WindowToScreen(40, 0, 400, 240, 800, 480), (Point{0, 0}));
  EXPECT_EQ(WindowToScreen(359, 239, 400, 240, 800, 480), (Point{319, 199}));
}

TEST(PictureLayout, APointerOffThePictureTakesTheNearestEdgePixel) {
  struct Case {
    int wx, wy;
    Point screen;
  };
  // 1000 x 600: the picture is 800 x 600 from x 100.
  const Case cases[] = {
      {0, 300, {0, 100}},      // left bar
      {99, 0, {0, 0}},         // the bar's last column
      {950, 599, {319, 199}},  // right bar
      {-40, -40, {0, 0}},      // outside the window (the pointer is held while a button is down)
      {5000, 5000, {319, 199}}, {500, -1, {160, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowToScreen(c.wx, c.wy, 1000, 600, 1000, 600), c.screen) << c.wx << "," << c.wy;
}

TEST(PictureLayout, TheHostPointerIsOverThePictureOnlyInsideIt) {
  EXPECT_FALSE(OverPicture(79, 100, 800, 480, 800, 480));
  EXPECT_TRUE(OverPicture(80, 100, 800, 480, 800, 480));
  EXPECT_TRUE(OverPicture(719, 479, 800, 480, 800, 480));
  EXPECT_FALSE(OverPicture(720, 100, 800, 480, 800, 480));
  EXPECT_FALSE(OverPicture(300, 59, 640, 600, 640, 600));
  EXPECT_TRUE(OverPicture(300, 60, 640, 600, 640, 600));
}

TEST(PictureLayout, TheFirstWindowIsTheLargestWholeMultipleOf320By240ThatFits) {
  struct Case {
    int usableW, usableH, scale;
  };
  const Case cases[] = {
      {1024, 768, 3},  {1920, 1080, 4}, {1920, 1050, 4}, {1366, 768, 3}, {1366, 728, 2}, {1280, 1024, 4},
      {3840, 2160, 8}, {2560, 1440, 5}, {640, 480, 1},   {300, 200, 1},  {0, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InitialScale(c.usableW, c.usableH), c.scale) << c.usableW << "x" << c.usableH;
}

}  // namespace
}  // namespace window_host
