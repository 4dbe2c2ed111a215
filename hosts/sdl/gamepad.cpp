#include "hosts/sdl/gamepad.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "hosts/common/pace.h"
#include "hosts/common/present.h"
#include "platform/keyboard_hardware.h"

namespace window_host {

namespace {

constexpr uint16_t kLeftButton = 1;
// Without a watch on the devices, the host looks for pads plugged in this often while it sleeps,
// as SDL's own event wait does.
constexpr int kPlugLookMs = 3000;
// A pad the watch cannot hear is read this often while the host sleeps: once a frame.
constexpr int kUnheardPadMs = 1000 / kMaxFramesPerSecond;

// The pointer's place in screen pixels, kept with its fraction while a stick moves it.
double PixelOf(int driverX) { return static_cast<double>(driverX) / pc::MouseDriverEmu::kUnitsPerPixel; }
// Longer gaps between polls (the program busy loading a picture) move the pointer no further
// than this, so it never jumps.
constexpr double kLongestStepSeconds = 0.05;
// Full tilt in screen pixels a second. Across, the screen's width in the crossing time; down, the
// same distance on the monitor, where 200 lines are as high as 240 pixels are wide.
constexpr double kAcrossPerSecond = pc::kFrameWidth / kStickCrossingSeconds;
constexpr double kDownPerSecond = kAcrossPerSecond * pc::kFrameHeight / 240.0;

// The key a button stands for; make 0 for none.
pc::PcKey KeyFor(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_B:
      return pc::KeyByName("esc");
    case SDL_CONTROLLER_BUTTON_Y:
      return pc::KeyByName("y");
    case SDL_CONTROLLER_BUTTON_X:
      return pc::KeyByName("n");
    case SDL_CONTROLLER_BUTTON_START:
      return pc::KeyByName("enter");
    default:
      return {0, false};
  }
}

// A stick's reading past the dead zone, curved so that a small tilt gives a fine, slow move.
double Tilt(double axis) {
  const double beyond = (std::abs(axis) - kStickDeadZone) / (1 - kStickDeadZone);
  if (beyond <= 0) return 0;
  return std::copysign(std::min(beyond, 1.0) * std::min(beyond, 1.0), axis);
}

bool IsDpad(SDL_GameControllerButton button) {
  return button == SDL_CONTROLLER_BUTTON_DPAD_LEFT || button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT ||
         button == SDL_CONTROLLER_BUTTON_DPAD_UP || button == SDL_CONTROLLER_BUTTON_DPAD_DOWN;
}

}  // namespace

Gamepad::~Gamepad() {
  wake_.Stop();
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepad::Start() {
  if (started_) return;
  // The host reads the pads at its polls and is woken for them; left to update them itself,
  // SDL's event wait would never sleep long while its joysticks are up.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!started_) return;
  // What the wake pushes only ends a wait; no handler takes it.
  if (const uint32_t type = SDL_RegisterEvents(1); type != static_cast<uint32_t>(-1)) wake_.Start(type);
}

void Gamepad::Read() {
  if (started_) SDL_GameControllerUpdate();
}

int Gamepad::LongestSleepMs() const {
  if (!started_) return kUntilInput;
  // Without the wake, pads plugged in are looked for as often as SDL itself looks.
  if (!wake_.SeesPlugging()) return kPlugLookMs;
  // A pad whose input wakes no one (it cannot be opened a second time, or it has no file) is
  // read at the frame rate while the host sleeps.
  if (!wake_.HearsEveryPad()) return kUnheardPadMs;
  return kUntilInput;
}

void Gamepad::WatchPads() {
  std::vector<std::string> paths;
  for (const auto& [id, pad] : pads_) {
    const char* path = SDL_GameControllerPath(pad.controller);
    // An empty name is never opened, so the pad counts as unheard.
    paths.push_back(path ? path : "");
  }
  wake_.Watch(std::move(paths));
}

bool Gamepad::IsPadEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      return true;
    default:
      return false;
  }
}

bool Gamepad::HandleEvent(pc::Machine& machine, const SDL_Event& event, MouseFeed& feed,
                          uint16_t otherButtons) {
  if (!started_) return false;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (!controller) return false;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (pads_.count(id)) {
        SDL_GameControllerClose(controller);  // the same pad announced twice
        return false;
      }
      Pad& pad = pads_[id];
      pad.controller = controller;
      // A stick already tilted sends nothing until it moves again.
      pad.axisX = std::max(-1.0, SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0);
      pad.axisY = std::max(-1.0, SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0);
      WatchPads();
      return false;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto it = pads_.find(event.cdevice.which);
      if (it == pads_.end()) return false;
      const bool any = Release(machine, it->second, feed, otherButtons);
      SDL_GameControllerClose(it->second.controller);
      pads_.erase(it);
      WatchPads();
      return any;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const auto it = pads_.find(event.cbutton.which);
      if (it == pads_.end()) return false;
      return Button(machine, it->second, static_cast<SDL_GameControllerButton>(event.cbutton.button),
                    event.type == SDL_CONTROLLERBUTTONDOWN, feed, otherButtons);
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto it = pads_.find(event.caxis.which);
      if (it == pads_.end()) return false;
      const double value = std::max(-1.0, event.caxis.value / 32767.0);
      const bool wasMoving = Moving();
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) it->second.axisX = value;
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) it->second.axisY = value;
      // Starting to travel counts as input, so that a host asleep in its wait wakes for it.
      return !wasMoving && Moving() && machine.options.mouse;
    }
    default:
      return false;
  }
}

