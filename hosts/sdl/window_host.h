#pragma once
// The window host: the emulated PC in a desktop window through SDL2. Page 1 goes to the window
// through the DAC at the 4:3 shape of a VGA monitor; the host's keys, pointer and buttons go to
// the keyboard controller and the mouse driver; closing the window or a stop signal ends the
// program as its own quit does.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/common/paced_host.h"
#include "hosts/common/picture_layout.h"
#include "hosts/common/present.h"
#include "hosts/sdl/full_screen.h"
#include "hosts/sdl/gamepad.h"
#include "hosts/sdl/sharp_scaler.h"
#include "hosts/sdl/signal_wake.h"
#include "hosts/sdl/window_options.h"
#include "hosts/sdl/window_place.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace window_host {

// Saves a PNG of the picture as the window shows it, at 4:3 without the bars (Shift: the exact
// 320 x 200 screen), into the game directory (or the per-user screenshots directory when that
// cannot be written). The program reads no function keys, so the host keeps this one for itself.
// With Ctrl it writes a problem report instead (hosts/sdl/problem_report.h).
constexpr SDL_Scancode kScreenshotKey = SDL_SCANCODE_F12;

class WindowHost : public hosts::PacedHost {
 public:
  explicit WindowHost(hosts::Timing timing = {});
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The window, hidden until the program enters graphics mode, and its renderer. SDL's video
  // must be up. Answers false, with the reason, when the desktop cannot give them.
  bool Open(std::string& error, const WindowStart& start = {});

  // The window's state at the end of the program (or now, before then), to be kept.
  WindowPlace Place() const;

  // Told of every screenshot the player takes, with its file's name (a recording notes it).
  void OnScreenshot(std::function<void(pc::Machine&, const std::string&)> told) {
    onScreenshot_ = std::move(told);
  }
  // Asked for a problem report (Ctrl with the screenshot key).
  void OnReport(std::function<void(pc::Machine&)> asked) { onReport_ = std::move(asked); }

  // What tests and benchmarks look at.
  const pc::FrameXrgb& LastFrame() const { return *frame_; }
  SDL_Window* Window() const { return window_; }
  SDL_Renderer* Renderer() const { return renderer_; }

 protected:
  // A test's host may wait on a clock of its own (tests/support/fake_host_clock.h).
  bool FetchEvents(pc::Machine& machine) override;
  bool WaitForEvents(pc::Machine& machine, int timeoutMs, bool& input) override;

 private:
  void ShowFrame(pc::Machine& machine, bool changed) override;
  void HideHostPointer(bool hidden) override;
  void GraphicsModeChanged(bool shown) override;
  void PointerBeforeFirstFrame() override;
  bool EveryPoll(pc::Machine& machine, hosts::PaceClock::time_point now) override;
  bool KeepsMoving() const override;
  hosts::StopRequest PendingStop() override;
  uint16_t OtherButtons() const override;
  bool ReleaseOthers(pc::Machine& machine) override;

  bool HandleEvent(pc::Machine& machine, const SDL_Event& event);
  bool HandleKey(pc::Machine& machine, const SDL_KeyboardEvent& key);
  hosts::Surface WindowSurface() const;
  void Render();
  void SetIcon();  // with the first frame
  // The sharp enlargement on the CPU, for SDL's software renderer.
  void RenderScaledOnCpu(int outW, int outH, const Rect& picture, Point stage);
  void StaleRows(int begin, int end);  // the frame's rows [begin, end) changed
  void ToggleFullscreen();
  FrameBorders Borders() const;  // none on a bare X server
  static std::vector<DisplayArea> Displays();
  // Once the window manager has framed the window: the whole frame pulled onto its display.
  // Done once, so a player's own move off the display later is left alone.
  void KeepFrameOnDisplay();
  void SaveScreenshot(pc::Machine& machine, bool exactScreen);

  WindowStart start_;
  FullScreen fullScreen_;
  std::optional<WindowPlace> endPlace_;  // taken as the window goes away
  bool placed_ = false;                  // opened at a kept place, its frame not yet seen on the display
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;  // 320 x 200, the frame as composed
  SDL_Texture* sharp_ = nullptr;   // the whole-multiple enlargement, stretched smoothly after
  Point sharpSize_;
  bool softwareRenderer_ = false;
  // On the software renderer: kBandRows rows of the picture as shown, enlarged on the CPU, and
  // the size, stage and output the window's image was last drawn for.
  static constexpr int kBandRows = 32;
  SDL_Texture* band_ = nullptr;
  int bandWidth_ = 0;
  Point scaledSize_, scaledStage_, scaledOutput_;
  // The window asked to be drawn again (or was shown): its image may hold anything.
  bool drawWhole_ = false;
  void DrawWhole() {
    drawWhole_ = true;
    Redraw();
  }
  SharpScaler scaler_;
  // The frame's rows [staleBegin_, staleEnd_) changed since the picture was last drawn from
  // them; only the part of the picture that shows them is enlarged again.
  int staleBegin_ = 0, staleEnd_ = pc::kFrameHeight;
  std::unique_ptr<pc::FrameXrgb> frame_ = std::make_unique<pc::FrameXrgb>();
  std::unique_ptr<pc::FrameXrgb> composing_ = std::make_unique<pc::FrameXrgb>();  // the next frame_

  Gamepad gamepad_;
  bool startGamepad_ = false;  // asked for, and started with the first frame

  std::function<void(pc::Machine&, const std::string&)> onScreenshot_;
  std::function<void(pc::Machine&)> onReport_;

  SignalWake signalWake_;
  uint32_t signalEvent_ = 0;  // what the wake pushes; it only ends the wait
};

}  // namespace window_host
