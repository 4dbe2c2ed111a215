#pragma once
// Input devices plugged in and out, and the input of the ones in use, for a host that sleeps
// while the player does nothing: a game controller library that reads its devices only when
// asked needs something to wake the host when one of them has something to say.
#include <string>
#include <vector>

#include "platform/os/stop_signals.h"

namespace pc::os {

class DeviceWatch {
 public:
  // devices: the system's device folder, whose input folder ("input") holds the input devices.
  explicit DeviceWatch(const std::string& devices = "/dev");
  ~DeviceWatch();
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

  // False when devices plugged in or out cannot be seen here: a host must then look for new
  // ones now and then itself.
  bool Ready() const { return notify_ >= 0; }
  // From now on the input of these device files ends a wait too (the list replaces the last
  // one); answers whether every one of them could be opened for it.
  bool Watch(const std::vector<std::string>& paths);

  enum class Woke { Bell, Plugged, Input, Timeout, Broken };
  // Waits until bell rings, an input device is plugged in or out (Plugged; a watched one that
  // has gone is watched no more) or a watched one has input (Input, which is read here and
  // dropped: the library reads its own copy), or timeoutMs pass (-1: no limit).
  Woke WaitWith(const Bell& bell, int timeoutMs);

 private:
  // Takes what the system said about the device folders; answers whether it was a device.
  bool TakeNotices();
  void CloseDevices();

  std::string inputPath_;
  int notify_ = -1;
  // What is watched, /dev and /dev/input: used only where the system can watch folders.
  [[maybe_unused]] int devFolder_ = -1;
  [[maybe_unused]] int inputFolder_ = -1;
  std::vector<int> devices_;
};

}  // namespace pc::os
