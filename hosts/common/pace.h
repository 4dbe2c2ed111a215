#pragma once
// The pace the window and web hosts keep: frames no more often than the VGA refreshed, and a
// program that polls with nothing moving taken to be waiting for the player, so the host sleeps.
#include <algorithm>
#include <chrono>

namespace window_host {

// The VGA refreshes mode 13h 70 times a second; presenting more often shows nothing new.
constexpr int kMaxFramesPerSecond = 70;
constexpr auto kFramePeriod = std::chrono::nanoseconds(1'000'000'000 / kMaxFramesPerSecond);
// Polls in a row in which nothing moved, after which the program is taken to be waiting for
// the player: its menu loops poll a few times a pass, drawing code polls between changes.
constexpr int kIdlePolls = 32;

// How long a host waiting for the player may sleep: until the next frame is due while a changed
// picture is still to be shown (at least 1 ms), otherwise longestMs.
inline int SleepMs(bool frameWaiting, std::chrono::steady_clock::time_point nextPresent, int longestMs) {
  if (!frameWaiting) return longestMs;
  const auto untilFrame =
      std::chrono::ceil<std::chrono::milliseconds>(nextPresent - std::chrono::steady_clock::now());
  return std::clamp(static_cast<int>(untilFrame.count()), 1, longestMs);
}

}  // namespace window_host
