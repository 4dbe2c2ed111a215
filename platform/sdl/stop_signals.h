#pragma once
// SIGINT and SIGTERM ask the program to end as its quit does, rather than killing it: the
// handler only notes the signal, and the window host acts on it at the program's next poll,
// where ending the program is safe. A second stop signal before the program has ended kills it
// at once, as the signal would have without us.
namespace window_host {

void InstallStopSignals();
// The first stop signal received so far (SIGINT or SIGTERM), or 0.
int PendingStopSignal();

}  // namespace window_host
