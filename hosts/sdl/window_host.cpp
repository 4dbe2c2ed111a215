#include "hosts/sdl/window_host.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "hosts/common/game_directory.h"
#include "hosts/common/key_translation.h"
#include "hosts/sdl/display_lost.h"
#include "hosts/sdl/pointer_start.h"
#include "hosts/sdl/renderer_choice.h"
#include "hosts/sdl/screenshot.h"
#include "hosts/sdl/window_icon.h"
#include "platform/os/stop_signals.h"
#include "platform/os/user_dirs.h"

namespace window_host {

namespace {

// Events are fetched at most this often while the program runs flat out; each fetch asks the
// desktop, which costs far more than one of the program's polls.
constexpr auto kPumpPeriod = std::chrono::milliseconds(1);
constexpr uint8_t kGraphicsMode = 0x13;

uint16_t ButtonBit(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

WindowHost::WindowHost(hosts::Timing timing) : PacedHost({kPumpPeriod, true}, std::move(timing)) {}

WindowHost::~WindowHost() {
  if (band_) SDL_DestroyTexture(band_);
  if (sharp_) SDL_DestroyTexture(sharp_);
  if (screen_) SDL_DestroyTexture(screen_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

bool WindowHost::Open(std::string& error, const WindowStart& start) {
  start_ = start;
  Point size = start.size.value_or(Point{});
  SDL_Rect usable{0, 0, 640, 480};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  if (!start.size) {
    const int scale = InitialScale(usable.w, usable.h);
    size = {320 * scale, 240 * scale};
  }
  // A size from the settings never exceeds the desktop (16384 x 16384 would be gigabytes).
  size = {std::min(size.x, std::max(usable.w, 320)), std::min(size.y, std::max(usable.h, 240))};
  const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  Point at{static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(0)),
           static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(0))};
  // The frame's borders are not known before the window manager takes the window in; the corner
  // is pulled onto the display with the inside's size now, and again with the frame's once shown.
  if (start.position)
    if (const std::optional<Point> corner = FrameCorner(*start.position, size, Displays())) at = *corner;
  placed_ = true;
  window_ = SDL_CreateWindow("VORTELLAN", at.x, at.y, std::max(size.x, 320), std::max(size.y, 240), flags);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  if (start.fullscreen) fullScreen_.Set(window_, true);
  // Game controllers are looked for once the first frame is out: the search (udev, the HID
  // devices) would only delay it, and a pad already plugged in is announced then as plugged in.
  startGamepad_ = start.gamepad;
  SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
  const RendererChoice choice = ChooseRenderer(window_);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  softwareRenderer_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  if (SDL_getenv("VORTELLAN_SHOW_RENDERER")) {
    std::cerr << "vortellan: renderer: " << (info.name ? info.name : "?") << " (" << choice.reason << ")\n";
  }
  // The window's own pixel format on every renderer SDL has here, so no copy converts pixels.
  screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, pc::kFrameWidth,
                              pc::kFrameHeight);
  if (!screen_) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
  // Key events carry everything the PC keyboard needs; composed text is not wanted.
  SDL_StopTextInput();
  TakeDestructionAsClose(window_);
  signalEvent_ = SDL_RegisterEvents(1);
  if (pc::os::Bell* bell = pc::os::StopSignalBell(); bell && signalEvent_ != static_cast<uint32_t>(-1))
    signalWake_.Start(*bell, signalEvent_);
  return true;
}

// ---- What the paced loop asks of the window ---------------------------------------------------

bool WindowHost::EveryPoll(pc::Machine& machine, hosts::PaceClock::time_point now) {
  return gamepad_.Update(machine, Feed(), PointerButtons(), now);
}

// A tilted stick moves the pointer at every poll, with no event to wake a sleeper.
bool WindowHost::KeepsMoving() const { return gamepad_.Moving(); }

bool WindowHost::WaitForEvents(pc::Machine& machine, int timeoutMs, bool& input) {
  SDL_Event event;
  // What the pads did since the last poll is queued first, so that it ends the wait at once.
  gamepad_.Read();
  const int padMs = gamepad_.LongestSleepMs();
  if (padMs != kUntilInput && (timeoutMs == kUntilInput || padMs < timeoutMs)) timeoutMs = padMs;
  // A stop signal ends the wait too, as do the pads' input and plugging: their wakes push an
  // event of their own.
  if (SDL_WaitEventTimeout(&event, timeoutMs) == 0) return false;
  input |= HandleEvent(machine, event);
  input |= FetchEvents(machine);
  return true;
}

hosts::StopRequest WindowHost::PendingStop() {
  if (WindowDestroyedFromOutside()) return hosts::StopRequest::WindowClosed;
  const pc::os::StopSignal signal = pc::os::PendingStopSignal();
  if (signal == pc::os::StopSignal::Interrupt) return hosts::StopRequest::Interrupt;
  if (signal == pc::os::StopSignal::Terminate) return hosts::StopRequest::Terminate;
  if (signal == pc::os::StopSignal::HangUp) return hosts::StopRequest::HangUp;
  return hosts::StopRequest::None;
}

uint16_t WindowHost::OtherButtons() const { return gamepad_.Buttons(); }

// The window no longer gets the pads' events either, so their releases would never come.
bool WindowHost::ReleaseOthers(pc::Machine& machine) { return gamepad_.ReleaseAll(machine, Feed(), 0); }

// ---- Events ---------------------------------------------------------------------------------

bool WindowHost::FetchEvents(pc::Machine& machine) {
  bool input = false;
  SDL_Event event;
  // From the window's showing to its first frame only what SDL holds already is taken: the
  // desktop's first events (the focus it gives, the pointer's entry, whose hiding looks through
  // the cursor themes) cost a millisecond or two of round trips, and wait, in order, until the
  // frame is out.
  if (FirstFrameDue()) {
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
      input |= HandleEvent(machine, event);
    return input;
  }
  gamepad_.Read();
  while (SDL_PollEvent(&event)) input |= HandleEvent(machine, event);
  return input;
}

bool WindowHost::HandleEvent(pc::Machine& machine, const SDL_Event& event) {
  // A replay's input is the recording's: the player's keys, pointer and pads are dropped, and
  // only closing the window still ends the game.
  if (Replaying() &&
      (Gamepad::IsPadEvent(event) || event.type == SDL_KEYDOWN || event.type == SDL_KEYUP ||
       event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP))
    return false;
  if (Gamepad::IsPadEvent(event)) return gamepad_.HandleEvent(machine, event, Feed(), PointerButtons());
  switch (event.type) {
    case SDL_QUIT:
      RequestStop(hosts::StopRequest::WindowClosed);
      return false;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          RequestStop(hosts::StopRequest::WindowClosed);
          return false;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          return ReleaseEverything(machine);
        case SDL_WINDOWEVENT_ENTER: {
          int x = 0, y = 0;
          SDL_GetMouseState(&x, &y);
          HostPointerOver(WindowSurface(), x, y);
          return false;
        }
        case SDL_WINDOWEVENT_LEAVE:
          HostPointerLeft();
          return false;
        default:
          // The frame's borders become known some time after the window is shown, as the
          // window manager frames it; the window is moved (or drawn) then.
          if (placed_) KeepFrameOnDisplay();
          DrawWhole();
          return false;
      }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The enlargement's texture lost its contents, or the renderer its textures; both are
      // drawn afresh from the frame.
      if (sharp_) SDL_DestroyTexture(sharp_);
      sharp_ = nullptr;
      StaleRows(0, pc::kFrameHeight);
      DrawWhole();
      PictureChanged();
      return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return HandleKey(machine, event.key);
    case SDL_MOUSEMOTION: {
      SetPointerButtons(static_cast<uint16_t>(((event.motion.state & SDL_BUTTON_LMASK) ? 1 : 0) |
                                              ((event.motion.state & SDL_BUTTON_RMASK) ? 2 : 0) |
                                              ((event.motion.state & SDL_BUTTON_MMASK) ? 4 : 0)));
      const hosts::Surface surface = WindowSurface();
      PointerAt(surface, event.motion.x, event.motion.y, PointerButtons());
      HostPointerOver(surface, event.motion.x, event.motion.y);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const uint16_t bit = ButtonBit(event.button.button);
      if (bit == 0) return false;
      const uint16_t held = PointerButtons();
      SetPointerButtons(
          static_cast<uint16_t>(event.type == SDL_MOUSEBUTTONDOWN ? (held | bit) : (held & ~bit)));
      PointerAt(WindowSurface(), event.button.x, event.button.y, PointerButtons());
      return true;
    }
    default:
      return false;
  }
}

bool WindowHost::HandleKey(pc::Machine& machine, const SDL_KeyboardEvent& key) {
  const SDL_Scancode scancode = key.keysym.scancode;
  if (key.type == SDL_KEYUP) return KeyUp(machine, scancode);
  // The host's own keys never reach the program, neither their press nor their release.
  const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
  if (enter && (key.keysym.mod & KMOD_ALT)) {
    if (!key.repeat) ToggleFullscreen();
    return false;
  }
  if (scancode == kScreenshotKey) {
    if (key.repeat) return false;
    if ((key.keysym.mod & KMOD_CTRL) && onReport_)
      onReport_(machine);
    else
      SaveScreenshot(machine, (key.keysym.mod & KMOD_SHIFT) != 0);
    return false;
  }
  return KeyDown(machine, scancode, TranslateKey(key.keysym.sym, scancode));
}

hosts::Surface WindowHost::WindowSurface() const {
  hosts::Surface surface;
  SDL_GetWindowSize(window_, &surface.winW, &surface.winH);
  SDL_GetRendererOutputSize(renderer_, &surface.outW, &surface.outH);
  surface.scaling = start_.scaling;
  return surface;
}

void WindowHost::HideHostPointer(bool hidden) { SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE); }

