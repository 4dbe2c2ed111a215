// make_icon DIR: draws VORTELLAN's icon at every installed size into the hicolor layout under
// DIR (DIR/48x48/apps/vortellan.png and so on), from the code the window host sets it with.
// make_icon --size N FILE: one size into FILE (the web page's icons, hosts/web/site/).
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hosts/sdl/window_icon.h"

namespace {

bool WriteRgbaPng(const std::string& path, const std::vector<uint8_t>& rgba, int size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && setjmp(png_jmpbuf(png)) == 0;
  if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<size_t>(y) * size * 4]);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--size") {
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "make_icon: a size from 16 to 1024, not %s\n", argv[2]);
      return 64;
    }
    if (WriteRgbaPng(argv[3], window_host::DrawIcon(size), size)) return 0;
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[3]);
    return 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon DIR | make_icon --size N FILE\n");
    return 64;
  }
  for (const int size : window_host::kIconSizes) {
    const std::string dims = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / dims / "apps";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "vortellan.png").string();
    if (!WriteRgbaPng(path, window_host::DrawIcon(size), size)) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
