#pragma once
// The palette of a picture: sixteen fixed entries (black, white, the toolkit's interface colours,
// the label inks) and 240 cut from the picture's own colours by median cut.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/pictures/raster.h"

namespace pictures {

struct Dac {
  uint8_t r = 0, g = 0, b = 0;
};

// Entries every picture holds at fixed indices. The interface colours sit below every entry
// cut from the picture, so an equal colour there can never take their place in the match
// (the lower index wins a tie); the cursor is drawn in 0 and 15, the briefing text in 15.
enum Fixed : uint8_t {
  kBlack = 0,
  kFace = 1,       // 35,35,35
  kLight = 2,      // 49,49,48
  kShadow = 3,     // 21,21,21, also the spare slot's colour
  kAltText = 4,    // 21,21,63
  kAccent = 5,     // 53,14,14
  kInkDark = 6,    // outline behind labels
  kInkPale = 7,    // light labels
  kInkGold = 8,    // place names of the title and the map's headings
  kInkRed = 9,     // the attack
  kInkWater = 10,  // water names
  kWhite = 15,
};
constexpr int kFirstFree = 16;

struct Picture {
  std::array<uint8_t, kWidth * kHeight> pixels{};
  std::array<Dac, 256> palette{};
};

Dac ToDac(Colour c);
inline Colour FromDac(Dac d) {
  return {static_cast<float>(d.r), static_cast<float>(d.g), static_cast<float>(d.b)};
}

// Green counts most in how far apart two colours look, blue least.
float Distance(Colour a, Colour b);

// Median cut over the picture's colours: the box with the largest spread is split at its
// median along its widest axis, until there are as many boxes as free entries.
std::vector<Dac> CutPalette(const std::vector<Colour>& image, int count);

// Turns the reduced picture into palette indices. With dither above 0 the rounding error of
// each pixel is passed on to its neighbours (Floyd-Steinberg, serpentine), scaled by dither.
Picture Quantise(const std::vector<Colour>& image, const std::vector<std::pair<uint8_t, Dac>>& fixed,
                 float dither);

// The interface colours and black and white; each picture adds its label inks.
std::vector<std::pair<uint8_t, Dac>> CommonEntries();

}  // namespace pictures
