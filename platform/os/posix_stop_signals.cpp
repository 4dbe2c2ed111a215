#include "hosts/sdl/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace window_host {

namespace {

volatile std::sig_atomic_t pendingSignal = 0;
int wakeRead = -1;
int wakeWrite = -1;

extern "C" void NoteStopSignal(int signal) {
  if (pendingSignal == 0) {
    pendingSignal = signal;
    if (wakeWrite >= 0) {
      const int saved = errno;
      const char byte = 1;
      (void)!write(wakeWrite, &byte, 1);
      errno = saved;
    }
    return;
  }
  // A second one: the program did not end at the first (it is not polling, or its quit hangs),
  // so the signal does what it would have done without us.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void InstallStopSignals() {
  int fds[2];
  if (wakeRead < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
  struct sigaction action {};
  action.sa_handler = &NoteStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait for events that the signal interrupts comes back early.
  action.sa_flags = 0;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int PendingStopSignal() { return pendingSignal; }

int StopSignalFd() { return wakeRead; }

}  // namespace window_host
