// The stop requests on Windows: the console's control events (Ctrl-C, Ctrl-Break, the console
// closed, the user logging off, the system shutting down), and a bell that is an event object.
#include <windows.h>

#include <atomic>

#include "platform/os/stop_signals.h"

namespace pc::os {

// ---- Bell -------------------------------------------------------------------------------------

namespace {

HANDLE Event(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// Set until Quiet resets it, so a ring before the wait is not lost.
Bell::Bell() {
  if (const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr))
    read_ = write_ = reinterpret_cast<intptr_t>(event);
}

Bell::~Bell() {
  if (read_ >= 0) CloseHandle(Event(read_));
}

void Bell::Ring() {
  if (write_ >= 0) SetEvent(Event(write_));
}

Bell::Rang Bell::WaitWith(const Bell& other) const {
  // The lowest index of those set is answered: other first when both have rung.
  const HANDLE events[2] = {Event(other.read_), Event(read_)};
  const bool both = other.Ready();
  const DWORD r = WaitForMultipleObjects(both ? 2 : 1, both ? events : events + 1, FALSE, INFINITE);
  if (both && r == WAIT_OBJECT_0) return Rang::Other;
  if (r == WAIT_OBJECT_0 + (both ? 1 : 0)) return Rang::This;
  return Rang::Broken;
}

void Bell::Quiet() {
  if (read_ >= 0) ResetEvent(Event(read_));
}

// ---- The stop requests ------------------------------------------------------------------------

namespace {

std::atomic<StopSignal> pendingSignal{StopSignal::None};
std::atomic<bool> holdingSecond{false};
std::atomic<bool> heldSecond{false};
// Made once and kept for the life of the process, as the handler may ring it at any moment.
Bell* stopBell = nullptr;

// Called on a thread of its own. Ctrl-C and Ctrl-Break are the terminal's interrupt; the
// console closing is its hang-up; the log-off and the shut-down end the process as SIGTERM.
BOOL WINAPI NoteStopRequest(DWORD event) {
  StopSignal signal = StopSignal::None;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      signal = StopSignal::Interrupt;
      break;
    case CTRL_CLOSE_EVENT:
      signal = StopSignal::HangUp;
      break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = StopSignal::Terminate;
      break;
    default:
      return FALSE;
  }
  StopSignal none = StopSignal::None;
  if (!pendingSignal.compare_exchange_strong(none, signal)) {
    if (holdingSecond.load()) {
      heldSecond.store(true);
      // Released meanwhile: the release did not see it, so it is answered here.
      if (!holdingSecond.load()) ExitProcess(STATUS_CONTROL_C_EXIT);
      // Kept until the release; the console's closing ends the process after the system's own
      // time limit whatever this answers.
      return TRUE;
    }
    // A second one: the program did not end at the first (it is not polling, or its quit
    // hangs), so the system's own handler ends the process, as it would have without us.
    return FALSE;
  }
  if (stopBell) stopBell->Ring();
  // After these three the system ends the process as soon as the handler returns: it waits
  // here while the program quits (its end ends this thread too), or until the system's own
  // time limit.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void InstallStopSignals() {
  // Never destroyed: a request may come while the process ends.
  static Bell* const bell = new Bell;
  if (bell->Ready()) stopBell = bell;
  SetConsoleCtrlHandler(&NoteStopRequest, TRUE);
}

void HoldSecondStop() { holdingSecond.store(true); }

void ReleaseSecondStop() {
  holdingSecond.store(false);
  // What the system's handler does with a Ctrl-C nobody takes.
  if (heldSecond.load()) ExitProcess(STATUS_CONTROL_C_EXIT);
}

// A write to a pipe whose reader has gone fails with ERROR_NO_DATA on Windows; nothing kills
// the process for it.
void IgnoreBrokenPipes() {}

StopSignal PendingStopSignal() { return pendingSignal.load(); }

Bell* StopSignalBell() { return stopBell; }

}  // namespace pc::os
