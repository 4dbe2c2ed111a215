#include "tools/pcx/picture_fit.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace picture_tool {

namespace {

constexpr int kScreenWidth = 320, kScreenHeight = 200;
// The monitor shows the 320 x 200 screen at 4:3.
constexpr double kScreenAspect = 4.0 / 3.0;

// pixman's filter for one axis at a scale of source pixels per screen pixel. Shrinking, each
// screen pixel takes what lies under it (area averaging: the source's square pixels sampled by
// a box as wide as the screen pixel), or a Lanczos window as wide; enlarging, the source is
// reconstructed between its pixels (linearly for area averaging, with the Lanczos window for
// Lanczos) and sampled at each screen pixel's centre.
void Kernels(double scale, Filter filter, pixman_kernel_t& reconstruct, pixman_kernel_t& sample) {
  const pixman_kernel_t chosen = filter == Filter::Area ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_LANCZOS3;
  if (scale >= 1.0) {
    reconstruct = filter == Filter::Area ? PIXMAN_KERNEL_BOX : PIXMAN_KERNEL_IMPULSE;
    sample = chosen;
  } else {
    reconstruct = filter == Filter::Area ? PIXMAN_KERNEL_LINEAR : chosen;
    sample = PIXMAN_KERNEL_IMPULSE;
  }
}

}  // namespace

Placement PlaceOnScreen(int width, int height, Fit fit) {
  Placement p{
      0, 0, static_cast<double>(width), static_cast<double>(height), 0, 0, kScreenWidth, kScreenHeight};
  const double aspect = static_cast<double>(width) / height;
  // A picture of the screen's own shape (320 x 200, 640 x 400, ...) was drawn for its pixels:
  // it fills the screen as it is, whatever the fit.
  if (static_cast<int64_t>(width) * kScreenHeight == static_cast<int64_t>(height) * kScreenWidth) return p;
  if (fit == Fit::Crop) {
    if (aspect > kScreenAspect) {
      p.SourceWidth = height * kScreenAspect;
      p.SourceX = (width - p.SourceWidth) / 2;
    } else {
      p.SourceHeight = width / kScreenAspect;
      p.SourceY = (height - p.SourceHeight) / 2;
    }
  } else if (fit == Fit::Letterbox) {
    if (aspect > kScreenAspect) {
      p.ScreenHeight = static_cast<int>(std::lround(kScreenHeight * kScreenAspect / aspect));
      p.ScreenY = (kScreenHeight - p.ScreenHeight) / 2;
    } else {
      p.ScreenWidth = static_cast<int>(std::lround(kScreenWidth * aspect / kScreenAspect));
      p.ScreenX = (kScreenWidth - p.ScreenWidth) / 2;
    }
    if (p.ScreenWidth < 1) p.ScreenWidth = 1;
    if (p.ScreenHeight < 1) p.ScreenHeight = 1;
  }
  return p;
}

Image FitToScreen(const Image& source, Fit fit, Filter filter) {
  Image screen{kScreenWidth, kScreenHeight, std::vector<uint32_t>(kScreenWidth * kScreenHeight, 0xFF000000u)};
  // Pixel art for the screen itself: every filter would blur it a little.
  if (source.Width == kScreenWidth && source.Height == kScreenHeight) {
    for (size_t i = 0; i < screen.Pixels.size(); ++i) screen.Pixels[i] = source.Pixels[i] | 0xFF000000u;
    return screen;
  }
  const Placement p = PlaceOnScreen(source.Width, source.Height, fit);
  std::vector<uint32_t> pixels = source.Pixels;
  pixman_image_t* from =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, source.Width, source.Height, pixels.data(), source.Width * 4);
  pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, kScreenWidth, kScreenHeight,
                                                screen.Pixels.data(), kScreenWidth * 4);

  const double scaleX = p.SourceWidth / p.ScreenWidth, scaleY = p.SourceHeight / p.ScreenHeight;
  // Screen pixel centres to source positions.
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY));
  pixman_transform_translate(&transform, nullptr, pixman_double_to_fixed(p.SourceX),
                             pixman_double_to_fixed(p.SourceY));
  pixman_image_set_transform(from, &transform);
  pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);  // the edge pixels go on beyond the edge
  pixman_kernel_t reconstructX, sampleX, reconstructY, sampleY;
  Kernels(scaleX, filter, reconstructX, sampleX);
  Kernels(scaleY, filter, reconstructY, sampleY);
  int count = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(std::max(scaleX, 1.0)), pixman_double_to_fixed(std::max(scaleY, 1.0)),
      reconstructX, reconstructY, sampleX, sampleY, 4, 4);
  pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
  std::free(params);

  pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, p.ScreenX, p.ScreenY, p.ScreenWidth,
                           p.ScreenHeight);
  pixman_image_unref(from);
  pixman_image_unref(to);
  for (uint32_t& px : screen.Pixels) px |= 0xFF000000u;
  return screen;
}

std::vector<std::string> DescribeFit(int width, int height, Fit fit) {
  std::vector<std::string> lines;
  const Placement p = PlaceOnScreen(width, height, fit);
  auto percent = [](double part) { return std::to_string(static_cast<int>(std::lround(part * 100))) + "%"; };
  // Below half a percent, the cut or the bars are a rounding, not a choice to tell of.
  const double cutWidth = 1 - p.SourceWidth / width, cutHeight = 1 - p.SourceHeight / height;
  if (cutHeight >= 0.005)
    lines.push_back("cropped " + percent(cutHeight) + " of the height; --fit letterbox keeps it all");
  else if (cutWidth >= 0.005)
    lines.push_back("cropped " + percent(cutWidth) + " of the width; --fit letterbox keeps it all");
  const double bars =
      1 - static_cast<double>(p.ScreenWidth) * p.ScreenHeight / (kScreenWidth * kScreenHeight);
  if (bars >= 0.005)
    lines.push_back("black bars fill " + percent(bars) + " of the screen; --fit crop fills it");
  // The screen shows 320 pixels across the part of the source it shows: more than that source
  // has, and the picture is enlarged, blurred.
  const double enlarged = std::max(p.ScreenWidth / p.SourceWidth, p.ScreenHeight / p.SourceHeight);
  if (enlarged > 1.005) {
    char factor[16];
    std::snprintf(factor, sizeof factor, "%.1f", enlarged);
    lines.push_back("warning: the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, smaller than the screen shows it: enlarged " + factor +
                    " times, it comes out blurred; a source of 320 x 200 or larger keeps it sharp");
  }
  return lines;
}

}  // namespace picture_tool
