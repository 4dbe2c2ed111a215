#include "hosts/common/change_watch.h"

#include <cstring>

namespace window_host {

Changes ChangeWatch::Look(pc::Machine& machine, bool lookAtVideo) {
  Changes c;
  const pc::VideoRam& memory = machine.vga.memory;
  const bool shown = machine.mouse.CursorShown();
  // The program often writes bytes that are already there (a button drawn again as it was),
  // so only the compare says whether the picture changed.
  if (first_ || (lookAtVideo && std::memcmp(video_.data(), memory.data(), video_.size()) != 0)) {
    std::memcpy(video_.data(), memory.data(), video_.size());
    c.visible = true;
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
