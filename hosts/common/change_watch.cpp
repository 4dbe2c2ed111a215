#include "hosts/common/change_watch.h"

#include <cstring>

namespace window_host {

Changes ChangeWatch::Look(pc::Machine& machine, bool lookAtVideo) {
  Changes c;
  pc::VideoRam& memory = machine.vga.memory;
  const bool shown = machine.mouse.CursorShown();
  // The program often writes bytes that are already there (a button drawn again as it was),
  // so a write alone is no reason for a frame: the compare says whether the picture changed,
  // and it is made only when something was written. Then the copy equals video memory again
  // and the watch starts over.
  if (first_ || (lookAtVideo && (!memory.Watching() || memory.Written()))) {
    if (first_ || std::memcmp(video_.data(), memory.data(), video_.size()) != 0) {
      std::memcpy(video_.data(), memory.data(), video_.size());
      c.visible = true;
    }
    (void)memory.Watch();
  }
  if (first_ || machine.vga.dacGeneration != dacGeneration_ || machine.vga.Mode() != mode_ ||
      shown != cursorShown_ || (shown && (machine.mouse.X() != cursorX_ || machine.mouse.Y() != cursorY_)))
    c.visible = true;
  c.any = c.visible || machine.keyboard.BufferedKeys() != bufferedKeys_ ||
          machine.mouse.Visibility() != visibility_;
  first_ = false;
  dacGeneration_ = machine.vga.dacGeneration;
  mode_ = machine.vga.Mode();
  cursorShown_ = shown;
  cursorX_ = machine.mouse.X();
  cursorY_ = machine.mouse.Y();
  bufferedKeys_ = machine.keyboard.BufferedKeys();
  visibility_ = machine.mouse.Visibility();
  return c;
}

}  // namespace window_host
