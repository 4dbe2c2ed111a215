#pragma once
// The numbers of the 256-colour PCX format that the loader and its decoders share.
#include <cstdint>

// The file's frame around the pixel data: a 128-byte header in front, the marker 12 and 768
// palette bytes behind; versions below 5 are refused.
constexpr int32_t kPcxHeaderBytes = 128;
constexpr int32_t kPcxPaletteTail = 1 + 768;
constexpr uint8_t kPcxFirstVersion = 5;
// A byte with both top bits set is a count: its low six bits repeat the next byte.
constexpr uint8_t kPcxCountBits = 0xC0;
constexpr uint8_t kPcxPaletteMarker = 12;
