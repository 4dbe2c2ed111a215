#pragma once
// VORTELLAN's icon, drawn by code at any size: a fighter's silhouette crossing a low sun over
// the sea, in a bevelled square like the program's buttons. The window host sets it on its
// window; the build draws the installed PNGs from the same code (tools/make_icon.cpp).
#include <cstdint>
#include <vector>

namespace window_host {

// The sizes installed in the hicolor icon theme.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
// The size set on the window: the desktop scales it for its title bar and task switcher.
constexpr int kWindowIconSize = 64;

// size x size pixels, 4 bytes each (red, green, blue, alpha), rows from the top, no premultiply.
std::vector<uint8_t> DrawIcon(int size);
// DrawIcon(kWindowIconSize), drawn when the program was built (tools/window_icon_table.cpp).
const uint8_t* WindowIconPixels();

}  // namespace window_host
