#pragma once
// Our own PCX writer: version 5, 8 bits per pixel, one plane, run-length encoded line by line,
// with the 256-colour palette (8-bit components) after the marker byte 12. Used by the picture
// tool, the tests and the benchmarks.
#include <cstdint>
#include <vector>

namespace pcx {

// pixels: width x height bytes; palette: 768 bytes of 8-bit red, green, blue.
inline std::vector<uint8_t> Encode(const uint8_t* pixels, int width, int height, const uint8_t* palette) {
  std::vector<uint8_t> out(128, 0);
  const int bytesPerLine = width + (width & 1);  // lines are an even number of bytes
  auto put16 = [&](int at, int v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  };
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel
  put16(4, 0);
  put16(6, 0);
  put16(8, width - 1);
  put16(10, height - 1);
  put16(12, 320);  // resolution, as the mode-13h screen
  put16(14, 200);
  out[65] = 1;  // planes
  put16(66, bytesPerLine);
  put16(68, 1);  // colour palette
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = pixels + static_cast<size_t>(y) * width;
    int x = 0;
    while (x < bytesPerLine) {
      const uint8_t v = x < width ? line[x] : 0;
      int run = 1;
      while (x + run < bytesPerLine && run < 63 && (x + run < width ? line[x + run] : 0) == v) ++run;
      if (run > 1 || v >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
      out.push_back(v);
      x += run;
    }
  }
  out.push_back(12);
  out.insert(out.end(), palette, palette + 768);
  return out;
}

}  // namespace pcx
