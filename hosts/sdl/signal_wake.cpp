#include "hosts/sdl/signal_wake.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace window_host {

SignalWake::~SignalWake() {
  if (thread_.joinable()) {
    const char byte = 1;
    (void)!write(stopWrite_, &byte, 1);
    thread_.join();
  }
  if (stopRead_ >= 0) close(stopRead_);
  if (stopWrite_ >= 0) close(stopWrite_);
}

bool SignalWake::Start(int signalFd, uint32_t eventType) {
  if (signalFd < 0 || thread_.joinable()) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  stopRead_ = fds[0];
  stopWrite_ = fds[1];
  try {
    thread_ = std::thread(&SignalWake::Watch, this, signalFd, eventType);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void SignalWake::Watch(int signalFd, uint32_t eventType) {
  for (;;) {
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents & POLLIN) {
      // Only the first stop signal counts, so one read is enough, and cannot block.
      char bytes[16];
      (void)!read(signalFd, bytes, sizeof bytes);
      SDL_Event event{};
      event.type = eventType;
      SDL_PushEvent(&event);
    } else if (fds[0].revents != 0) {
      return;
    }
  }
}

}  // namespace window_host
