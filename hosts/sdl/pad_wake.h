#pragma once
// Ends the host's event wait when a game controller has input or one is plugged in or out. SDL
// reads its pads only when the host asks (left to itself, SDL's event wait would wake every
// 3 seconds to look for new pads, and every millisecond while one is plugged in), so a thread
// of its own sleeps on the devices and pushes an SDL event, which every SDL event wait returns
// for.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/device_watch.h"
#include "platform/os/stop_signals.h"

namespace window_host {

class PadWake {
 public:
  PadWake() = default;
  ~PadWake() { Stop(); }
  PadWake(const PadWake&) = delete;
  PadWake& operator=(const PadWake&) = delete;

  // Starts watching, pushing an event of eventType each time a device wakes it. SDL's events
  // must be up. Answers false when no thread or bell could be had.
  bool Start(uint32_t eventType);
  void Stop();
  // Whether pads plugged in are seen while the host sleeps.
  bool SeesPlugging() const { return thread_.joinable() && devices_.Ready(); }
  // The device files of the pads open now, whose input is to wake the host.
  void Watch(std::vector<std::string> paths);
  // Whether the input of every pad given last wakes the host.
  bool HearsEveryPad() const { return thread_.joinable() && hearsAll_; }

 private:
  void Run(uint32_t eventType);

  pc::os::DeviceWatch devices_;
  pc::os::Bell call_;  // rung when the pads changed or the thread is to end
  std::mutex mutex_;
  std::vector<std::string> paths_;
  bool changed_ = false, stopping_ = false;
  std::atomic<bool> hearsAll_{true};
  std::thread thread_;
};

}  // namespace window_host
