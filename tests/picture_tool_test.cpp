// vortellan-pcx's steps: fitting a picture to the screen as a VGA monitor shows it, and a
// palette that keeps black at 0, white at 15 and the interface colours exactly, so that the
// result loads as a full page and the menus find every colour at distance 0.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "graphics/pcx_loader.h"
#include "graphics/screen_pages.h"
#include "tests/support/graphics_fixture.h"
#include "toolkit/interface_colours.h"
#include "tools/pcx/palette_quantise.h"
#include "tools/pcx/picture_fit.h"
#include "tools/pcx_encoder.h"

namespace {

using picture_tool::Filter;
using picture_tool::Fit;
using picture_tool::Image;

TEST(PictureFit, ThePlacementKeepsTheShapeTheMonitorShows) {
  struct Case {
    int Width, Height;
    Fit How;
    picture_tool::Placement Expect;
  };
  const Case cases[] = {
      // 16:9 cropped to its middle 4:3, or shown whole between bars 25 rows high.
      {1920, 1080, Fit::Crop, {240, 0, 1440, 1080, 0, 0, 320, 200}},
      {1920, 1080, Fit::Letterbox, {0, 0, 1920, 1080, 0, 25, 320, 150}},
      {1920, 1080, Fit::Stretch, {0, 0, 1920, 1080, 0, 0, 320, 200}},
      // 4:3 fills the screen every way.
      {640, 480, Fit::Crop, {0, 0, 640, 480, 0, 0, 320, 200}},
      {640, 480, Fit::Letterbox, {0, 0, 640, 480, 0, 0, 320, 200}},
      // The screen's own shape was drawn for its pixels: whole, though wider than 4:3 in
      // square pixels.
      {320, 200, Fit::Crop, {0, 0, 320, 200, 0, 0, 320, 200}},
      {640, 400, Fit::Letterbox, {0, 0, 640, 400, 0, 0, 320, 200}},
      {321, 200, Fit::Crop, {27.166666666666686, 0, 266.66666666666669, 200, 0, 0, 320, 200}},
      // Portrait: the middle band, or bars at the sides.
      {600, 800, Fit::Crop, {0, 175, 600, 450, 0, 0, 320, 200}},
      {600, 800, Fit::Letterbox, {0, 0, 600, 800, 70, 0, 180, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) + " fit " +
                 std::to_string(static_cast<int>(c.How)));
    const picture_tool::Placement p = picture_tool::PlaceOnScreen(c.Width, c.Height, c.How);
    EXPECT_NEAR(p.SourceX, c.Expect.SourceX, 1e-9);
    EXPECT_NEAR(p.SourceY, c.Expect.SourceY, 1e-9);
    EXPECT_NEAR(p.SourceWidth, c.Expect.SourceWidth, 1e-9);
    EXPECT_NEAR(p.SourceHeight, c.Expect.SourceHeight, 1e-9);
    EXPECT_EQ(p.ScreenX, c.Expect.ScreenX);
    EXPECT_EQ(p.ScreenY, c.Expect.ScreenY);
    EXPECT_EQ(p.ScreenWidth, c.Expect.ScreenWidth);
    EXPECT_EQ(p.ScreenHeight, c.Expect.ScreenHeight);
  }
}

// What the tool tells the author of the fit: the part a crop cuts off, the bars a letterbox
// leaves, and a warning when the picture is enlarged; nothing when the fit keeps it as it is.
TEST(PictureFit, TheAuthorIsToldWhatTheFitDid) {
  struct Case {
    int Width, Height;
    Fit How;
    std::vector<std::string> Lines;
  };
  const Case cases[] = {
      {640, 400, Fit::Crop, {}},
      {1024, 768, Fit::Crop, {}},
      {320, 240, Fit::Letterbox, {}},
      {600, 800, Fit::Crop, {"cropped 44% of the height; --fit letterbox keeps it all"}},
      {1920, 1080, Fit::Crop, {"cropped 25% of the width; --fit letterbox keeps it all"}},
      {600, 800, Fit::Letterbox, {"black bars fill 44% of the screen; --fit crop fills it"}},
      {1920, 1080, Fit::Stretch, {}},
      {70,
       46,
       Fit::Crop,
       {"cropped 12% of the width; --fit letterbox keeps it all",
        "warning: the picture is 70 x 46 pixels, smaller than the screen shows it: enlarged 5.2 times, it "
        "comes out blurred; a source of 320 x 200 or larger keeps it sharp"}},
      {160,
       100,
       Fit::Stretch,
       {"warning: the picture is 160 x 100 pixels, smaller than the screen shows it: enlarged 2.0 times, it "
        "comes out blurred; a source of 320 x 200 or larger keeps it sharp"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(picture_tool::DescribeFit(c.Width, c.Height, c.How), c.Lines)
        << c.Width << " x " << c.Height << " fit " << static_cast<int>(c.How);
}

// Two colours side by side, the second from column split on (by default the middle).
Image Halves(int width, int height, uint32_t left, uint32_t right, int split = -1) {
  if (split < 0) split = width / 2;
  Image image{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.Pixels[static_cast<size_t>(y) * width + x] = x < split ? left : right;
  return image;
}

TEST(PictureFit, FlatColoursStayExactAndAnEdgeIsAveragedNotPicked) {
  for (Filter filter : {Filter::Area, Filter::Lanczos}) {
    SCOPED_TRACE(filter == Filter::Area ? "area" : "lanczos");
    // 1280 x 800 stretched: four source pixels to a screen pixel each way, the edge at x 640
    // falls between screen pixels 159 and 160.
    const Image screen =
        picture_tool::FitToScreen(Halves(1280, 800, 0xFF204060u, 0xFFC0A080u), Fit::Stretch, filter);
    ASSERT_EQ(screen.Width, 320);
    ASSERT_EQ(screen.Height, 200);
    EXPECT_EQ(screen.Pixels[100 * 320 + 20], 0xFF204060u);
    EXPECT_EQ(screen.Pixels[100 * 320 + 300], 0xFFC0A080u);
  }
  // A source edge across the middle of a screen pixel gives that pixel the average, as a
  // monitor's eye would see it; nearest-neighbour would give one side's colour.
  // Three source pixels to a screen pixel: screen pixel 160 covers source 480 to 482, of which
  // 480 is dark.
  const Image edge =
      picture_tool::FitToScreen(Halves(960, 600, 0xFF000000u, 0xFFFFFFFFu, 481), Fit::Stretch, Filter::Area);
  const uint32_t mixed = edge.Pixels[100 * 320 + 160];
  const int red = (mixed >> 16) & 0xFF;
  EXPECT_GT(red, 40);
  EXPECT_LT(red, 215);
}

TEST(PictureFit, PixelArtForTheScreenIsTakenPixelForPixel) {
  Image art{320, 200, std::vector<uint32_t>(320 * 200)};
  uint32_t seed = 99;
  for (uint32_t& p : art.Pixels) p = 0xFF000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
  for (Filter filter : {Filter::Area, Filter::Lanczos}) {
    const Image screen = picture_tool::FitToScreen(art, Fit::Crop, filter);
    EXPECT_TRUE(screen.Pixels == art.Pixels) << (filter == Filter::Area ? "area" : "lanczos");
  }
}

TEST(PictureFit, LetterboxBarsAreBlack) {
  const Image screen =
      picture_tool::FitToScreen(Halves(1920, 1080, 0xFF808080u, 0xFF808080u), Fit::Letterbox, Filter::Area);
  EXPECT_EQ(screen.Pixels[10 * 320 + 100], 0xFF000000u);
  EXPECT_EQ(screen.Pixels[190 * 320 + 100], 0xFF000000u);
  EXPECT_EQ(screen.Pixels[100 * 320 + 100], 0xFF808080u);
}

// A picture of many colours: smooth gradients with noise in them, like a photograph.
Image PhotoLike() {
  Image image{320, 200, std::vector<uint32_t>(320 * 200)};
  uint32_t seed = 12345;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = static_cast<int>((seed >> 16) % 24);
      const uint32_t r = static_cast<uint32_t>(std::min(255, x * 255 / 320 + noise));
      const uint32_t g = static_cast<uint32_t>(std::min(255, y * 255 / 200 + noise));
      const uint32_t b =
          static_cast<uint32_t>(std::min(255, 128 + static_cast<int>(100 * std::sin(x * 0.05)) + noise));
      image.Pixels[static_cast<size_t>(y) * 320 + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  return image;
}

class PictureToolTest : public GraphicsTest {};

TEST_F(PictureToolTest, TheResultLoadsAsAFullPageWithEveryInterfaceColourAtDistanceZero) {
  for (const bool photo : {true, false}) {
    SCOPED_TRACE(photo ? "photograph-like" : "flat colours");
    const Image screen = photo ? PhotoLike() : Halves(320, 200, 0xFF336699u, 0xFFCC3322u);
    picture_tool::IndexedPicture picture;
    std::string error;
    ASSERT_TRUE(picture_tool::Quantise(screen, {}, picture, error)) << error;
    const std::vector<uint8_t> file = pcx::Encode(picture.Pixels.data(), 320, 200, picture.Palette.data());
    std::ofstream(Dir() / "picture.pcx", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    ResetPcxLoaderState();
    ASSERT_EQ(LoadPcx("picture.pcx"), 0);
    EXPECT_EQ(OutputPosition, kPageBytes);
    EXPECT_EQ(DroppedPixels, 0u);
    EXPECT_TRUE(std::equal(picture.Pixels.begin(), picture.Pixels.end(), ActivePage.Address));
    EXPECT_EQ((std::array<int, 3>{PicturePalette[0], PicturePalette[1], PicturePalette[2]}),
              (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{PicturePalette[45], PicturePalette[46], PicturePalette[47]}),
              (std::array<int, 3>{63, 63, 63}));
    for (int s = 0; s < 8; ++s) {
      uint8_t index = 0;
      ASSERT_TRUE(NearestEntry(PicturePalette, ColourScheme + 3 * s, index)) << "slot " << s;
      EXPECT_EQ(ColourDifference(PicturePalette + 3 * index, ColourScheme + 3 * s), 0) << "slot " << s;
    }
  }
}

TEST_F(PictureToolTest, WithoutTheInterfaceColoursOnlyBlackAndWhiteAreFixed) {
  // A picture of two saturated colours: nothing in it is near the grey panel colours.
  picture_tool::IndexedPicture picture;
  std::string error;
  picture_tool::QuantiseOptions options;
  options.KeepInterface = false;
  ASSERT_TRUE(picture_tool::Quantise(Halves(320, 200, 0xFF00FF00u, 0xFFFF00FFu), options, picture, error))
      << error;
  EXPECT_EQ(picture.Palette[0] + picture.Palette[1] + picture.Palette[2], 0);
  EXPECT_EQ(picture.Palette[45] + picture.Palette[46] + picture.Palette[47], 3 * 255);
  const std::array<uint8_t, 3> face = picture_tool::ScreenColour(ColourScheme + 3 * Face);
  bool faceThere = false;
  for (int i = 0; i < 256; ++i)
    faceThere = faceThere || (picture.Palette[3 * i] == face[0] && picture.Palette[3 * i + 1] == face[1] &&
                              picture.Palette[3 * i + 2] == face[2]);
  EXPECT_FALSE(faceThere);
}

}  // namespace
