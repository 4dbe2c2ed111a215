#pragma once
// What the program has done since the host last looked: whether the picture the player sees
// changed (video memory, the DAC, the video mode, the driver's cursor), and whether anything at
// all moved (a key taken from the BIOS buffer, the cursor hidden or shown). A program that polls
// again and again with nothing moving is waiting for the player, and the host may sleep.
// The program draws into video memory through plain pointers; a compare with the bytes last
// shown tells whether the picture changed.
#include <array>
#include <cstdint>

#include "hosts/common/present.h"
#include "platform/machine.h"

namespace window_host {

struct Changes {
  bool visible = false;
  bool any = false;
};

class ChangeWatch {
 public:
  // Everything but video memory is a handful of fields, looked at on every call. Video memory
  // is 64,000 bytes, compared only when lookAtVideo is set (the host asks for it where the
  // answer is used: when a frame is due and before it sleeps, so no change goes unshown).
  Changes Look(pc::Machine& machine, bool lookAtVideo = true);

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
