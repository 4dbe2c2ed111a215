#pragma once
// The web host: the emulated PC in a page's canvas. It is the window host's counterpart for a
// browser, on the same paced loop: page 1 goes to the canvas through the DAC at the 4:3 shape of
// a VGA monitor with the same sharp scaling, the page's keys and pointer go to the keyboard
// controller and the mouse driver through the same key translation, and the program's polls
// give the browser its turns (the program runs under Asyncify, so a poll can return to the
// browser's event loop and resume where it was).
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "hosts/common/paced_host.h"
#include "hosts/common/present.h"
#include "hosts/web/page.h"
#include "platform/machine.h"

namespace web_host {

class WebHost : public hosts::PacedHost {
 public:
  explicit WebHost(hosts::Timing timing = {})
      : PacedHost({.holdUnsettled = true, .firstFrameHold = kFirstFrameHold}, std::move(timing)) {}

  // The frame last given to the page, as the page takes it.
  const pc::FrameRgba& LastFrame() const { return *frame_; }
  bool Touch() const { return touch_; }

  // Asked by the page, at a poll, for the game recorded so far, a problem report or a
  // screenshot (PageEvent::Recording, Report, Screenshot).
  void OnAsked(std::function<void(pc::Machine&, PageEvent)> asked) { asked_ = std::move(asked); }

 private:
  bool FetchEvents(pc::Machine& machine) override;
  bool WaitForEvents(pc::Machine& machine, int timeoutMs, bool& input) override;
  void ShowFrame(pc::Machine& machine, bool changed) override;
  void HideHostPointer(bool hidden) override;
  // A poll at which the host does not sleep gives the browser its turn: after a frame, which
  // it then shows, and otherwise once per kTurnPeriod of running.
  void GiveTurn() override;

  bool HandleEvent(pc::Machine& machine, const PageEventData& event);
  bool HandleKey(pc::Machine& machine, const PageEventData& event);
  void Render();

  // The last input was a touch: the driver's cursor is left off the frames (the driver keeps
  // it shown or hidden as the program set it) until the mouse moves again.
  bool touch_ = false;
  // A turn costs a task of the browser's and the unwinding and rewinding of the program's
  // stack, far more than a poll, and a screen is drawn over a few dozen polls. Once a display
  // refresh (60 a second) keeps the page as quick to answer the player as the display is to
  // show it.
  static constexpr auto kTurnPeriod = std::chrono::microseconds(16'667);
  // Before the first frame the page has nothing of the program's to show; the player sees the
  // loading line meanwhile.
  static constexpr auto kStartTurnPeriod = std::chrono::milliseconds(100);
  // The program's first screen (the main menu: its picture, its buttons, the pointer) takes the
  // browser a few dozen milliseconds while its code is compiled on first use; shown as it
  // settles, it comes as one frame. A first screen that never settles is shown after this.
  static constexpr auto kFirstFrameHold = std::chrono::milliseconds(250);
  bool turnsStarted_ = false;  // the program has polled once: the turns' clock runs
  hosts::PaceClock::time_point nextTurn_{};
  std::function<void(pc::Machine&, PageEvent)> asked_;
  std::unique_ptr<pc::FrameRgba> frame_ = std::make_unique<pc::FrameRgba>();
};

}  // namespace web_host
