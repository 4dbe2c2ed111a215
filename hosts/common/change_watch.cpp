#include "hosts/common/change_watch.h"

#include <cstring>

namespace window_host {

namespace {

// Whether two runs of bytes differ, eight at a time: the browser runs the program's code
// unoptimised at first, where the C library's compare takes a byte per step over the 64,000
// bytes at every frame due while the first screen is drawn.
bool Differ(const uint8_t* a, const uint8_t* b, size_t size) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return true;
  }
  for (; i < size; ++i)
    if (a[i] != b[i]) return true;
  return false;
}

}  // namespace

Changes ChangeWatch::Look(pc::Machine& machine, bool lookAtVideo) {
  Changes c;
  const pc::VideoRam& memory = machine.vga.memory;
  const bool shown = machine.mouse.CursorShown();
  // The program often writes bytes that are already there (a button drawn again as it was),
  // so only the compare says whether the picture changed.
  if (first_ || (lookAtVideo && Differ(video_.data(), memory.data(), video_.size()))) {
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
