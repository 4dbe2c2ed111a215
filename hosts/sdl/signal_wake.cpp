#include "hosts/sdl/signal_wake.h"

#include <functional>
#include <system_error>

namespace window_host {

SignalWake::~SignalWake() {
  if (thread_.joinable()) {
    stop_.Ring();
    thread_.join();
  }
}

bool SignalWake::Start(pc::os::Bell& signal, uint32_t eventType) {
  if (!signal.Ready() || !stop_.Ready() || thread_.joinable()) return false;
  try {
    thread_ = std::thread(&SignalWake::Watch, this, std::ref(signal), eventType);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void SignalWake::Watch(pc::os::Bell& signal, uint32_t eventType) {
  using Rang = pc::os::Bell::Rang;
  while (signal.WaitWith(stop_) == Rang::This) {
    // Only the first stop signal counts, so what rang so far is one ring.
    signal.Quiet();
    SDL_Event event{};
    event.type = eventType;
    SDL_PushEvent(&event);
  }
}

}  // namespace window_host
