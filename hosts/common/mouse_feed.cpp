#include "hosts/common/mouse_feed.h"

namespace window_host {

namespace {

// Function 3 of the driver: what the program reads the buttons with.
constexpr int kReadState = 3;

}  // namespace

void MouseFeed::Push(const MouseState& state) {
  if (!queue_.empty() && queue_.back().buttons == state.buttons) {
    queue_.back() = state;
    return;
  }
  if (queue_.size() >= kMaxQueued) queue_.pop_front();
  queue_.push_back(state);
}

bool MouseFeed::Deliver(pc::MouseDriverEmu& mouse) {
  bool changed = false;
  while (!queue_.empty()) {
    if (gated_ && mouse.Calls(kReadState) == readsAtGate_) break;
    gated_ = false;
    const MouseState next = queue_.front();
    queue_.pop_front();
    const int oldX = mouse.X(), oldY = mouse.Y();
    mouse.SetPosition(next.x, next.y);
    changed |= mouse.X() != oldX || mouse.Y() != oldY;
    if (next.buttons != mouse.Buttons()) {
      mouse.SetButtons(next.buttons);
      changed = true;
      // Whatever follows waits until the program has read this.
      gated_ = true;
      readsAtGate_ = mouse.Calls(kReadState);
      break;
    }
  }
  return changed;
}

bool MouseFeed::Force(pc::MouseDriverEmu& mouse) {
  gated_ = false;
  return Deliver(mouse);
}

}  // namespace window_host
