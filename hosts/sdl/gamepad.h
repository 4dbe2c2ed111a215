#pragma once
// Gamepads through SDL's game controller API, plugged in and out at any time. A pad works the
// PC as the mouse and keyboard do: the left stick and the d-pad move the mouse driver's pointer,
// A is its left button, and B, Y, X and Start are the Esc, Y, N and Enter keys, sent as scan
// codes through the keyboard controller. Without a mouse driver the stick and A do nothing.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "hosts/common/mouse_feed.h"
#include "hosts/sdl/pad_wake.h"
#include "platform/machine.h"
#include "platform/pc_keys.h"

namespace window_host {

// At full tilt the pointer crosses the screen's width in this time, whatever the window's size:
// quick enough to get anywhere, slow enough for the eye to follow.
constexpr double kStickCrossingSeconds = 1.5;
// Tilts smaller than this share of the stick's travel are the stick's own play, not the player.
constexpr double kStickDeadZone = 0.25;
// The d-pad's pointer speed, as a share of the stick's full tilt.
constexpr double kDpadSpeed = 0.5;

class Gamepad {
 public:
  using Clock = std::chrono::steady_clock;

  Gamepad() = default;
  ~Gamepad();
  Gamepad(const Gamepad&) = delete;
  Gamepad& operator=(const Gamepad&) = delete;

  // Starts SDL's game controller subsystem; the pads already plugged in then arrive as
  // device-added events. Without it (gamepad = false) every pad is left alone.
  void Start();
  bool Started() const { return started_; }
  // Has SDL read the pads, which it does only when asked: what they did since comes as events.
  void Read();
  // How long the host may sleep at most (-1: no limit) and still see the pads when it wakes:
  // without a limit where their input and their plugging in wake it.
  int LongestSleepMs() const;

  // Whether the event is a game controller's.
  static bool IsPadEvent(const SDL_Event& event);
  // A pad's event: answers whether anything reached the machine. otherButtons are the desktop
  // mouse's buttons, held together with A.
  bool HandleEvent(pc::Machine& machine, const SDL_Event& event, MouseFeed& feed, uint16_t otherButtons);
  // At a poll: moves the pointer for the time since the last poll while a stick or the d-pad
  // is held. Answers whether it moved.
  bool Update(pc::Machine& machine, MouseFeed& feed, uint16_t otherButtons, Clock::time_point now);
  // A stick or the d-pad is held: the host must not sleep while the pointer travels.
  bool Moving() const;
  // The mouse buttons the pads hold.
  uint16_t Buttons() const;
  // Lets go of everything every pad holds (the window lost the keyboard).
  bool ReleaseAll(pc::Machine& machine, MouseFeed& feed, uint16_t otherButtons);

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    double axisX = 0, axisY = 0;                 // the left stick, -1 to 1
    int dpadX = 0, dpadY = 0;                    // -1, 0 or 1
    std::vector<SDL_GameControllerButton> held;  // buttons down that reached the machine
  };
  // Lets go of what one pad holds.
  bool Release(pc::Machine& machine, Pad& pad, MouseFeed& feed, uint16_t otherButtons);
  bool Button(pc::Machine& machine, Pad& pad, SDL_GameControllerButton button, bool down, MouseFeed& feed,
              uint16_t otherButtons);
  // The pointer's velocity in screen pixels a second.
  void Velocity(double& vx, double& vy) const;
  void Push(pc::Machine& machine, MouseFeed& feed, uint16_t otherButtons);

  // The device files of the pads open now, for the wake.
  void WatchPads();

  bool started_ = false;
  PadWake wake_;
  std::map<SDL_JoystickID, Pad> pads_;
  // Where the pads put the pointer, in screen pixels, kept finer than a pixel so slow
  // tilts still move it; taken from the driver when travel starts.
  std::optional<double> x_, y_;
  std::optional<Clock::time_point> lastUpdate_;
};

}  // namespace window_host
