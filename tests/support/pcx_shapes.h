#pragma once
// Picture files in every shape that has broken well-known PCX decoders, each with what our loader
// must answer for it. The loader looks at no header field but the version, so a header that lies
// changes nothing, and bytes are decoded as one stream from offset 128 up to the palette marker
// 769 bytes before the end of the file.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/pcx_encoder.h"

namespace pcx_shapes {

// What loading the file must give.
enum class Outcome {
  Refused,               // result 2, with nothing decoded: page and palette as they were
  RefusedAfterDecoding,  // result 2 with the pixels decoded: the palette is as it was
  Loaded,                // result 0: pixels decoded, palette taken
};

// A pixel of the page after loading: offset and value.
struct Probe {
  int Offset;
  uint8_t Value;
};

struct Shape {
  std::string Name;
  std::vector<uint8_t> Bytes;
  Outcome Expect;
  // The page shows exactly the picture of Pixels(), as the valid file does.
  bool ShowsPicture = false;
  std::vector<Probe> Probes;
};
// The shape as the test log names it, not its bytes.
inline void PrintTo(const Shape& shape, std::ostream* os) {
  *os << shape.Name << " (" << shape.Bytes.size() << " bytes)";
}

constexpr int kWidth = 320, kHeight = 200;

// A full-screen picture of stripes and blocks, which encodes to short runs and single bytes,
// values above BFh among them (those need a count byte even alone).
inline std::vector<uint8_t> Pixels() {
  std::vector<uint8_t> p(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      p[y * kWidth + x] = static_cast<uint8_t>((x / 8) * 5 + (y / 10) * 17 + (x % 3 == 0 ? 200 : 0));
  return p;
}

inline std::vector<uint8_t> Palette() {
  std::vector<uint8_t> pal(768);
  for (int i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>(255 - i % 256);
  return pal;
}

inline std::vector<uint8_t> PictureOf(const std::vector<uint8_t>& pixels) {
  const auto palette = Palette();
  return pcx::Encode(pixels.data(), kWidth, kHeight, palette.data());
}

inline std::vector<uint8_t> Picture() { return PictureOf(Pixels()); }

// A valid file around raw pixel data: header, data, marker 12, palette.
inline std::vector<uint8_t> Around(const std::vector<uint8_t>& data, uint8_t version = 5) {
  std::vector<uint8_t> out = Picture();
  out.resize(128);
  out[1] = version;
  out.insert(out.end(), data.begin(), data.end());
  out.push_back(12);
  const auto palette = Palette();
  out.insert(out.end(), palette.begin(), palette.end());
  return out;
}

inline void Put16(std::vector<uint8_t>& file, int at, int value) {
  file[at] = static_cast<uint8_t>(value & 0xFF);
  file[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

inline std::vector<Shape> All() {
  const std::vector<uint8_t> picture = Picture();
  const size_t dataEnd = picture.size() - 769;
  std::vector<Shape> shapes;
  auto add = [&](std::string name, std::vector<uint8_t> bytes, Outcome expect, bool showsPicture = false,
                 std::vector<Probe> probes = {}) {
    shapes.push_back({std::move(name), std::move(bytes), expect, showsPicture, std::move(probes)});
  };

  add("valid", picture, Outcome::Loaded, true);

  // Truncated at each of a set of lengths.
  add("cut-at-0", Cut(picture, 0), Outcome::Refused);
  add("cut-at-1", Cut(picture, 1), Outcome::Refused);
  add("cut-at-2", Cut(picture, 2), Outcome::Refused);
  add("cut-at-127", Cut(picture, 127), Outcome::Refused);
  add("cut-at-128-header-only", Cut(picture, 128), Outcome::Refused);
  add("cut-at-896", Cut(picture, 896), Outcome::Refused);  // one byte short of header and palette
  add("cut-inside-the-data", Cut(picture, 128 + (dataEnd - 128) / 2), Outcome::RefusedAfterDecoding);
  add("cut-inside-the-palette", Cut(picture, picture.size() - 300), Outcome::RefusedAfterDecoding);
  add("cut-before-the-last-palette-byte", Cut(picture, picture.size() - 1), Outcome::RefusedAfterDecoding);

  // The smallest file that loads: a header, no pixels at all, the marker and the palette.
  add("no-pixel-data", Around({}), Outcome::Loaded);

  // Versions: below 5 is refused before anything is read; anything from 5 up is taken.
  for (int version : {0, 4}) {
    auto v = picture;
    v[1] = static_cast<uint8_t>(version);
    add("version-" + std::to_string(version), v, Outcome::Refused);
  }
  {
    auto v = picture;
    v[1] = 255;
    add("version-255", v, Outcome::Loaded, true);
  }

  // The marker and what surrounds it.
  {
    auto v = picture;
    v[dataEnd] = 0;
    add("no-palette-marker", v, Outcome::RefusedAfterDecoding);
  }
  {
    auto v = picture;
    for (int i = 0; i < 100; ++i)
      v.push_back(static_cast<uint8_t>(i * 37 + 1));  // never 12 at the new marker
    add("junk-after-the-palette", v, Outcome::RefusedAfterDecoding);
  }
  {
    // Junk of exactly a marker and a palette's length: the junk is taken for the palette, and
    // the real marker and palette become pixels.
    auto v = Around(std::vector<uint8_t>(1000, 7));
    v.push_back(12);
    for (int i = 0; i < 768; ++i) v.push_back(static_cast<uint8_t>(i));
    add("a-second-palette-after-the-palette", v, Outcome::Loaded);
  }
  {
    std::vector<uint8_t> data(1000, 9);
    for (int i = 0; i < 50; ++i) data.push_back(static_cast<uint8_t>(i));  // stray bytes, decoded as pixels
    add("extra-bytes-between-data-and-marker", Around(data), Outcome::Loaded, false,
        {{999, 9}, {1000, 0}, {1049, 49}});
  }
  {
    // A count byte as the last data byte: its run would take the marker as its value.
    add("count-byte-right-before-the-marker", Around({1, 2, 3, 0xC5}), Outcome::Loaded, false,
        {{0, 1}, {2, 3}});
  }
  {
    // C0h is a run of nothing; the byte after it is a code of its own (here a count byte).
    add("count-of-zero", Around({0xC0, 0xC3, 7, 0xC0, 0xC0, 5, 0xC0, 0xC1, 0xC1}), Outcome::Loaded, false,
        {{0, 7}, {1, 7}, {2, 7}, {3, 5}, {4, 0xC1}});
  }
  {
    // A run of 63 starting 20 pixels before the end of the first line runs on into the second.
    std::vector<uint8_t> data(300, 1);
    data.push_back(0xFF);
    data.push_back(42);
    add("run-crossing-a-line-end", Around(data), Outcome::Loaded, false,
        {{299, 1}, {300, 42}, {319, 42}, {320, 42}, {362, 42}});
  }
  {
    std::vector<uint8_t> data;
    for (int i = 0; i < 1200; ++i) data.insert(data.end(), {0xFF, static_cast<uint8_t>(i)});  // 75,600 pixels
    add("runs-overrunning-the-page", Around(data), Outcome::Loaded, false,
        {{0, 0}, {62, 0}, {63, 1}, {63999, 1015 & 0xFF}});
  }
  {
    std::vector<uint8_t> data(70000, 3);  // single bytes past the end of the page
    add("single-bytes-overrunning-the-page", Around(data), Outcome::Loaded, false, {{0, 3}, {63999, 3}});
  }
  {
    // A count byte as the last byte of the first 32,767-byte read: its value comes with the next.
    // The first read starts at offset 128, so its last byte is data byte 32,766.
    std::vector<uint8_t> data(32766, 4);
    data.push_back(0xC9);
    data.push_back(77);
    data.insert(data.end(), 100, 5);
    add("count-byte-at-the-end-of-a-read", Around(data), Outcome::Loaded, false,
        {{32765, 4}, {32766, 77}, {32774, 77}, {32775, 5}});
  }

  // Header fields that lie: none of them is read, so each loads as the honest file does.
  auto lie = [&](const std::string& name, int at, int value, bool word) {
    auto v = picture;
    if (word)
      Put16(v, at, value);
    else
      v[at] = static_cast<uint8_t>(value);
    add("lying-" + name, v, Outcome::Loaded, true);
  };
  lie("bytes-per-line-ffff", 66, 0xFFFF, true);
  lie("bytes-per-line-0", 66, 0, true);
  lie("width-far-beyond-bytes-per-line", 8, 0xFFF0, true);
  lie("height-65535", 10, 0xFFFF, true);
  lie("window-start-beyond-end", 4, 5000, true);
  lie("many-planes", 65, 255, false);
  lie("bits-per-pixel-1", 3, 1, false);
  lie("encoding-none", 2, 0, false);
  lie("manufacturer-0", 0, 0, false);
  return shapes;
}

}  // namespace pcx_shapes
