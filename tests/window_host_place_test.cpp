// Where the window's frame opens: the kept corner, pulled onto the display that shows most of it,
// or centred when no display shows it any more.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/sdl/window_place.h"

namespace window_host {
namespace {

// A 1920 x 1080 display with a 32-point panel at its foot, and a 1366 x 768 one to its right.
const DisplayArea kWide{{0, 0, 1920, 1080}, {0, 0, 1920, 1048}};
const DisplayArea kSmall{{1920, 0, 1366, 768}, {1920, 0, 1366, 768}};

struct Case {
  std::string name;
  Point saved, frame;
  std::vector<DisplayArea> displays;
  std::optional<Point> corner;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FrameCornerTest : public ::testing::TestWithParam<Case> {};

TEST_P(FrameCornerTest, Corner) {
  const Case& c = GetParam();
  const std::optional<Point> corner = FrameCorner(c.saved, c.frame, c.displays);
  ASSERT_EQ(corner.has_value(), c.corner.has_value());
  if (corner) {
    EXPECT_EQ(corner->x, c.corner->x);
    EXPECT_EQ(corner->y, c.corner->y);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, FrameCornerTest,
    ::testing::Values(
        Case{"inside stays exactly", {80, 100}, {962, 741}, {kWide}, Point{80, 100}},
        Case{"the display's own corner stays", {0, 0}, {962, 741}, {kWide}, Point{0, 0}},
        Case{"past the right edge is pulled left", {1500, 100}, {962, 741}, {kWide}, Point{958, 100}},
        Case{"into the panel is pulled up", {80, 500}, {962, 741}, {kWide}, Point{80, 307}},
        Case{"above and left of the display", {-300, -40}, {962, 741}, {kWide}, Point{0, 0}},
        Case{"larger than the usable part: its top left corner shows",
             {200, 200},
             {2000, 1200},
             {kWide},
             Point{0, 0}},
        Case{"mostly on the second display: kept on it",
             {2200, 300},
             {962, 741},
             {kWide, kSmall},
             Point{2200, 27}},
        Case{"across both, more on the first", {1200, 0}, {962, 741}, {kWide, kSmall}, Point{958, 0}},
        Case{"across both, more on the second", {1800, 0}, {962, 741}, {kWide, kSmall}, Point{1920, 0}},
        Case{"its display is gone", {2200, 300}, {962, 741}, {kWide}, std::nullopt},
        Case{"no display at all", {0, 0}, {962, 741}, {}, std::nullopt},
        Case{"an empty usable part counts as the whole display",
             {1500, 900},
             {640, 480},
             {DisplayArea{{0, 0, 1920, 1080}, {}}},
             Point{1280, 600}}));

}  // namespace
}  // namespace window_host
