#include "toolkit/interface_colours.h"

#include <array>

#include "graphics/screen_pages.h"
#include "platform/pc.h"

// The indices the program is built with: the default palette's own greys, white, blue and red,
// in force until the first match.
uint8_t InterfaceColours[8] = {0, 23, 31, 8, 15, 8, 9, 28};
uint8_t TargetScheme[24];

const uint8_t ColourScheme[24] = {
    0,  0,  0,   // Black
    35, 35, 35,  // Face
    49, 49, 48,  // Light
    21, 21, 21,  // Shadow
    63, 63, 63,  // Text
    21, 21, 21,  // Spare
    21, 21, 63,  // AltText
    53, 14, 14,  // Accent
};

namespace {

// The load values, kept for the reset.
const std::array<uint8_t, 8> kLoadColours = std::to_array(InterfaceColours);

int Distance(uint8_t a, uint8_t b) { return a > b ? a - b : b - a; }

}  // namespace

int ColourDifference(const uint8_t* entry, const uint8_t* target) {
  int d = Distance(entry[0], target[0]);
  const int g = Distance(entry[1], target[1]);
  const int b = Distance(entry[2], target[2]);
  if (g > d) d = g;
  if (b > d) d = b;
  return d;
}

bool WithinTolerance(const uint8_t* entry, const uint8_t* target, int16_t tolerance) {
  return Distance(entry[0], target[0]) <= tolerance && Distance(entry[1], target[1]) <= tolerance &&
         Distance(entry[2], target[2]) <= tolerance;
}

bool ScanNearestEntry(const uint8_t* palette, const uint8_t* target, uint8_t& index) {
  int16_t t = 0;
  int k = 0;
  for (;;) {
    if (WithinTolerance(palette + 3 * k, target, t)) {
      index = static_cast<uint8_t>(k);
      return true;
    }
    if (t == kMatchGiveUp) return false;
    if (++k == 256) {
      k = 0;
      ++t;
    }
  }
}

bool NearestEntry(const uint8_t* palette, const uint8_t* target, uint8_t& index) {
  int best = 256;
  int bestIndex = 0;
  // Strictly smaller only, so that among equals the lowest index stays.
  for (int k = 0; k < 256 && best > 0; ++k) {
    const int d = ColourDifference(palette + 3 * k, target);
    if (d < best) {
      best = d;
      bestIndex = k;
    }
  }
  if (best < kMatchGiveUp) {
    index = static_cast<uint8_t>(bestIndex);
    return true;
  }
  // The scan gives up on the tolerance at which it tests entry 0 alone.
  if (ColourDifference(palette, target) == kMatchGiveUp) {
    index = 0;
    return true;
  }
  return false;
}

void MatchInterfaceColours() {
  // The DAC is read once: port reads are slow, and the palette cannot change during the match.
  uint8_t palette[kPaletteBytes];
  ReadPalette(palette);
  for (int s = 0; s < 8; ++s) {
    uint8_t index = 0;
    if (NearestEntry(palette, TargetScheme + 3 * s, index)) InterfaceColours[s] = index;
  }
}

void LoadTargetScheme() { pc::Move(ColourScheme, TargetScheme, sizeof TargetScheme); }

void ResetInterfaceColoursState() {
  pc::Move(kLoadColours.data(), InterfaceColours, sizeof InterfaceColours);
  pc::FillChar(TargetScheme, sizeof TargetScheme, 0);
}
