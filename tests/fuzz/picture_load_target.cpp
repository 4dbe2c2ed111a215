// The picture tool's loading as a libFuzzer target: any bytes as an author's picture file. The
// header check runs here, under the sanitizers with coverage; the decoding runs in the loader's
// own child process, whose failure must come back as one refusal. What must hold: no crash or
// hang here, and a picture answered is within the budget with every pixel opaque.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/pcx/picture_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A file of its own for each input, in memory, named by its descriptor.
  static const int fd = memfd_create("picture", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  picture_tool::Image image;
  std::string error;
  const bool loaded = picture_tool::LoadPicture(path, image, error);
  const char* fault = nullptr;
  if (!loaded && error.empty()) fault = "a refusal without a reason";
  if (loaded) {
    const int64_t w = image.Width, h = image.Height;
    if (w <= 0 || h <= 0 || w > picture_tool::kMaxSide || h > picture_tool::kMaxSide ||
        w * h > picture_tool::kMaxPixels)
      fault = "a picture outside the budget";
    else if (image.Pixels.size() != static_cast<size_t>(w * h))
      fault = "the pixels do not match the size";
    else
      for (const uint32_t p : image.Pixels)
        if (p >> 24 != 0xFF) fault = "a pixel that is not opaque";
  }
  if (fault) {
    std::fprintf(stderr, "picture_tool_load: %s\n", fault);
    std::abort();
  }
  return 0;
}
