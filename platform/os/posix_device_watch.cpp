// Input devices on POSIX: their files polled for input, and on Linux their folders watched
// through inotify for devices plugged in and out (the event and joystick nodes in /dev/input,
// the raw HID nodes some pads are read through in /dev).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "platform/os/device_watch.h"

#if defined(__linux__)
#include <sys/inotify.h>
#endif

namespace pc::os {

namespace {

#if defined(__linux__)
constexpr uint32_t kFolderNotices = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM;
#endif

}  // namespace

DeviceWatch::DeviceWatch(const std::string& devices) : inputPath_(devices + "/input") {
#if defined(__linux__)
  notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify_ < 0) return;
  // The device folder for the input folder appearing and for raw HID nodes; the input folder
  // itself when it is there (a machine without input devices may have none until one is plugged in).
  devFolder_ = inotify_add_watch(notify_, devices.c_str(), kFolderNotices | IN_ONLYDIR);
  inputFolder_ = inotify_add_watch(notify_, inputPath_.c_str(), kFolderNotices | IN_ONLYDIR);
  if (devFolder_ < 0 && inputFolder_ < 0) {
    close(notify_);
    notify_ = -1;
  }
#else
  (void)devices;
#endif
}

DeviceWatch::~DeviceWatch() {
  CloseDevices();
  if (notify_ >= 0) close(notify_);
}

void DeviceWatch::CloseDevices() {
  for (const int fd : devices_) close(fd);
  devices_.clear();
}

bool DeviceWatch::Watch(const std::vector<std::string>& paths) {
  CloseDevices();
  bool all = true;
  for (const std::string& path : paths) {
    // Opened for reading alone, and never read from but to empty it: each open of an input
    // device gets its own copy of the device's input.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0)
      devices_.push_back(fd);
    else
      all = false;
  }
  return all;
}

bool DeviceWatch::TakeNotices() {
  bool device = false;
#if defined(__linux__)
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = read(notify_, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      inotify_event notice;
      std::memcpy(&notice, buffer + at, sizeof notice);
      // The name is padded with zeros to its record's length.
      const std::string_view name(notice.len ? buffer + at + sizeof notice : "");
      at += static_cast<ssize_t>(sizeof notice + notice.len);
      if (notice.wd == inputFolder_) {
        if (notice.mask & IN_IGNORED) inputFolder_ = -1;  // the folder went
        device = true;
      } else if (notice.wd == devFolder_) {
        if (name == "input" && (notice.mask & (IN_CREATE | IN_MOVED_TO)) && inputFolder_ < 0) {
          inputFolder_ = inotify_add_watch(notify_, inputPath_.c_str(), kFolderNotices | IN_ONLYDIR);
          device = true;
        } else if (name.starts_with("hidraw")) {
          device = true;
        }
      }
    }
  }
#endif
  return device;
}

DeviceWatch::Woke DeviceWatch::WaitWith(const Bell& bell, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({static_cast<int>(bell.read_), POLLIN, 0});
    if (notify_ >= 0) fds.push_back({notify_, POLLIN, 0});
    for (const int fd : devices_) fds.push_back({fd, POLLIN, 0});
    int wait = -1;
    if (timeoutMs >= 0)
      wait = static_cast<int>(
          std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count()));
    const int ready = poll(fds.data(), fds.size(), wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Woke::Broken;
    }
    if (ready == 0) return Woke::Timeout;
    if (fds[0].revents != 0) return Woke::Bell;
    size_t next = 1;
    bool plugged = false, input = false;
    if (notify_ >= 0 && fds[next++].revents != 0) plugged |= TakeNotices();
    // A device that has gone answers with an error at every poll: it is watched no more.
    std::vector<int> kept;
    for (; next < fds.size(); ++next) {
      const pollfd& fd = fds[next];
      if (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        close(fd.fd);
        plugged = true;
        continue;
      }
      kept.push_back(fd.fd);
      if (fd.revents & POLLIN) {
        char bytes[1024];
        while (read(fd.fd, bytes, sizeof bytes) > 0) {
        }
        input = true;
      }
    }
    devices_ = std::move(kept);
    if (plugged) return Woke::Plugged;
    if (input) return Woke::Input;
  }
}

}  // namespace pc::os