void WindowHost::GraphicsModeChanged(bool shown) {
  if (shown) {
    drawWhole_ = true;
    SDL_ShowWindow(window_);
    if (placed_) KeepFrameOnDisplay();
  } else {
    // Text mode again: the program is about to end, and a DOS screen has nothing more to show.
    endPlace_ = Place();
    SDL_HideWindow(window_);
  }
}

void WindowHost::PointerBeforeFirstFrame() {
  if (const std::optional<Point> at = PointerOverWindow(window_))
    PointerAt(WindowSurface(), at->x, at->y, PointerButtons());
}

// ---- Presentation ---------------------------------------------------------------------------

void WindowHost::ShowFrame(pc::Machine& machine, bool changed) {
  if (changed) {
    pc::ComposeFrame(machine, *composing_);
    // The rows that differ from the frame shown, as one band: a moving pointer is a few.
    constexpr size_t kRowBytes = pc::kFrameWidth * sizeof(uint32_t);
    auto row = [](const pc::FrameXrgb& f, int y) {
      return f.data() + static_cast<size_t>(y) * pc::kFrameWidth;
    };
    int begin = 0, end = pc::kFrameHeight;
    while (begin < end && std::memcmp(row(*composing_, begin), row(*frame_, begin), kRowBytes) == 0) ++begin;
    while (end > begin && std::memcmp(row(*composing_, end - 1), row(*frame_, end - 1), kRowBytes) == 0)
      --end;
    std::swap(frame_, composing_);
    if (begin < end) StaleRows(begin, end);
    SDL_UpdateTexture(screen_, nullptr, frame_->data(), pc::kFrameWidth * 4);
  }
  Render();
  if (FirstFrameDue()) {
    // SDL's X11 driver writes the size hints afresh as it maps the window, without the
    // minimum; set again now, it reaches the window manager. Both are round trips to the
    // desktop, which the first frame need not wait for.
    SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
    SDL_RaiseWindow(window_);
    // The desktop takes the icon whenever it comes; the first frame does not wait for it.
    SetIcon();
  }
  if (startGamepad_) {
    startGamepad_ = false;
    gamepad_.Start();
  }
}

