/*
 * Compares the machine with the state the previous Look remembered, then remembers the present
 * one, so a changed field is reported once. Taken, called after a frame is composed, asks the
 * adapter to note writes; while it does, Look relies on that note instead of its own copy of the
 * bytes.
 */
#include "platform/sdl/change_watch.h"

#include <cstring>

namespace window_host {

Changes ChangeWatch::Look(const pc::Machine& machine, bool lookAtVideo) {
  Changes c;
  const uint8_t* video = machine.vga.memory.data();
  const bool shown = machine.mouse.CursorShown();
  if (machine.vga.memory.Watching()) {
    c.visible = first_ || machine.vga.memory.Written();
  } else if (first_ || (lookAtVideo && std::memcmp(video_.data(), video, video_.size()) != 0)) {
    // The copy is renewed only here, so a change passed over while lookAtVideo is false still
    // differs at a later comparison.
    std::memcpy(video_.data(), video, video_.size());
    c.visible = true;
  }
  // The position counts only while the cursor is shown: moving a hidden one changes no picture.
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

void ChangeWatch::Taken(pc::Machine& machine) {
  // Where the adapter cannot watch, Look compares instead.
  (void)machine.vga.memory.Watch();
}

}  // namespace window_host
