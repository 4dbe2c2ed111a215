#pragma once
// A clock that moves only when the test moves it, so a paced host's pace is tested in exact steps
// and never depends on how busy the machine is.
#include <chrono>

#include "hosts/common/paced_host.h"

namespace window_host {

class FakeClock {
 public:
  hosts::PaceClock::time_point Now() const { return now_; }
  void Advance(std::chrono::nanoseconds by) { now_ += by; }
  // The host's timing on this clock.
  hosts::Timing Timing(int longestWaitMs) {
    return {.now = [this] { return now_; }, .longestWaitMs = longestWaitMs};
  }

 private:
  // Well past the host's first times (zero), as a steady clock is.
  hosts::PaceClock::time_point now_ = hosts::PaceClock::time_point(std::chrono::hours(1));
};

}  // namespace window_host