void WindowHost::SetIcon() {
  // SDL only reads the pixels, into the window's property.
  if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<uint8_t*>(WindowIconPixels()), kWindowIconSize, kWindowIconSize, 32, kWindowIconSize * 4,
          SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }
}

void WindowHost::Render() {
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  const Rect picture = PictureRect(outW, outH, start_.scaling);
  const Point stage = SharpStageSize(picture);
  const SDL_Rect target{picture.x, picture.y, picture.w, picture.h};

  // Whole multiples first, nearest neighbour, so every screen pixel is a block of one size;
  // then the smooth stretch of what is left over, so no row or column is doubled by chance.
  const bool direct = stage.x == picture.w && stage.y == picture.h;
  if (!direct && softwareRenderer_) {
    RenderScaledOnCpu(outW, outH, picture, stage);
    return;
  }
  scaledOutput_ = {};  // what the CPU's enlargement drew is drawn over
  if (!direct && SDL_RenderTargetSupported(renderer_)) {
    if (sharp_ && !(sharpSize_ == stage)) {
      SDL_DestroyTexture(sharp_);
      sharp_ = nullptr;
    }
    if (!sharp_) {
      sharp_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, stage.x, stage.y);
      if (sharp_) SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
      sharpSize_ = stage;
    }
  }
  SDL_Texture* source = screen_;
  if (!direct && sharp_ && SDL_SetRenderTarget(renderer_, sharp_) == 0) {
    SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    source = sharp_;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

WindowPlace WindowHost::Place() const {
  if (endPlace_) return *endPlace_;
  WindowPlace place;
  place.fullscreen = fullScreen_.On(window_);
  place.size = fullScreen_.WindowedSize(window_);
  // Wayland keeps a window's place from the program; what SDL reports there means nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) && !place.fullscreen && driver &&
      std::string_view(driver) != "wayland") {
    // The frame's corner: the window manager puts the frame where the next start asks.
    Point at;
    SDL_GetWindowPosition(window_, &at.x, &at.y);
    const FrameBorders borders = Borders();
    place.position = Point{at.x - borders.left, at.y - borders.top};
  }
  return place;
}

