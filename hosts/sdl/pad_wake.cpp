#include "hosts/sdl/pad_wake.h"

#include <SDL.h>

#include <system_error>

namespace window_host {

namespace {

// After a device is plugged in, the system names it to libraries (udev's announcement, which
// SDL waits for) a little after its file appears: the host is woken a few more times to look.
constexpr int kSettleMs[] = {50, 250, 1000};

void PushWake(uint32_t eventType) {
  SDL_Event event{};
  event.type = eventType;
  SDL_PushEvent(&event);
}

}  // namespace

bool PadWake::Start(uint32_t eventType) {
  if (thread_.joinable() || !call_.Ready()) return false;
  try {
    thread_ = std::thread(&PadWake::Run, this, eventType);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void PadWake::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  call_.Ring();
  thread_.join();
}

void PadWake::Watch(std::vector<std::string> paths) {
  {
    std::lock_guard lock(mutex_);
    paths_ = std::move(paths);
    changed_ = true;
    // Until the thread has opened them, the host cannot count on hearing them.
    hearsAll_ = paths_.empty();
  }
  call_.Ring();
}

void PadWake::Run(uint32_t eventType) {
  using Woke = pc::os::DeviceWatch::Woke;
  size_t settle = std::size(kSettleMs);  // none pending
  for (;;) {
    const Woke woke = devices_.WaitWith(call_, settle < std::size(kSettleMs) ? kSettleMs[settle] : -1);
    if (woke == Woke::Broken) return;
    if (woke == Woke::Bell) {
      call_.Quiet();
      std::vector<std::string> paths;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (!changed_) continue;
        changed_ = false;
        paths = paths_;
      }
      const bool all = devices_.Watch(paths);
      hearsAll_ = all;
      // A pad whose input cannot be heard: the host, perhaps asleep already, must know.
      if (!all) PushWake(eventType);
      continue;
    }
    if (woke == Woke::Plugged) {
      settle = 0;
    } else if (settle < std::size(kSettleMs)) {
      ++settle;
    }
    PushWake(eventType);
  }
}

}  // namespace window_host
