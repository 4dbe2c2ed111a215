#pragma once
// The web host: the emulated PC in a page's canvas. It is the window host's counterpart for a
// browser: page 1 goes to the canvas through the DAC at the 4:3 shape of a VGA monitor with the
// same sharp scaling, the page's keys and pointer go to the keyboard controller and the mouse
// driver through the window host's own translation, and every poll gives the browser its turn
// (the program runs under Asyncify, so a poll can return to the browser's event loop and
// resume where it was).
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/host.h"
#include "platform/machine.h"
#include "hosts/common/present.h"
#include "hosts/common/change_watch.h"
#include "hosts/common/held_keys.h"
#include "hosts/common/mouse_feed.h"
#include "hosts/common/pace.h"
#include "hosts/web/page.h"

namespace web_host {

// The longest sleep while the program waits (its pace is the window host's, hosts/common/pace.h):
// it then gets one more pass, in case it was busy after all. Every event wakes it at once.
constexpr int kIdleWaitMs = 500;

class WebHost : public pc::Host {
 public:
  void Poll(pc::Machine& machine) override;
  void VideoModeChanged(pc::Machine& machine, uint8_t mode) override;

  // The player stopped the program from the page (a Ctrl-Break: it ended as its quit does).
  bool Stopped() const { return stopped_; }
  uint64_t FramesPresented() const { return framesPresented_; }
  const pc::Frame& LastFrame() const { return *frame_; }

 private:
  using Clock = std::chrono::steady_clock;

  bool DrainEvents(pc::Machine& machine);
  bool HandleEvent(pc::Machine& machine, const PageEventData& event);
  bool HandleKey(pc::Machine& machine, const PageEventData& event);
  bool ReleaseEverything(pc::Machine& machine);
  void PointerAt(const PageEventData& event);
  void TakeStop(pc::Machine& machine);
  void WaitForPlayer(pc::Machine& machine);
  void PresentIfDue(pc::Machine& machine);
  void Present(pc::Machine& machine);
  void Render();

  std::unique_ptr<pc::Frame> frame_ = std::make_unique<pc::Frame>();
  std::unique_ptr<std::array<uint8_t, pc::kFrameWidth* pc::kFrameHeight* 4>> rgba_ =
      std::make_unique<std::array<uint8_t, pc::kFrameWidth * pc::kFrameHeight * 4>>();

  window_host::ChangeWatch watch_;
  window_host::HeldKeys held_;
  window_host::MouseFeed feed_;
  uint16_t pageButtons_ = 0;
  bool pointerHidden_ = false;

  bool shown_ = false;   // the program is in graphics mode
  bool dirty_ = false;   // the picture changed since it was last drawn
  bool redraw_ = false;  // the canvas needs drawing again (resized)
  Clock::time_point nextPresent_{};
  uint64_t framesPresented_ = 0;
  int idlePolls_ = 0;

  bool inPoll_ = false;
  bool stopRequested_ = false;
  bool stopped_ = false;
};

}  // namespace web_host
