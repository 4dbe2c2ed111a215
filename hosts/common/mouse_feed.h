#pragma once
// The host's pointer and buttons on their way to the mouse driver.
//
// The program reads the driver's state (function 3) in its loops; it never sees events. A click
// that the desktop delivers as a press and a release in one batch would be lost if both reached
// the driver before the program looked, so a change of the buttons holds back whatever came
// after it until the program has read the driver once. Motion meanwhile is merged into the
// latest queued state, so a moving pointer never builds a backlog.
#include <cstdint>
#include <deque>

#include "platform/mouse_driver_emu.h"

namespace window_host {

struct MouseState {
  int x = 0, y = 0;      // driver units: x 0-638, y 0-199
  uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
  friend constexpr bool operator==(const MouseState&, const MouseState&) = default;
};

class MouseFeed {
 public:
  // The host's latest state.
  void Push(const MouseState& state);
  // At a poll: hands the driver every state it may see now. Answers whether the driver's
  // position or buttons changed.
  bool Deliver(pc::MouseDriverEmu& mouse);
  // The program has stopped reading the mouse (it waits for a key, or there is no driver): the
  // held-back state goes on anyway, so nothing waits for a read that will not come.
  bool Force(pc::MouseDriverEmu& mouse);
  bool Pending() const { return !queue_.empty(); }

 private:
  // Beyond this many unread button changes the oldest is dropped.
  static constexpr size_t kMaxQueued = 64;

  std::deque<MouseState> queue_;
  bool gated_ = false;
  uint32_t readsAtGate_ = 0;
};

}  // namespace window_host
