#pragma once
// The sharp enlargement done on the CPU in one pass, for SDL's software renderer: there, the
// two steps the GPU path takes (a whole-multiple stage, then SDL's smooth stretch of it) cost
// two full-size passes, the second of them filtered everywhere. Here each output row is a copy
// of a row already made, and only the rows and columns where two screen pixels meet are blended.
#include <cstdint>
#include <utility>
#include <vector>

#include "hosts/common/picture_layout.h"
#include "hosts/common/present.h"

namespace window_host {

class SharpScaler {
 public:
  // Fills a width x height picture (pitch in pixels) from the 320 x 200 frame: the frame
  // enlarged to the whole-multiple stage, then that stretched smoothly to the picture, as a
  // bilinear filter samples the stage at each output pixel's centre.
  void Scale(const pc::FrameXrgb& frame, Point stage, int width, int height, uint32_t* out, int pitch);
  // Only the picture's rows [rowsBegin, rowsEnd), out being the first of them.
  void Scale(const pc::FrameXrgb& frame, Point stage, int width, int height, uint32_t* out, int pitch,
             int rowsBegin, int rowsEnd);
  // The picture's rows that sample any of the frame's rows [frameBegin, frameEnd): where a
  // change to those shows, as [begin, end).
  std::pair<int, int> RowsShowing(Point stage, int width, int height, int frameBegin, int frameEnd);

 private:
  // Where each output column or row samples: two source indices and the second one's weight
  // out of 256.
  struct Tap {
    int first, second;
    uint32_t weight;
  };
  static void Taps(int stageLength, int sourceLength, int outLength, std::vector<Tap>& taps);
  void Prepare(Point stage, int width, int height);

  Point stage_{};
  int width_ = 0, height_ = 0;
  std::vector<Tap> columns_, rows_;
  std::vector<uint32_t> rowA_, rowB_;
};

}  // namespace window_host
