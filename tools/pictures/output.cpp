#include "tools/pictures/output.h"

#include <fstream>
#include <iostream>
#include <vector>

#include "hosts/common/png_writer.h"
#include "hosts/common/present.h"
#include "tools/pcx_encoder.h"

namespace pictures {
namespace {

// The file keeps 8-bit components and the loader drops their two low bits. Each 6-bit value
// is stored as the screen shows it (0 as 0, 63 as 255, the same expansion the hosts use), so
// any picture viewer shows the file in the program's own colours, and the loader's shift still
// gives back exactly the 6-bit value.
std::vector<uint8_t> FilePalette(const Picture& pic) {
  std::vector<uint8_t> out;
  for (const Dac& d : pic.palette)
    for (uint8_t v : {d.r, d.g, d.b}) out.push_back(pc::ExpandComponent(v));
  return out;
}

}  // namespace

bool WritePcx(const std::string& path, const Picture& pic) {
  const std::vector<uint8_t> bytes = pcx::Encode(pic.pixels.data(), kWidth, kHeight, FilePalette(pic).data());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::cerr << path << ": cannot write\n";
  return static_cast<bool>(out);
}

bool WritePreview(const std::string& path, const Picture& pic) {
  pc::Frame frame;
  for (int k = 0; k < kWidth * kHeight; ++k) {
    const Dac d = pic.palette[pic.pixels[k]];
    frame[k * 3] = pc::ExpandComponent(d.r);
    frame[k * 3 + 1] = pc::ExpandComponent(d.g);
    frame[k * 3 + 2] = pc::ExpandComponent(d.b);
  }
  std::string error;
  if (!pc::WritePng(path, frame, true, error)) {
    std::cerr << path << ": " << error << "\n";
    return false;
  }
  return true;
}

}  // namespace pictures
