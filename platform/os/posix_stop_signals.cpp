// The stop requests on POSIX: SIGINT, SIGTERM and SIGHUP, and a bell that is a pipe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "platform/os/stop_signals.h"

namespace pc::os {

// ---- Bell -------------------------------------------------------------------------------------

Bell::Bell() {
  int fds[2];
  // Non-blocking both ways: a ring into a full pipe is a ring already, and Quiet reads what
  // there is.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    read_ = fds[0];
    write_ = fds[1];
  }
}

Bell::~Bell() {
  if (read_ >= 0) close(static_cast<int>(read_));
  if (write_ >= 0) close(static_cast<int>(write_));
}

void Bell::Ring() {
  if (write_ < 0) return;
  const int saved = errno;
  const char byte = 1;
  (void)!write(static_cast<int>(write_), &byte, 1);
  errno = saved;
}

Bell::Rang Bell::WaitWith(const Bell& other) const {
  for (;;) {
    pollfd fds[2] = {{static_cast<int>(read_), POLLIN, 0}, {static_cast<int>(other.read_), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Rang::Broken;
    }
    if (fds[1].revents != 0) return Rang::Other;
    if (fds[0].revents & POLLIN) return Rang::This;
    if (fds[0].revents != 0) return Rang::Broken;
  }
}

void Bell::Quiet() {
  char bytes[16];
  while (read(static_cast<int>(read_), bytes, sizeof bytes) > 0) {
  }
}

// ---- The stop signals -------------------------------------------------------------------------

namespace {

volatile std::sig_atomic_t pendingSignal = 0;
volatile std::sig_atomic_t holdingSecond = 0;
volatile std::sig_atomic_t heldSecond = 0;
// Made once and kept for the life of the process, as the handler may ring it at any moment.
Bell* stopBell = nullptr;

extern "C" void NoteStopSignal(int signal) {
  if (pendingSignal == 0) {
    pendingSignal = signal;
    if (stopBell) stopBell->Ring();
    return;
  }
  if (holdingSecond) {
    if (heldSecond == 0) heldSecond = signal;
    return;
  }
  // A second one: the program did not end at the first (it is not polling, or its quit hangs),
  // so the signal does what it would have done without us.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void InstallStopSignals() {
  // Never destroyed: a signal may come while the process ends.
  static Bell* const bell = new Bell;
  if (bell->Ready()) stopBell = bell;
  struct sigaction action {};
  action.sa_handler = &NoteStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait for events that the signal interrupts comes back early.
  action.sa_flags = 0;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void HoldSecondStop() { holdingSecond = 1; }

void ReleaseSecondStop() {
  holdingSecond = 0;
  if (const int signal = heldSecond; signal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}

void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

StopSignal PendingStopSignal() {
  switch (pendingSignal) {
    case SIGINT:
      return StopSignal::Interrupt;
    case SIGTERM:
      return StopSignal::Terminate;
    case SIGHUP:
      return StopSignal::HangUp;
    default:
      return StopSignal::None;
  }
}

Bell* StopSignalBell() { return stopBell; }

}  // namespace pc::os
