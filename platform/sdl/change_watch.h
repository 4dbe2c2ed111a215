#pragma once
// What the program has done since the host last looked: whether the picture the player sees
// changed (video memory, the DAC, the video mode, the driver's cursor), and whether anything at
// all moved (a key taken from the BIOS buffer, the cursor hidden or shown). A program that polls
// again and again with nothing moving is waiting for the player, and the host may sleep.
// The program draws into video memory through plain pointers: the emulated adapter notes the
// first write after each frame is taken (VideoRam::Watch), and where it cannot, a look at
// the bytes tells.
#include <array>
#include <cstdint>

#include "platform/machine.h"
#include "platform/present.h"

namespace window_host {

struct Changes {
  bool visible = false;
  bool any = false;
};

class ChangeWatch {
 public:
  // Everything but video memory is a handful of fields, looked at on every call, and so is
  // the adapter's note of a write. Where the adapter cannot note writes, video memory is
  // compared (64,000 bytes) only when lookAtVideo is set: the host asks for it where the
  // answer is used, when a frame is due and before it sleeps, so no change goes unshown.
  Changes Look(const pc::Machine& machine, bool lookAtVideo = true);
  // The host has just composed a frame from video memory: writes from now on are new.
  void Taken(pc::Machine& machine);

 private:
  bool first_ = true;
  std::array<uint8_t, pc::kFrameWidth * pc::kFrameHeight> video_{};
  uint32_t dacGeneration_ = 0;
  uint8_t mode_ = 0;
  bool cursorShown_ = false;
  int cursorX_ = 0, cursorY_ = 0;
  int bufferedKeys_ = 0;
  int visibility_ = 0;
};

}  // namespace window_host