FrameBorders WindowHost::Borders() const {
  FrameBorders borders;
  if (SDL_GetWindowBordersSize(window_, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0)
    return {};
  return borders;
}

std::vector<DisplayArea> WindowHost::Displays() {
  std::vector<DisplayArea> displays;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds, usable;
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
    displays.push_back({{bounds.x, bounds.y, bounds.w, bounds.h}, {usable.x, usable.y, usable.w, usable.h}});
  }
  return displays;
}

void WindowHost::KeepFrameOnDisplay() {
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) || fullScreen_.On(window_)) return;
  const FrameBorders borders = Borders();
  // Without a frame (a bare X server, or not framed yet) the place asked for fits already.
  if (borders == FrameBorders{}) return;
  placed_ = false;
  Point inside, size;
  SDL_GetWindowPosition(window_, &inside.x, &inside.y);
  SDL_GetWindowSize(window_, &size.x, &size.y);
  const Point corner{inside.x - borders.left, inside.y - borders.top};
  const Point frameSize{size.x + borders.left + borders.right, size.y + borders.top + borders.bottom};
  const std::optional<Point> kept = FrameCorner(corner, frameSize, Displays());
  // SDL places a window by its inside and moves the frame by the borders it knows.
  if (kept && !(*kept == corner))
    SDL_SetWindowPosition(window_, kept->x + borders.left, kept->y + borders.top);
}

void WindowHost::StaleRows(int begin, int end) {
  if (staleBegin_ == staleEnd_) {
    staleBegin_ = begin;
    staleEnd_ = end;
    return;
  }
  staleBegin_ = std::min(staleBegin_, begin);
  staleEnd_ = std::max(staleEnd_, end);
}

