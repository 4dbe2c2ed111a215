#include "hosts/common/paced_host.h"

#include <algorithm>

namespace hosts {

namespace {

constexpr uint8_t kGraphicsMode = 0x13;

}  // namespace

int PacedHost::StopStatus() const {
  switch (stopped_) {
    case StopRequest::WindowClosed:
      return kStatusWindowClosed;
    case StopRequest::Interrupt:
      return kStatusInterrupted;
    case StopRequest::Terminate:
      return kStatusTerminated;
    case StopRequest::HangUp:
      return kStatusHungUp;
    case StopRequest::None:
      break;
  }
  return -1;
}

void PacedHost::Poll(pc::Machine& machine) {
  // The quit that a stop starts runs the exit chain, which may poll again from inside this
  // poll; and after the end there is nothing left to deliver to.
  if (inPoll_ || machine.ended || stopped_ != StopRequest::None) return;
  inPoll_ = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{inPoll_};

  bool input = false;
  const PaceClock::time_point now = Now();
  if (now >= nextPump_) {
    input |= FetchEvents(machine);
    nextPump_ = now + pace_.pumpPeriod;
  }
  input |= EveryPoll(machine, now);
  input |= feed_.Deliver(machine.mouse);
  TakeStop(machine);

  // Video memory is looked at when a frame is due (at most once per pump period while nothing
  // changes) and before the host would sleep, so no change goes unshown.
  const bool frameDue = shown_ && now >= nextPresent_ && now >= nextVideoLook_;
  const bool lookAtVideo = frameDue || idlePolls_ + 1 >= window_host::kIdlePolls;
  if (lookAtVideo) nextVideoLook_ = now + pace_.pumpPeriod;
  const window_host::Changes changes = watch_.Look(machine, lookAtVideo);
  if (changes.visible) PictureChanged();
  idlePolls_ = (input || changes.any) ? 0 : idlePolls_ + 1;
  const bool idle = idlePolls_ >= window_host::kIdlePolls;
  PresentIfDue(machine, idle || !pace_.holdUnsettled);
  if (replaying_)
    KeepReplayPace(machine);
  else if (idle && !KeepsMoving())
    WaitForPlayer(machine);
  else
    GiveTurn();
}

void PacedHost::KeepReplayPace(pc::Machine& machine) {
  if (replayPollsPerFrame_ == 0 || ++replayPolls_ < replayPollsPerFrame_) {
    GiveTurn();
    return;
  }
  replayPolls_ = 0;
  // The rest of the period is slept through, the window's events (dropped but for a stop)
  // still taken, and frames due presented on the way.
  for (;;) {
    PresentIfDue(machine);
    const PaceClock::time_point now = Now();
    if (now >= replayPeriodEnd_) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(replayPeriodEnd_ - now);
    bool input = false;
    (void)WaitForEvents(machine, static_cast<int>(left.count()), input);
    TakeStop(machine);
    if (stopped_ != StopRequest::None) return;
  }
  replayPeriodEnd_ = std::max(replayPeriodEnd_, Now()) + window_host::kFramePeriod;
}

void PacedHost::WaitForPlayer(pc::Machine& machine) {
  // A button change the program never read (it waits on the keyboard alone) goes on now.
  if (feed_.Pending() && feed_.Force(machine.mouse)) {
    idlePolls_ = 0;
    GiveTurn();
    return;
  }
  for (;;) {
    PresentIfDue(machine);
    const bool frameWaiting = shown_ && (dirty_ || redraw_);
    bool input = false;
    const bool got = WaitForEvents(
        machine, window_host::SleepMs(frameWaiting, nextPresent_, Now(), timing_.longestWaitMs), input);
    if (got) input |= feed_.Deliver(machine.mouse);
    TakeStop(machine);
    if (input) {
      idlePolls_ = 0;
      nextPump_ = Now() + pace_.pumpPeriod;
      return;
    }
    // The wait ended with nothing for the program: it gets one more pass.
    if (!got && !frameWaiting) return;
  }
}

void PacedHost::TakeStop(pc::Machine& machine) {
  if (requested_ == StopRequest::None) requested_ = PendingStop();
  if (requested_ == StopRequest::None || machine.ended) return;
  stopped_ = requested_;
  // A Ctrl-Break, whose handler ends the program as its own quit does.
  pc::RaiseBreak(machine);
}

void PacedHost::PointerAt(const Surface& s, int x, int y, uint16_t buttons) {
  const window_host::Point screen =
      window_host::WindowToScreen(x, y, s.winW, s.winH, s.outW, s.outH, s.scaling);
  feed_.Push({pc::MouseDriverEmu::UnitsFromPixel(screen.x), screen.y,
              static_cast<uint16_t>(buttons | OtherButtons())});
}

void PacedHost::HostPointerOver(const Surface& s, int x, int y) {
  const bool hide = window_host::OverPicture(x, y, s.winW, s.winH, s.outW, s.outH, s.scaling);
  if (hide == pointerHidden_) return;
  HideHostPointer(hide);
  pointerHidden_ = hide;
}

void PacedHost::HostPointerLeft() {
  if (pointerHidden_) HideHostPointer(false);
  pointerHidden_ = false;
}

bool PacedHost::ReleaseEverything(pc::Machine& machine) {
  bool any = held_.UpAll(machine);
  if (buttons_ != 0) {
    buttons_ = 0;
    feed_.Push({machine.mouse.X(), machine.mouse.Y(), 0});
    any = true;
  }
  any |= ReleaseOthers(machine);
  return any;
}

void PacedHost::VideoModeChanged(pc::Machine& machine, uint8_t mode) {
  (void)machine;
  const bool graphics = mode == kGraphicsMode;
  if (graphics == shown_) return;
  shown_ = graphics;
  GraphicsModeChanged(graphics);
  if (graphics) {
    firstFrameDue_ = true;
    redraw_ = true;
    PictureChanged();
  }
}

void PacedHost::PictureChanged() {
  if (!dirty_) dirtySince_ = Now();
  dirty_ = true;
}

void PacedHost::PresentIfDue(pc::Machine& machine, bool settled) {
  if (!shown_ || !(dirty_ || redraw_)) return;
  const PaceClock::time_point now = Now();
  if (now < nextPresent_) return;
  // A program that changes the picture all the time is still shown at the frame rate.
  const std::chrono::nanoseconds hold = firstFrameDue_ ? pace_.firstFrameHold : window_host::kFramePeriod;
  if (dirty_ && !settled && now - dirtySince_ < hold) return;
  Present(machine);
}

void PacedHost::Present(pc::Machine& machine) {
  if (firstFrameDue_ && !replaying_) {
    PointerBeforeFirstFrame();
    // Delivered now, and taken as seen, so that it is in this frame and makes no second one.
    if (feed_.Deliver(machine.mouse)) {
      (void)watch_.Look(machine, false);
      dirty_ = true;
    }
  }
  // The frame period runs from one frame's start to the next, as a display's refresh does.
  nextPresent_ = Now() + window_host::kFramePeriod;
  ShowFrame(machine, dirty_);
  dirty_ = redraw_ = firstFrameDue_ = false;
  ++framesPresented_;
}

}  // namespace hosts
