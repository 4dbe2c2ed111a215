// make_icon DIR: draws VORTELLAN's icon at every installed size into the hicolor layout under
// DIR (DIR/48x48/apps/vortellan.png and so on), from the code the window host sets it with.
// make_icon --size N FILE: one size into FILE (the web page's icons, hosts/web/site/).
// make_icon --ico FILE: the same sizes in one Windows icon file, for the programs' resources.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "hosts/sdl/window_icon.h"

namespace {

// The PNG's bytes, or nothing when libpng failed.
std::vector<uint8_t> EncodeRgbaPng(const std::vector<uint8_t>& rgba, int size) {
  std::vector<uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && setjmp(png_jmpbuf(png)) == 0;
  if (ok) {
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t length) {
          auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
          out->insert(out->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<size_t>(y) * size * 4]);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) bytes.clear();
  return bytes;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !bytes.empty() && static_cast<bool>(file);
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// An icon directory whose images are PNG, as Windows reads them since Vista: a header, one
// 16-byte entry an image (0 standing for 256 pixels), then the images.
std::vector<uint8_t> EncodeIco() {
  std::vector<std::vector<uint8_t>> images;
  for (const int size : window_host::kIconSizes) {
    images.push_back(EncodeRgbaPng(window_host::DrawIcon(size), size));
    if (images.back().empty()) return {};
  }
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  size_t i = 0;
  for (const int size : window_host::kIconSizes) {
    out.push_back(static_cast<uint8_t>(size & 0xFF));
    out.push_back(static_cast<uint8_t>(size & 0xFF));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits a pixel
    Put32(out, static_cast<uint32_t>(images[i].size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(images[i].size());
    ++i;
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--size") {
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "make_icon: a size from 16 to 1024, not %s\n", argv[2]);
      return 64;
    }
    if (WriteFile(argv[3], EncodeRgbaPng(window_host::DrawIcon(size), size))) return 0;
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[3]);
    return 1;
  }
  if (argc == 3 && std::string(argv[1]) == "--ico") {
    if (WriteFile(argv[2], EncodeIco())) return 0;
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon DIR | make_icon --size N FILE | make_icon --ico FILE\n");
    return 64;
  }
  for (const int size : window_host::kIconSizes) {
    const std::string dims = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / dims / "apps";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "vortellan.png").string();
    if (!WriteFile(path, EncodeRgbaPng(window_host::DrawIcon(size), size))) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
