#pragma once
// The system's requests to end the program (SIGINT, SIGTERM and SIGHUP here; on Windows the
// console's Ctrl-C and Ctrl-Break, its closing, the log-off and the shut-down) are taken as its
// quit does, rather than killing it: the handler only notes the first and rings a bell, and the
// window host raises a Ctrl-Break at the program's next poll, where ending the program is safe.
// A second stop request before the program has ended kills it at once, as the signal would
// have without us.
#include <cstdint>

namespace pc::os {

enum class StopSignal { None, Interrupt, Terminate, HangUp };

// What one thread, or a signal handler, rings and another thread waits for.
class Bell {
 public:
  Bell();
  ~Bell();
  Bell(const Bell&) = delete;
  Bell& operator=(const Bell&) = delete;

  // False when the system gave no bell; nothing then rings.
  bool Ready() const { return read_ >= 0; }
  // Safe in a signal handler.
  void Ring();
  enum class Rang { This, Other, Broken };
  // Waits until this bell or other rings (other first when both have), or the wait fails.
  Rang WaitWith(const Bell& other) const;
  // Takes the rings so far, so that a wait waits again.
  void Quiet();

 private:
  friend class DeviceWatch;  // waits on the bell among its devices
  intptr_t read_ = -1, write_ = -1;
};

void InstallStopSignals();
// Until ReleaseSecondStop, a second stop request is kept instead of killing the process: before
// the quit form is in place, dying would leave a stale fly form for the batch loop to fly again.
// The release then lets a kept one kill the process, as it would have on arrival.
void HoldSecondStop();
void ReleaseSecondStop();
// A write to a closed pipe (standard error read by a program that has gone) fails with an error
// instead of killing the process.
void IgnoreBrokenPipes();
// The first stop request received so far.
StopSignal PendingStopSignal();
// Rings once a stop request has arrived; null before InstallStopSignals or when the system gave
// no bell.
Bell* StopSignalBell();

}  // namespace pc::os
