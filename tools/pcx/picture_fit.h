#pragma once
// Fitting an author's picture to the 320 x 200 screen as a VGA monitor shows it: the whole
// screen at 4:3, so each pixel is 5 wide to 6 high.
#include <cstdint>
#include <string>
#include <vector>

namespace picture_tool {

enum class Fit { Crop, Letterbox, Stretch };
enum class Filter { Area, Lanczos };

// 0xAARRGGBB words, row after row; alpha is ignored.
struct Image {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};

// The part of the source that fills the screen, and where on the screen it goes.
struct Placement {
  double SourceX = 0, SourceY = 0, SourceWidth = 0, SourceHeight = 0;
  int ScreenX = 0, ScreenY = 0, ScreenWidth = 0, ScreenHeight = 0;
};

// Crop takes the middle of the source at 4:3 to fill the screen; letterbox shows the whole
// source at its own shape with black bars; stretch fills the screen with the whole source. A
// source of the screen's own shape (320 x 200, 640 x 400) fills it whole in every fit.
Placement PlaceOnScreen(int width, int height, Fit fit);

// The 320 x 200 screen image; what the placement leaves uncovered is black.
Image FitToScreen(const Image& source, Fit fit, Filter filter);

// What the fit does to a source of width x height that an author should know, one line each:
// how much a crop cuts off (and that letterbox keeps it all), how much of the screen a
// letterbox leaves black; a warning, prefixed "warning: ", when the part shown is enlarged
// (a source smaller than the screen comes out blurred). Nothing for a fit that keeps it all.
std::vector<std::string> DescribeFit(int width, int height, Fit fit);

}  // namespace picture_tool
