/*
 * Holds the icon's pixels as a table compiled into the program, its size checked against
 * kWindowIconSize.
 */
#include <cstddef>

#include "hosts/sdl/window_icon.h"

namespace window_host {

namespace {

constexpr uint8_t kPixels[] = {
#include "window_icon.inc"
};
static_assert(sizeof kPixels == static_cast<std::size_t>(kWindowIconSize) * kWindowIconSize * 4);

}  // namespace

const uint8_t* WindowIconPixels() { return kPixels; }

}  // namespace window_host
