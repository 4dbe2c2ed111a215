/*
 * Saves a picture as a PNG under the lowest free number in a directory. Both SaveScreenshot
 * overloads share the search for a name and differ only in the writer they pass, which reports its
 * own failure through error.
 */
#include "hosts/sdl/screenshot.h"

#include <cstdio>

#include "hosts/common/png_writer.h"
#include "platform/os/files.h"

namespace window_host {

namespace {

constexpr int kLastNumber = 9999;

// Under the first free name, by write.
template <typename Write>
std::string SaveUnderFreeName(const std::filesystem::path& directory, std::string& error,
                              const Write& write) {
  // With 0001 and 0003 taken, n = 2 gives vortellan-0002.png: gaps are filled, so the numbers need
  // not follow the order of the pictures.
  for (int n = 1; n <= kLastNumber; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "vortellan-%04d.png", n);
    const std::string path = (directory / name).string();
    // Any name that exists is refused, a link included, without following it.
    pc::os::Error failed;
    std::FILE* file = pc::os::CreateNewStream(path, 0644, failed);
    if (!file) {
      // Only a taken name moves on to the next number; another failure ends the search at once
      // with its reason.
      if (failed.kind == pc::os::ErrorKind::Exists) continue;
      error = std::string(name) + ": " + pc::os::Describe(failed);
      return {};
    }
    if (!write(file, name)) {
      // A picture that failed partway is removed, so it does not hold its number.
      std::remove(path.c_str());
      return {};
    }
    return name;
  }
  error = "no free file name";
  return {};
}

}  // namespace

std::string SaveScreenshot(const std::filesystem::path& directory, const pc::Frame& frame,
                           std::string& error) {
  return SaveUnderFreeName(directory, error, [&](std::FILE* file, const char* name) {
    return pc::WritePng(file, name, frame, true, error);
  });
}

std::string SaveScreenshot(const std::filesystem::path& directory, const std::vector<uint8_t>& rgb, int width,
                           int height, std::string& error) {
  return SaveUnderFreeName(directory, error, [&](std::FILE* file, const char* name) {
    return pc::WritePngRgb(file, name, rgb.data(), width, height, error);
  });
}

}  // namespace window_host