void WindowHost::RenderScaledOnCpu(int outW, int outH, const Rect& picture, Point stage) {
  // The software renderer draws into the window's own image, which keeps what it was given:
  // only the picture's rows that show a change are enlarged and drawn again, a band of rows at
  // a time through one small texture rather than a copy of the whole picture held beside the
  // window's. A new size or shape, or the window asking to be drawn, draws it all.
  const Point size{picture.w, picture.h}, output{outW, outH};
  if (drawWhole_ || !(scaledSize_ == size) || !(scaledStage_ == stage) || !(scaledOutput_ == output)) {
    StaleRows(0, pc::kFrameHeight);
    // The bars; the picture covers the rest.
    const SDL_Rect bars[4] = {{0, 0, outW, picture.y},
                              {0, picture.y + picture.h, outW, outH - picture.y - picture.h},
                              {0, picture.y, picture.x, picture.h},
                              {picture.x + picture.w, picture.y, outW - picture.x - picture.w, picture.h}};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderFillRects(renderer_, bars, 4);
    scaledSize_ = size;
    scaledStage_ = stage;
    scaledOutput_ = output;
    drawWhole_ = false;
  }
  if (band_ && bandWidth_ != picture.w) {
    SDL_DestroyTexture(band_);
    band_ = nullptr;
  }
  if (!band_) {
    band_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, picture.w,
                              kBandRows);
    bandWidth_ = picture.w;
  }
  const auto [begin, end] = scaler_.RowsShowing(stage, picture.w, picture.h, staleBegin_, staleEnd_);
  bool drawn = band_ != nullptr;
  // Locking the band again first finishes the copy of what it held before.
  for (int y = begin; drawn && y < end; y += kBandRows) {
    const int rows = std::min(kBandRows, end - y);
    const SDL_Rect part{0, 0, picture.w, rows};
    void* pixels = nullptr;
    int pitch = 0;
    drawn = SDL_LockTexture(band_, &part, &pixels, &pitch) == 0;
    if (!drawn) break;
    scaler_.Scale(*frame_, stage, picture.w, picture.h, static_cast<uint32_t*>(pixels), pitch / 4, y,
                  y + rows);
    SDL_UnlockTexture(band_);
    const SDL_Rect target{picture.x, picture.y + y, picture.w, rows};
    SDL_RenderCopy(renderer_, band_, &part, &target);
  }
  if (drawn) {
    staleBegin_ = staleEnd_ = 0;
  } else {
    // No band to enlarge into: the frame stretched, until a band can be had.
    const SDL_Rect target{picture.x, picture.y, picture.w, picture.h};
    SDL_RenderCopy(renderer_, screen_, nullptr, &target);
  }
  SDL_RenderPresent(renderer_);
}

void WindowHost::ToggleFullscreen() {
  fullScreen_.Set(window_, !fullScreen_.On(window_));
  DrawWhole();
}

void WindowHost::SaveScreenshot(pc::Machine& machine, bool exactScreen) {
  if (machine.vga.Mode() != kGraphicsMode) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path directory = pc::ScreenshotDirectory(machine.options.directory, pc::os::UserDataHome());
  std::string error, name;
  if (exactScreen) {
    auto shot = std::make_unique<pc::Frame>();
    pc::ComposeFrame(machine, *shot);
    name = window_host::SaveScreenshot(directory, *shot, error);
  } else {
    // The picture as the window shows it, enlarged as the window enlarges it: most viewers
    // ignore a PNG's pixel shape, and a 320 x 200 file looks squashed and small in them.
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const Rect picture = PictureRect(outW, outH, start_.scaling);
    auto screen = std::make_unique<pc::FrameXrgb>();
    pc::ComposeFrame(machine, *screen);
    std::vector<uint32_t> xrgb(static_cast<size_t>(picture.w) * picture.h);
    SharpScaler scaler;
    scaler.Scale(*screen, SharpStageSize(picture), picture.w, picture.h, xrgb.data(), picture.w);
    std::vector<uint8_t> rgb(xrgb.size() * 3);
    for (size_t i = 0; i < xrgb.size(); ++i) {
      rgb[i * 3] = static_cast<uint8_t>(xrgb[i] >> 16);
      rgb[i * 3 + 1] = static_cast<uint8_t>(xrgb[i] >> 8);
      rgb[i * 3 + 2] = static_cast<uint8_t>(xrgb[i]);
    }
    name = window_host::SaveScreenshot(directory, rgb, picture.w, picture.h, error);
  }
  if (!name.empty() && onScreenshot_) onScreenshot_(machine, name);
  if (!name.empty())
    std::cerr << "vortellan: saved the screen as "
              << fs::absolute(directory / name, ec).lexically_normal().string() << "\n";
  else
    std::cerr << "vortellan: could not save the screen: " << error << "\n";
}

}  // namespace window_host
