#pragma once
// SIGINT, SIGTERM and SIGHUP ask the program to end as its quit does, rather than killing it: the
// handler only notes the signal and wakes the host (a byte down a pipe), and the window host
// raises a Ctrl-Break at the program's next poll, where ending the program is safe. A second
// stop signal before the program has ended kills it at once, as the signal would have without
// us.
namespace window_host {

void InstallStopSignals();
// The first stop signal received so far (SIGINT, SIGTERM or SIGHUP), or 0.
int PendingStopSignal();
// Readable once a stop signal has arrived (-1 before InstallStopSignals): what a wait that a
// signal must cut short waits on.
int StopSignalFd();

}  // namespace window_host
