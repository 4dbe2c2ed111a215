#pragma once
// What attaches the emulated PC to the world: the window host (hosts/sdl/), the scripted
// host (hosts/headless/) and the web host (hosts/web/) implement this one interface.
#include <cstdint>

#include "platform/pc_keys.h"

namespace pc {

class Machine;

class Host {
 public:
  virtual ~Host() = default;
  // Called at every poll of the program's input: each key-waiting test and each mouse driver
  // call. The host presents a frame if it wants to, and delivers input through the machine's
  // keyboard controller and mouse driver. It may wait here; the program never waits elsewhere.
  virtual void Poll(Machine& machine) = 0;
  // A key event reached the keyboard controller, from the host (a recording notes it).
  virtual void KeySent(Machine& machine, PcKey key, bool down) {
    (void)machine;
    (void)key;
    (void)down;
  }
  // The program set a video mode (text mode again means it is about to end).
  virtual void VideoModeChanged(Machine& machine, uint8_t mode) {
    (void)machine;
    (void)mode;
  }
};

}  // namespace pc
