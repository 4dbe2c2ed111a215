#pragma once
// 256 colours for the screen image, chosen by libimagequant, with the colours the program
// relies on fixed in the palette: index 0 black and index 15 white (the mouse pointer and the
// briefing text), and the toolkit's eight interface colours exactly, so that the menus over the
// picture look as they do over the demo pictures.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pcx/picture_fit.h"

namespace picture_tool {

struct QuantiseOptions {
  bool KeepInterface = true;
  int Quality = 100;  // libimagequant's target quality, 0 to 100
  int Dither = 100;   // dithering level in percent
};

struct IndexedPicture {
  std::vector<uint8_t> Pixels;       // 320 x 200 palette indices
  std::array<uint8_t, 768> Palette;  // 8-bit red, green, blue
};

// The 8-bit colour the screen shows for a 6-bit DAC colour; the loader takes the 6 bits back.
std::array<uint8_t, 3> ScreenColour(const uint8_t* dac);

// Answers false, with the reason, when libimagequant cannot do it.
bool Quantise(const Image& screen, const QuantiseOptions& options, IndexedPicture& out, std::string& error);

}  // namespace picture_tool
