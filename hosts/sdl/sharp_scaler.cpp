/*
 * Enlarges a frame straight to its final size, computing the bilinear samples of a whole-multiple
 * stage without building that stage. The column and row tables depend only on the sizes, so they
 * are kept between calls and rebuilt when a size changes. Scaling then widens source rows through
 * the column table and copies or blends them through the row table. The two widened rows are
 * members, so one scaler cannot serve two calls at once.
 */
#include "hosts/sdl/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace window_host {

namespace {

// Takes a weight from 0 to 256. Even at full white the red and blue sum is 0xFF80FF80, so it fits
// 32 bits and blue never carries into red. The top byte comes out zero.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  // Red and blue in one multiply, green in another, each channel rounded.
  const uint32_t keep = 256 - weight;
  const uint32_t rb = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight + 0x800080) >> 8;
  const uint32_t g = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight + 0x008000) >> 8;
  return (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

// stageLength must be a whole multiple of sourceLength, at least one. From 320 to a stage of 640
// and an output of 800, pixel 1 samples 0.7, inside one block, and is a plain copy; pixel 2
// samples 1.5 and blends source 0 and 1 at 128.
void SharpScaler::Taps(int stageLength, int sourceLength, int outLength, std::vector<Tap>& taps) {
  const int multiple = stageLength / sourceLength;
  taps.resize(static_cast<size_t>(outLength));
  for (int i = 0; i < outLength; ++i) {
    // The output pixel's centre on the stage, less half a stage pixel: a bilinear sample.
    const double at = std::clamp((i + 0.5) * stageLength / outLength - 0.5, 0.0, stageLength - 1.0);
    const int low = static_cast<int>(std::floor(at));
    const int high = std::min(low + 1, stageLength - 1);
    const uint32_t weight = static_cast<uint32_t>(std::lround((at - low) * 256));
    Tap& t = taps[static_cast<size_t>(i)];
    t.first = low / multiple;
    t.second = high / multiple;
    t.weight = t.first == t.second ? 0 : weight;
    // Rounding can reach 256, which is the second source alone; stored as weight 0, it takes the
    // copy path.
    if (t.weight == 256) t = {t.second, t.second, 0};
  }
}

void SharpScaler::Prepare(Point stage, int width, int height) {
  if (stage == stage_ && width == width_ && height == height_) return;
  Taps(stage.x, pc::kFrameWidth, width, columns_);
  Taps(stage.y, pc::kFrameHeight, height, rows_);
  rowA_.resize(static_cast<size_t>(width));
  rowB_.resize(static_cast<size_t>(width));
  stage_ = stage;
  width_ = width;
  height_ = height;
}

std::pair<int, int> SharpScaler::RowsShowing(Point stage, int width, int height, int frameBegin,
                                             int frameEnd) {
  Prepare(stage, width, height);
  // Each row samples one or two neighbouring frame rows, and both only grow down the picture.
  int begin = 0;
  while (begin < height && rows_[static_cast<size_t>(begin)].second < frameBegin) ++begin;
  int end = begin;
  while (end < height && rows_[static_cast<size_t>(end)].first < frameEnd) ++end;
  return {begin, end};
}

void SharpScaler::Scale(const pc::FrameXrgb& frame, Point stage, int width, int height, uint32_t* out,
                        int pitch) {
  Scale(frame, stage, width, height, out, pitch, 0, height);
}

void SharpScaler::Scale(const pc::FrameXrgb& frame, Point stage, int width, int height, uint32_t* out,
                        int pitch, int rowsBegin, int rowsEnd) {
  Prepare(stage, width, height);
  auto widen = [&](int sourceRow, std::vector<uint32_t>& into) {
    const uint32_t* src = frame.data() + static_cast<size_t>(sourceRow) * pc::kFrameWidth;
    for (int x = 0; x < width; ++x) {
      const Tap& t = columns_[static_cast<size_t>(x)];
      into[static_cast<size_t>(x)] =
          t.weight == 0 ? src[t.first] : Blend(src[t.first], src[t.second], t.weight);
    }
  };
  // The row buffers may hold an earlier frame's pixels, so each call starts with neither known.
  int rowInA = -1, rowInB = -1;
  for (int y = std::max(rowsBegin, 0); y < std::min(rowsEnd, height); ++y) {
    const Tap& t = rows_[static_cast<size_t>(y)];
    uint32_t* line = out + static_cast<size_t>(y - rowsBegin) * pitch;
    if (rowInA != t.first) {
      if (rowInB == t.first) {
        // Going from rows 4 and 5 to 5 and 6, row 5 is already widened in the second buffer, so
        // only row 6 is made.
        std::swap(rowA_, rowB_);
        std::swap(rowInA, rowInB);
      } else {
        widen(t.first, rowA_);
        rowInA = t.first;
      }
    }
    if (t.weight == 0) {
      std::memcpy(line, rowA_.data(), static_cast<size_t>(width) * 4);
      continue;
    }
    if (rowInB != t.second) {
      widen(t.second, rowB_);
      rowInB = t.second;
    }
    for (int x = 0; x < width; ++x)
      line[x] = Blend(rowA_[static_cast<size_t>(x)], rowB_[static_cast<size_t>(x)], t.weight);
  }
}

}  // namespace window_host
