#pragma once
// The pace the interactive hosts keep: frames no more often than the VGA refreshed, and a
// program that polls with nothing moving taken to be waiting for the player, so the host sleeps.
#include <algorithm>
#include <chrono>
#include <climits>

namespace window_host {

// The VGA refreshes mode 13h 70 times a second; presenting more often shows nothing new.
constexpr int kMaxFramesPerSecond = 70;
constexpr auto kFramePeriod = std::chrono::nanoseconds(1'000'000'000 / kMaxFramesPerSecond);
// Polls in a row in which nothing moved, after which the program is taken to be waiting for
// the player: its menu loops poll a few times a pass, drawing code polls between changes.
constexpr int kIdlePolls = 32;
// A wait with no time limit: the program waits for no time of its own, only for the player.
constexpr int kUntilInput = -1;

// How long a host waiting for the player may sleep: until the next frame is due while a changed
// picture is still to be shown (at least 1 ms), otherwise longestMs (kUntilInput: no limit).
inline int SleepMs(bool frameWaiting, std::chrono::steady_clock::time_point nextPresent,
                   std::chrono::steady_clock::time_point now, int longestMs = kUntilInput) {
  const long long longest = longestMs == kUntilInput ? INT_MAX : longestMs;
  if (!frameWaiting) return longestMs;
  const auto untilFrame = std::chrono::ceil<std::chrono::milliseconds>(nextPresent - now);
  return static_cast<int>(std::clamp<long long>(untilFrame.count(), 1, longest));
}

}  // namespace window_host
