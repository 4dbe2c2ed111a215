#pragma once
// The window host: the emulated PC in a desktop window through SDL2. Page 1 goes to the window
// through the DAC at the 4:3 shape of a VGA monitor; the host's keys, pointer and buttons go to
// the keyboard controller and the mouse driver; closing the window or a stop signal ends the
// program as its own quit does.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/machine.h"
#include "hosts/common/present.h"
#include "hosts/common/change_watch.h"
#include "hosts/sdl/full_screen.h"
#include "hosts/sdl/gamepad.h"
#include "hosts/common/held_keys.h"
#include "hosts/common/mouse_feed.h"
#include "hosts/common/pace.h"
#include "hosts/common/picture_layout.h"
#include "hosts/sdl/sharp_scaler.h"
#include "hosts/sdl/signal_wake.h"
#include "hosts/sdl/window_options.h"

namespace window_host {

// Saves a PNG of the screen as shown into the game directory (or the per-user screenshots
// directory when that cannot be written). The program reads no function keys, so the host
// keeps this one for itself.
constexpr SDL_Scancode kScreenshotKey = SDL_SCANCODE_F12;
// The longest single sleep before the program gets another pass, in case it was not waiting
// after all. Input and stop signals end the sleep at once.
constexpr int kIdleWaitMs = 100;

// Exit statuses for the ways out the desktop adds.
constexpr int kStatusWindowClosed = 0;
constexpr int kStatusInterrupted = 130;  // 128 + SIGINT, as a shell reports it
constexpr int kStatusTerminated = 143;   // 128 + SIGTERM
constexpr int kStatusHungUp = 129;       // 128 + SIGHUP: the terminal was closed

enum class StopRequest { None, WindowClosed, Interrupt, Terminate, HangUp };

class WindowHost : public pc::Host {
 public:
  WindowHost();
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The window, hidden until the program enters graphics mode, and its renderer. SDL's video
  // must be up. Answers false, with the reason, when the desktop cannot give them.
  bool Open(std::string& error, const WindowStart& start = {});

  void Poll(pc::Machine& machine) override;
  void VideoModeChanged(pc::Machine& machine, uint8_t mode) override;

  // What ended the program from the host's side, and the exit status it stands for (-1: the
  // program ended by itself).
  StopRequest Stopped() const { return stopped_; }
  int StopStatus() const;

  // The window's state at the end of the program (or now, before then), to be kept.
  WindowPlace Place() const;

  // What tests and benchmarks look at.
  uint64_t FramesPresented() const { return framesPresented_; }
  const pc::FrameXrgb& LastFrame() const { return *frame_; }
  SDL_Window* Window() const { return window_; }
  SDL_Renderer* Renderer() const { return renderer_; }

 private:
  using Clock = std::chrono::steady_clock;

  // Every event waiting; answers whether any reached the machine.
  bool DrainEvents(pc::Machine& machine);
  bool HandleEvent(pc::Machine& machine, const SDL_Event& event);
  bool HandleKey(pc::Machine& machine, const SDL_KeyboardEvent& key);
  bool ReleaseEverything(pc::Machine& machine);
  void PointerAt(int wx, int wy);
  void ShowHostPointer(int wx, int wy);
  // Once a stop has been asked for, raises the program's Ctrl-Break, which ends it.
  void TakeStop(pc::Machine& machine);
  // Sleeps in the event wait until the player does something.
  void WaitForPlayer(pc::Machine& machine);
  // settled: the program is waiting for the player, so it is not in the middle of drawing.
  void PresentIfDue(pc::Machine& machine, bool settled = true);
  void PictureChanged();
  void Present(pc::Machine& machine);
  void Render();
  // The sharp enlargement on the CPU, for SDL's software renderer.
  void RenderScaledOnCpu(int outW, int outH, const Rect& picture, Point stage);
  void StaleRows(int begin, int end);  // the frame's rows [begin, end) changed
  void ToggleFullscreen();
  void SaveScreenshot(pc::Machine& machine);

  WindowStart start_;
  FullScreen fullScreen_;
  std::optional<WindowPlace> endPlace_;  // taken as the window goes away
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;  // 320 x 200, the frame as composed
  SDL_Texture* sharp_ = nullptr;   // the whole-multiple enlargement, stretched smoothly after
  Point sharpSize_;
  bool softwareRenderer_ = false;
  SDL_Texture* scaled_ = nullptr;  // the picture as shown, enlarged on the CPU
  Point scaledSize_;
  SharpScaler scaler_;
  Point scaledStage_;
  // The frame's rows [staleBegin_, staleEnd_) changed since scaled_ was last drawn from them;
  // only the part of the picture that shows them is enlarged again.
  int staleBegin_ = 0, staleEnd_ = pc::kFrameHeight;
  std::unique_ptr<pc::FrameXrgb> frame_ = std::make_unique<pc::FrameXrgb>();
  std::unique_ptr<pc::FrameXrgb> composing_ = std::make_unique<pc::FrameXrgb>();  // the next frame_

  ChangeWatch watch_;
  HeldKeys held_;
  MouseFeed feed_;
  Gamepad gamepad_;
  bool startGamepad_ = false;  // asked for, and started with the first frame
  uint16_t hostButtons_ = 0;
  bool pointerHidden_ = false;

  bool shown_ = false;              // the window is up: the program is in graphics mode
  bool dirty_ = false;              // the picture changed since it was last presented
  Clock::time_point dirtySince_{};  // the first change since then
  bool redraw_ = false;             // the window needs drawing again (resized, exposed)
  Clock::time_point nextPresent_{};
  Clock::time_point nextPump_{};
  Clock::time_point nextVideoLook_{};
  uint64_t framesPresented_ = 0;
  int idlePolls_ = 0;

  SignalWake signalWake_;
  uint32_t signalEvent_ = 0;  // what the wake pushes; it only ends the wait

  bool inPoll_ = false;
  StopRequest requested_ = StopRequest::None;
  StopRequest stopped_ = StopRequest::None;
};

}  // namespace window_host
