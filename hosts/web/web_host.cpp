#include "hosts/web/web_host.h"

#include "hosts/common/key_translation.h"
#include "hosts/common/picture_layout.h"

namespace web_host {

// ---- What the paced loop asks of the page ----------------------------------------------------

void WebHost::GiveTurn() {
  const hosts::PaceClock::time_point now = Now();
  // Until its first frame the program has nothing for the browser to show, and its start runs
  // on with a turn only once a kStartTurnPeriod.
  const auto period = FramesPresented() == 0 ? hosts::PaceClock::duration(kStartTurnPeriod) : kTurnPeriod;
  if (!turnsStarted_) {
    turnsStarted_ = true;
    nextTurn_ = now + period;
  }
  if (now < nextTurn_) return;
  web_page_yield();
  nextTurn_ = Now() + period;
}

bool WebHost::WaitForEvents(pc::Machine& machine, int timeoutMs, bool& input) {
  const int got = web_page_wait(timeoutMs);
  // A wait is a turn of the browser's too.
  nextTurn_ = Now() + kTurnPeriod;
  if (got == 0) return false;
  input |= FetchEvents(machine);
  return true;
}

// ---- Events ---------------------------------------------------------------------------------

bool WebHost::FetchEvents(pc::Machine& machine) {
  bool input = false;
  PageEventData event;
  while (web_page_next_event(&event)) input |= HandleEvent(machine, event);
  return input;
}

bool WebHost::HandleEvent(pc::Machine& machine, const PageEventData& event) {
  const auto type = static_cast<PageEvent>(event.type);
  // A replay's input is the recording's: the player's keys and pointer are dropped, and only the
  // page's Stop still ends the game.
  if (Replaying() && type != PageEvent::Stop && type != PageEvent::Resized) return false;
  switch (type) {
    case PageEvent::KeyDown:
    case PageEvent::KeyUp:
      return HandleKey(machine, event);
    case PageEvent::PointerMove:
    case PageEvent::PointerButton: {
      SetPointerButtons(static_cast<uint16_t>(event.c & 7));
      CanvasSize size;
      web_page_canvas_size(&size);
      if (size.cssW <= 0 || size.cssH <= 0 || size.outW <= 0 || size.outH <= 0) return true;
      const hosts::Surface surface{size.cssW, size.cssH, size.outW, size.outH};
      PointerAt(surface, event.a, event.b, PointerButtons());
      HostPointerOver(surface, event.a, event.b);
      return true;
    }
    case PageEvent::FocusLost:
      return ReleaseEverything(machine);
    case PageEvent::Resized:
      Redraw();
      return false;
    case PageEvent::PointerKind:
      if ((event.a != 0) != touch_) {
        touch_ = event.a != 0;
        PictureChanged();
      }
      return false;
    case PageEvent::Stop:
      // As the window host's close: the program ends as its quit does.
      RequestStop(hosts::StopRequest::WindowClosed);
      return false;
    case PageEvent::Recording:
    case PageEvent::Report:
    case PageEvent::Screenshot:
      if (asked_) asked_(machine, type);
      return false;
    case PageEvent::None:
      break;
  }
  return false;
}

bool WebHost::HandleKey(pc::Machine& machine, const PageEventData& event) {
  const int place = event.a;
  if (static_cast<PageEvent>(event.type) == PageEvent::KeyUp) return KeyUp(machine, place);
  // Alt+Enter never gets here: it is the page's full screen, taken by the page itself. A page
  // repeat (event.c) is the keyboard's typematic repeat, one more press.
  return KeyDown(
      machine, place,
      window_host::TranslateKey(static_cast<SDL_Keycode>(event.b), static_cast<SDL_Scancode>(place)));
}

void WebHost::HideHostPointer(bool hidden) { web_page_hide_pointer(hidden); }

// ---- Presentation ---------------------------------------------------------------------------

void WebHost::ShowFrame(pc::Machine& machine, bool changed) {
  if (changed) {
    if (touch_)
      pc::ComposeFrame(machine.vga.memory.data(), machine.vga.dac.data(), false, 0, 0, *frame_);
    else
      pc::ComposeFrame(machine, *frame_);
  }
  Render();
  // The browser shows the canvas only at its turn: the next poll gives it.
  nextTurn_ = {};
}

void WebHost::Render() {
  CanvasSize size;
  web_page_canvas_size(&size);
  if (size.outW <= 0 || size.outH <= 0) return;
  // Whole multiples first, without smoothing, so every screen pixel is a block of one size;
  // then the smooth stretch of what is left over: the window host's two stages.
  const window_host::Rect picture = window_host::FitPicture(size.outW, size.outH);
  const window_host::Point stage = window_host::SharpStageSize(picture);
  web_page_present(frame_->data(), stage.x, stage.y, picture.x, picture.y, picture.w, picture.h);
}

}  // namespace web_host
