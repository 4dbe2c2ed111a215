#pragma once
// Cuts the host's event wait short when a stop signal arrives. A signal handler may not touch
// SDL's queue, so a thread of its own waits on the stop signals' pipe and pushes an SDL event,
// which every SDL event wait, on any video driver, returns for.
#include <SDL.h>

#include <thread>

namespace window_host {

class SignalWake {
 public:
  SignalWake() = default;
  ~SignalWake();
  SignalWake(const SignalWake&) = delete;
  SignalWake& operator=(const SignalWake&) = delete;

  // Starts watching signalFd (readable once a stop signal came), pushing an event of eventType
  // each time it becomes readable. SDL's events must be up. Answers false when no thread or
  // pipe could be had; the host then sees the signal at its next poll.
  bool Start(int signalFd, uint32_t eventType);

 private:
  void Watch(int signalFd, uint32_t eventType);

  std::thread thread_;
  int stopRead_ = -1;
  int stopWrite_ = -1;
};

}  // namespace window_host
