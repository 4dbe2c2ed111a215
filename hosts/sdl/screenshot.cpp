#include "hosts/sdl/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hosts/common/png_writer.h"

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
    // O_EXCL refuses any name that exists, a link included, without following it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = std::string(name) + ": " + std::strerror(errno);
      return {};
    }
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
      close(fd);
      unlink(path.c_str());
      error = std::string(name) + ": " + std::strerror(errno);
      return {};
    }
    if (!pc::WritePng(file, name, frame, true, error)) {
      unlink(path.c_str());
      return {};
    }
    return name;
  }
  error = "no free file name";
  return {};
}

}  // namespace window_host
