#pragma once
// The loop every interactive host runs at the program's polls: the player's input on its way to
// the keyboard controller and the mouse driver, frames presented no more often than the VGA
// refreshed and only when the picture changed, a program that polls with nothing moving taken
// to be waiting for the player so the host sleeps until the player does something, and a stop
// asked for from outside (the window closed, a signal, the page's Stop) raised as the program's
// own Ctrl-Break.
//
// A host supplies only what differs between them: fetching its events, waiting for one, showing
// a frame and hiding or showing its own pointer. Everything else is here, once.
#include <chrono>
#include <cstdint>
#include <functional>

#include "hosts/common/change_watch.h"
#include "hosts/common/held_keys.h"
#include "hosts/common/mouse_feed.h"
#include "hosts/common/pace.h"
#include "hosts/common/picture_layout.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace hosts {

// What ended the program from the host's side.
enum class StopRequest { None, WindowClosed, Interrupt, Terminate, HangUp };

// The exit status each stop stands for.
constexpr int kStatusWindowClosed = 0;
constexpr int kStatusInterrupted = 130;  // 128 + SIGINT, as a shell reports it
constexpr int kStatusTerminated = 143;   // 128 + SIGTERM
constexpr int kStatusHungUp = 129;       // 128 + SIGHUP: the terminal was closed

// Where a paced host reads the time.
using PaceClock = std::chrono::steady_clock;
using ClockReading = std::function<PaceClock::time_point()>;

// A paced host's sense of time, which a test may change: the clock it reads, and how long it
// sleeps at most while the program waits for the player (the program waits for no time of its
// own, so by default until the player does something; a test that drives the host poll by poll
// shortens it, so that its program gets the next pass).
struct Timing {
  ClockReading now = PaceClock::now;
  int longestWaitMs = window_host::kUntilInput;
};

// The window or canvas the pointer moves over: its size in points (where pointer positions are
// measured) and in output pixels (what is drawn), and how the picture is laid out in it.
struct Surface {
  int winW = 0, winH = 0, outW = 0, outH = 0;
  window_host::Scaling scaling = window_host::Scaling::Sharp;
};

class PacedHost : public pc::Host {
 public:
  struct Pace {
    // Events are fetched at most this often while the program runs flat out, where each fetch
    // costs far more than one of the program's polls.
    std::chrono::nanoseconds pumpPeriod{0};
    // A picture the program is still drawing (a screen built up over many polls, its pointer
    // shown last) waits until the program waits for the player, up to a frame period, so the
    // player is not shown the steps.
    bool holdUnsettled = false;
    // The first frame's hold, where it is longer: a program whose code is made ready as it first
    // runs (the browser's) takes several frame periods over its first screen, and would show
    // the player each of its steps in turn.
    std::chrono::nanoseconds firstFrameHold = window_host::kFramePeriod;
  };
  explicit PacedHost(Pace pace, Timing timing = {}) : pace_(pace), timing_(std::move(timing)) {}

  void Poll(pc::Machine& machine) final;
  void VideoModeChanged(pc::Machine& machine, uint8_t mode) final;

  // What ended the program from the host's side, and the exit status it stands for (-1: the
  // program ended by itself).
  StopRequest Stopped() const { return stopped_; }
  int StopStatus() const;
  uint64_t FramesPresented() const { return framesPresented_; }

  // A recording played into the machine from outside the host: the player's input is dropped
  // and the host never sleeps waiting for it. pollsPerFrame 0 runs the program at its own rate;
  // N lets it poll N times a frame period (kFramePeriod) and then waits for the next.
  void PlayRecording(uint64_t pollsPerFrame) {
    replaying_ = true;
    replayPollsPerFrame_ = pollsPerFrame;
    replayPeriodEnd_ = Now() + window_host::kFramePeriod;
  }
  bool Replaying() const { return replaying_; }

 protected:
  // Every event waiting, each handed on through the calls below; answers whether any reached
  // the machine.
  virtual bool FetchEvents(pc::Machine& machine) = 0;
  // Sleeps until an event comes, or timeoutMs pass (-1: no time limit), and fetches what came;
  // answers whether anything came, and sets input when it reached the machine.
  virtual bool WaitForEvents(pc::Machine& machine, int timeoutMs, bool& input) = 0;
  // Shows the screen as it is now; changed: it differs from the last frame shown (otherwise the
  // same frame is only drawn again, the window resized or uncovered).
  virtual void ShowFrame(pc::Machine& machine, bool changed) = 0;
  // Over the picture the driver's arrow is the pointer, so the host hides its own there.
  virtual void HideHostPointer(bool hidden) = 0;
  // The program is in graphics mode (shown) or back in text mode, about to end.
  virtual void GraphicsModeChanged(bool shown) { (void)shown; }
  // Just before the first frame of each showing: a host that can ask its desktop at once where
  // the pointer is (its events say so only after that frame) puts it there with PointerAt, and
  // the program's pointer is in its place from the first frame on, not one frame later.
  virtual void PointerBeforeFirstFrame() {}

