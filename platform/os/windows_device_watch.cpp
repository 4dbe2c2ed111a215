// Input devices on Windows: none are watched. SDL reads game controllers there through the
// system's own interfaces (XInput, DirectInput, raw input), with no device file a host could
// wait on, and it hears of a controller plugged in from the window's device messages as it
// pumps its events: the host looks now and then instead, as it does wherever the watch is not
// ready.
#include <windows.h>

#include "platform/os/device_watch.h"

namespace pc::os {

DeviceWatch::DeviceWatch(const std::string& devices) : inputPath_(devices + "/input") {}

DeviceWatch::~DeviceWatch() { CloseDevices(); }

bool DeviceWatch::Watch(const std::vector<std::string>& paths) { return paths.empty(); }

DeviceWatch::Woke DeviceWatch::WaitWith(const Bell& bell, int timeoutMs) {
  if (!bell.Ready()) return Woke::Broken;
  const DWORD wait = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  switch (WaitForSingleObject(reinterpret_cast<HANDLE>(bell.read_), wait)) {
    case WAIT_OBJECT_0:
      return Woke::Bell;
    case WAIT_TIMEOUT:
      return Woke::Timeout;
    default:
      return Woke::Broken;
  }
}

bool DeviceWatch::TakeNotices() { return false; }

void DeviceWatch::CloseDevices() { devices_.clear(); }

}  // namespace pc::os
