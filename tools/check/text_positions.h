#pragma once
// Where a byte of a text file stands as an editor shows it: line and column, counted from 1,
// lines ending at LF (a CR LF line end counts once).
#include <algorithm>
#include <string_view>
#include <vector>

namespace check {

class TextPositions {
 public:
  explicit TextPositions(std::string_view text) {
    starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') starts_.push_back(i + 1);
  }
  int Line(size_t offset) const {
    return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
  }
  int Column(size_t offset) const { return static_cast<int>(offset - starts_[Line(offset) - 1]) + 1; }

 private:
  std::vector<size_t> starts_;
};

}  // namespace check
