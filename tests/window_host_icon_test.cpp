// The window's icon, drawn at build time, is the icon the installed ones are drawn from.
#include <gtest/gtest.h>

#include "hosts/sdl/window_icon.h"

namespace window_host {
namespace {

TEST(WindowIcon, TheBuiltIconIsTheDrawnOneByteForByte) {
  const std::vector<uint8_t> drawn = DrawIcon(kWindowIconSize);
  ASSERT_EQ(drawn.size(), static_cast<size_t>(kWindowIconSize) * kWindowIconSize * 4);
  size_t wrong = 0;
  while (wrong < drawn.size() && WindowIconPixels()[wrong] == drawn[wrong]) ++wrong;
  EXPECT_EQ(wrong, drawn.size()) << "byte " << wrong << " of pixel " << wrong / 4 << " differs";
}

}  // namespace
}  // namespace window_host
