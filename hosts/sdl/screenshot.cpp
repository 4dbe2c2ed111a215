#include "hosts/sdl/screenshot.h"

#include <cstdio>

#include "hosts/common/png_writer.h"
#include "platform/os/files.h"

namespace window_host {

namespace {

constexpr int kLastNumber = 9999;

}  // namespace

std::string SaveScreenshot(const std::filesystem::path& directory, const pc::Frame& frame,
                           std::string& error) {
  for (int n = 1; n <= kLastNumber; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "vortellan-%04d.png", n);
    const std::string path = (directory / name).string();
    // Any name that exists is refused, a link included, without following it.
    pc::os::Error failed;
    std::FILE* file = pc::os::CreateNewStream(path, 0644, failed);
    if (!file) {
      if (failed.kind == pc::os::ErrorKind::Exists) continue;
      error = std::string(name) + ": " + pc::os::Describe(failed);
      return {};
    }
    if (!pc::WritePng(file, name, frame, true, error)) {
      std::remove(path.c_str());
      return {};
    }
    return name;
  }
  error = "no free file name";
  return {};
}

}  // namespace window_host