bool Gamepad::Button(pc::Machine& machine, Pad& pad, SDL_GameControllerButton button, bool down,
                     MouseFeed& feed, uint16_t otherButtons) {
  const auto held = std::find(pad.held.begin(), pad.held.end(), button);
  if (down == (held != pad.held.end())) return false;
  if (IsDpad(button)) {
    const int step = down ? 1 : 0;
    if (button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) pad.dpadX = -step;
    if (button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) pad.dpadX = step;
    if (button == SDL_CONTROLLER_BUTTON_DPAD_UP) pad.dpadY = -step;
    if (button == SDL_CONTROLLER_BUTTON_DPAD_DOWN) pad.dpadY = step;
    down ? pad.held.push_back(button) : (void)pad.held.erase(held);
    return down && machine.options.mouse;
  }
  const pc::PcKey key = KeyFor(button);
  const bool mouseButton = button == SDL_CONTROLLER_BUTTON_A && machine.options.mouse;
  if (key.make == 0 && !mouseButton) return false;
  down ? pad.held.push_back(button) : (void)pad.held.erase(held);
  if (key.make != 0) {
    pc::KeyEvent(machine, key, down);
  } else {
    Push(machine, feed, otherButtons);
  }
  return true;
}

bool Gamepad::Release(pc::Machine& machine, Pad& pad, MouseFeed& feed, uint16_t otherButtons) {
  bool any = false;
  while (!pad.held.empty()) any |= Button(machine, pad, pad.held.back(), false, feed, otherButtons);
  pad.axisX = pad.axisY = 0;
  return any;
}

bool Gamepad::ReleaseAll(pc::Machine& machine, MouseFeed& feed, uint16_t otherButtons) {
  bool any = false;
  for (auto& [id, pad] : pads_) any |= Release(machine, pad, feed, otherButtons);
  return any;
}

uint16_t Gamepad::Buttons() const {
  for (const auto& [id, pad] : pads_)
    if (std::find(pad.held.begin(), pad.held.end(), SDL_CONTROLLER_BUTTON_A) != pad.held.end())
      return kLeftButton;
  return 0;
}

void Gamepad::Velocity(double& vx, double& vy) const {
  double tx = 0, ty = 0;
  for (const auto& [id, pad] : pads_) {
    tx += Tilt(pad.axisX) + kDpadSpeed * pad.dpadX;
    ty += Tilt(pad.axisY) + kDpadSpeed * pad.dpadY;
  }
  vx = std::clamp(tx, -1.0, 1.0) * kAcrossPerSecond;
  vy = std::clamp(ty, -1.0, 1.0) * kDownPerSecond;
}

bool Gamepad::Moving() const {
  double vx = 0, vy = 0;
  Velocity(vx, vy);
  return vx != 0 || vy != 0;
}

void Gamepad::Push(pc::Machine& machine, MouseFeed& feed, uint16_t otherButtons) {
  // The driver's own place, unless the pads are moving the pointer from one of their own.
  const double x = x_.value_or(PixelOf(machine.mouse.X())), y = y_.value_or(machine.mouse.Y());
  feed.Push({pc::MouseDriverEmu::UnitsFromPixel(static_cast<int>(std::lround(x))),
             static_cast<int>(std::lround(y)), static_cast<uint16_t>(otherButtons | Buttons())});
}

bool Gamepad::Update(pc::Machine& machine, MouseFeed& feed, uint16_t otherButtons, Clock::time_point now) {
  if (!Moving() || !machine.options.mouse) {
    x_.reset();
    y_.reset();
    lastUpdate_.reset();
    return false;
  }
  if (!lastUpdate_) {
    lastUpdate_ = now;
    x_ = PixelOf(machine.mouse.X());
    y_ = machine.mouse.Y();
    return false;
  }
  const double seconds =
      std::min(std::chrono::duration<double>(now - *lastUpdate_).count(), kLongestStepSeconds);
  lastUpdate_ = now;
  double vx = 0, vy = 0;
  Velocity(vx, vy);
  const int beforeX = static_cast<int>(std::lround(*x_)), beforeY = static_cast<int>(std::lround(*y_));
  x_ = std::clamp(*x_ + vx * seconds, 0.0, pc::kFrameWidth - 1.0);
  y_ = std::clamp(*y_ + vy * seconds, 0.0, pc::kFrameHeight - 1.0);
  if (std::lround(*x_) == beforeX && std::lround(*y_) == beforeY) return false;
  Push(machine, feed, otherButtons);
  return true;
}

}  // namespace window_host
