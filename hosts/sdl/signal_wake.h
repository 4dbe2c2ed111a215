#pragma once
// Cuts the host's event wait short when a stop signal arrives. A signal handler may not touch
// SDL's queue, so a thread of its own waits for the stop signals' bell and pushes an SDL event,
// which every SDL event wait, on any video driver, returns for.
#include <SDL.h>

#include <thread>

#include "platform/os/stop_signals.h"

namespace window_host {

class SignalWake {
 public:
  SignalWake() = default;
  ~SignalWake();
  SignalWake(const SignalWake&) = delete;
  SignalWake& operator=(const SignalWake&) = delete;

  // Starts waiting for the bell (rung once a stop signal came), pushing an event of eventType
  // each time it rings. SDL's events must be up. Answers false when no thread or bell could be
  // had; the host then sees the signal at its next poll.
  bool Start(pc::os::Bell& signal, uint32_t eventType);

 private:
  void Watch(pc::os::Bell& signal, uint32_t eventType);

  std::thread thread_;
  pc::os::Bell stop_;  // rung to end the thread
};

}  // namespace window_host