  // Input the host has besides its events (a tilted stick moves the pointer at every poll, with
  // no event to wake a sleeper); answers whether it reached the machine.
  virtual bool EveryPoll(pc::Machine& machine, PaceClock::time_point now) {
    (void)machine, (void)now;
    return false;
  }
  virtual bool KeepsMoving() const { return false; }
  // A poll at which the host does not sleep: a host that shares its thread gives it up here.
  virtual void GiveTurn() {}
  // A stop asked for outside the host's events (a signal).
  virtual StopRequest PendingStop() { return StopRequest::None; }
  // Buttons held on other devices than the pointer's (a gamepad's), and their release.
  virtual uint16_t OtherButtons() const { return 0; }
  virtual bool ReleaseOthers(pc::Machine& machine) {
    (void)machine;
    return false;
  }

  // For the host's event handling.
  bool KeyDown(pc::Machine& machine, int hostKey, pc::PcKey key) { return held_.Down(machine, hostKey, key); }
  bool KeyUp(pc::Machine& machine, int hostKey) { return held_.Up(machine, hostKey); }
  // The pointer at point (x, y) of the surface, with the pointer's buttons held.
  void PointerAt(const Surface& surface, int x, int y, uint16_t buttons);
  // Hides or shows the host's pointer for a pointer at (x, y).
  void HostPointerOver(const Surface& surface, int x, int y);
  void HostPointerLeft();
  // The host no longer gets the keyboard or the pointer: every key and button it holds is let
  // go, since the real releases will go elsewhere.
  bool ReleaseEverything(pc::Machine& machine);
  void RequestStop(StopRequest request) { requested_ = request; }
  // The picture must be composed again (the renderer lost it) or only drawn again.
  void PictureChanged();
  void Redraw() { redraw_ = true; }

  bool Shown() const { return shown_; }
  // The program is in graphics mode and its first frame there not yet shown (still so while
  // ShowFrame shows it).
  bool FirstFrameDue() const { return firstFrameDue_; }
  uint16_t PointerButtons() const { return buttons_; }
  void SetPointerButtons(uint16_t buttons) { buttons_ = buttons; }
  window_host::MouseFeed& Feed() { return feed_; }
  PaceClock::time_point Now() const { return timing_.now(); }

 private:
  void TakeStop(pc::Machine& machine);
  void WaitForPlayer(pc::Machine& machine);
  // settled: the program is waiting for the player, so it is not in the middle of drawing.
  void PresentIfDue(pc::Machine& machine, bool settled = true);
  void Present(pc::Machine& machine);
  // The pace of a replay that asked for one.
  void KeepReplayPace(pc::Machine& machine);

  const Pace pace_;
  const Timing timing_;
  window_host::ChangeWatch watch_;
  window_host::HeldKeys held_;
  window_host::MouseFeed feed_;
  uint16_t buttons_ = 0;  // the pointer's, as the host last saw them
  bool pointerHidden_ = false;

  bool shown_ = false;                  // the program is in graphics mode
  bool firstFrameDue_ = false;          // shown, and no frame presented since
  bool dirty_ = false;                  // the picture changed since it was last presented
  PaceClock::time_point dirtySince_{};  // the first change since then
  bool redraw_ = false;                 // the window needs drawing again (resized, exposed)
  PaceClock::time_point nextPresent_{};
  PaceClock::time_point nextPump_{};
  PaceClock::time_point nextVideoLook_{};
  uint64_t framesPresented_ = 0;
  int idlePolls_ = 0;

  bool replaying_ = false;
  uint64_t replayPollsPerFrame_ = 0;
  uint64_t replayPolls_ = 0;  // polls since the frame period began
  PaceClock::time_point replayPeriodEnd_{};

  bool inPoll_ = false;
  StopRequest requested_ = StopRequest::None;
  StopRequest stopped_ = StopRequest::None;
};

}  // namespace hosts
