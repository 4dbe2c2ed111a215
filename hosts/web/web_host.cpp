#include "hosts/web/web_host.h"

#include <algorithm>

#include "hosts/common/key_translation.h"
#include "hosts/common/picture_layout.h"

namespace web_host {

namespace {

constexpr uint8_t kGraphicsMode = 0x13;

}  // namespace

// ---- Polls ----------------------------------------------------------------------------------

void WebHost::Poll(pc::Machine& machine) {
  // The quit that a stop starts runs the exit chain, which may poll again from inside this
  // poll; and after the end there is nothing left to deliver to.
  if (inPoll_ || machine.ended || stopped_) return;
  inPoll_ = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{inPoll_};

  bool input = DrainEvents(machine);
  input |= feed_.Deliver(machine.mouse);
  TakeStop(machine);

  const window_host::Changes changes = watch_.Look(machine);
  if (changes.visible) dirty_ = true;
  idlePolls_ = (input || changes.any) ? 0 : idlePolls_ + 1;
  PresentIfDue(machine);
  if (idlePolls_ >= window_host::kIdlePolls)
    WaitForPlayer(machine);
  else
    web_page_yield();
}

void WebHost::WaitForPlayer(pc::Machine& machine) {
  // A button change the program never read (it waits on the keyboard alone) goes on now.
  if (feed_.Pending() && feed_.Force(machine.mouse)) {
    idlePolls_ = 0;
    web_page_yield();
    return;
  }
  for (;;) {
    PresentIfDue(machine);
    const int timeoutMs = window_host::SleepMs(shown_ && (dirty_ || redraw_), nextPresent_, kIdleWaitMs);
    const bool got = web_page_wait(timeoutMs) != 0;
    bool input = false;
    if (got) {
      input |= DrainEvents(machine);
      input |= feed_.Deliver(machine.mouse);
    }
    TakeStop(machine);
    if (input) {
      idlePolls_ = 0;
      return;
    }
    // A quiet spell: the program gets one more pass, in case it was not waiting after all.
    if (!got && !(shown_ && (dirty_ || redraw_))) return;
  }
}

void WebHost::TakeStop(pc::Machine& machine) {
  if (!stopRequested_ || stopped_) return;
  stopped_ = true;
  // As the window host's close: a Ctrl-Break, whose handler ends the program as its quit does.
  pc::RaiseBreak(machine);
}

// ---- Events ---------------------------------------------------------------------------------

bool WebHost::DrainEvents(pc::Machine& machine) {
  bool input = false;
  PageEventData event;
  while (web_page_next_event(&event)) input |= HandleEvent(machine, event);
  return input;
}

bool WebHost::HandleEvent(pc::Machine& machine, const PageEventData& event) {
  switch (static_cast<PageEvent>(event.type)) {
    case PageEvent::KeyDown:
    case PageEvent::KeyUp:
      return HandleKey(machine, event);
    case PageEvent::PointerMove:
    case PageEvent::PointerButton:
      pageButtons_ = static_cast<uint16_t>(event.c & 7);
      PointerAt(event);
      return true;
    case PageEvent::FocusLost:
      return ReleaseEverything(machine);
    case PageEvent::Resized:
      redraw_ = true;
      return false;
    case PageEvent::Stop:
      stopRequested_ = true;
      return false;
    case PageEvent::None:
      break;
  }
  return false;
}

bool WebHost::HandleKey(pc::Machine& machine, const PageEventData& event) {
  const int place = event.a;
  if (static_cast<PageEvent>(event.type) == PageEvent::KeyUp) return held_.Up(machine, place);
  // Alt+Enter never gets here: it is the page's full screen, taken by the page itself. A page
  // repeat (event.c) is the keyboard's typematic repeat, one more press.
  return held_.Down(
      machine, place,
      window_host::TranslateKey(static_cast<SDL_Keycode>(event.b), static_cast<SDL_Scancode>(place)));
}

bool WebHost::ReleaseEverything(pc::Machine& machine) {
  bool any = held_.UpAll(machine);
  if (pageButtons_ != 0) {
    pageButtons_ = 0;
    feed_.Push({machine.mouse.X(), machine.mouse.Y(), 0});
    any = true;
  }
  return any;
}

void WebHost::PointerAt(const PageEventData& event) {
  CanvasSize size;
  web_page_canvas_size(&size);
  if (size.cssW <= 0 || size.cssH <= 0 || size.outW <= 0 || size.outH <= 0) return;
  const window_host::Point driver = window_host::ScreenToDriver(
      window_host::WindowToScreen(event.a, event.b, size.cssW, size.cssH, size.outW, size.outH));
  feed_.Push({driver.x, driver.y, pageButtons_});
  // Over the picture the driver's arrow is the pointer; over the bars the page's is.
  const bool hide = window_host::OverPicture(event.a, event.b, size.cssW, size.cssH, size.outW, size.outH);
  if (hide != pointerHidden_) web_page_hide_pointer(hide);
  pointerHidden_ = hide;
}

void WebHost::VideoModeChanged(pc::Machine& machine, uint8_t mode) {
  (void)machine;
  shown_ = mode == kGraphicsMode;
  if (shown_) redraw_ = dirty_ = true;
}

// ---- Presentation ---------------------------------------------------------------------------

void WebHost::PresentIfDue(pc::Machine& machine) {
  if (!shown_ || !(dirty_ || redraw_)) return;
  if (Clock::now() < nextPresent_) return;
  Present(machine);
}

void WebHost::Present(pc::Machine& machine) {
  if (dirty_) {
    pc::ComposeFrame(machine, *frame_);
    for (int p = 0; p < pc::kFrameWidth * pc::kFrameHeight; ++p) {
      std::copy_n(frame_->data() + p * 3, 3, rgba_->data() + p * 4);
      (*rgba_)[p * 4 + 3] = 255;
    }
  }
  Render();
  dirty_ = redraw_ = false;
  ++framesPresented_;
  nextPresent_ = Clock::now() + window_host::kFramePeriod;
}

void WebHost::Render() {
  CanvasSize size;
  web_page_canvas_size(&size);
  if (size.outW <= 0 || size.outH <= 0) return;
  // Whole multiples first, without smoothing, so every screen pixel is a block of one size;
  // then the smooth stretch of what is left over: the window host's two stages.
  const window_host::Rect picture = window_host::FitPicture(size.outW, size.outH);
  const window_host::Point stage = window_host::SharpStageSize(picture);
  web_page_present(rgba_->data(), stage.x, stage.y, picture.x, picture.y, picture.w, picture.h);
}

}  // namespace web_host
