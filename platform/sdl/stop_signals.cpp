#include "platform/sdl/stop_signals.h"

#include <signal.h>

#include <csignal>

namespace window_host {

namespace {

volatile std::sig_atomic_t pendingSignal = 0;

extern "C" void NoteStopSignal(int signal) {
  if (pendingSignal == 0) {
    pendingSignal = signal;
    return;
  }
  // A second one: the program did not end at the first (it is not polling, or its quit hangs),
  // so the signal does what it would have done without us.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = &NoteStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait for events that the signal interrupts comes back early.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int PendingStopSignal() { return pendingSignal; }

}  // namespace window_host
