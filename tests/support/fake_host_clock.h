#pragma once
// The window host on a clock that moves only when the test moves it (tests/support/fake_clock.h).
// Its wait for events takes what SDL has queued, and otherwise lets its whole time pass at once,
// as a wait with nothing happening does; a wait with no time limit then ends too, so that the
// program gets its next pass.
#include <SDL.h>

#include <chrono>
#include <functional>
#include <vector>

#include "hosts/common/pace.h"
#include "hosts/common/paced_host.h"
#include "hosts/sdl/window_host.h"
#include "tests/support/fake_clock.h"

namespace window_host {

class FakeTimeWindowHost : public WindowHost {
 public:
  explicit FakeTimeWindowHost(FakeClock& clock, int longestWaitMs = kUntilInput)
      : WindowHost(clock.Timing(longestWaitMs)), clock_(clock) {}

  std::vector<int> waits;  // the time the host asked for at each wait, in ms (kUntilInput: no limit)
  // What the player does while the host waits: a key, the window closed, a signal.
  std::function<void()> duringWait;

 protected:
  bool WaitForEvents(pc::Machine& machine, int timeoutMs, bool& input) override {
    waits.push_back(timeoutMs);
    if (duringWait) duringWait();
    if (WindowHost::WaitForEvents(machine, 0, input)) return true;
    if (timeoutMs > 0) clock_.Advance(std::chrono::milliseconds(timeoutMs));
    return false;
  }

 private:
  FakeClock& clock_;
};

}  // namespace window_host
