#pragma once
// A mouse driver of the Microsoft interface behind interrupt 33h, as the standard driver
// behaves in mode 13h: 640 horizontal units across the screen, lines 0-199 down it.
#include <cstdint>

#include "platform/pc.h"

namespace pc {

class MouseDriverEmu {
 public:
  MouseDriverEmu(bool installed, uint16_t resetX, uint16_t resetY)
      : installed_(installed), resetX_(resetX), resetY_(resetY) {}
  void Interrupt(MouseRegisters& regs);
  bool Installed() const { return installed_; }

  // What the host delivers: the pointer in driver units and the buttons held (bit 0 left,
  // bit 1 right, bit 2 middle).
  void SetPosition(int x, int y);
  void SetButtons(uint16_t buttons);

  // What the host draws: the driver's own cursor, shown while its visibility counter is 0.
  bool CursorShown() const { return installed_ && visibility_ == 0; }
  int X() const { return x_; }
  int Y() const { return y_; }
  uint16_t Buttons() const { return buttons_; }
  int Visibility() const { return visibility_; }
  // Calls of each function so far, for tests (index: function number, 0 to 15).
  uint32_t calls[16] = {};

 private:
  bool installed_;
  uint16_t resetX_, resetY_;
  int x_ = 0, y_ = 0;
  int motionX_ = 0, motionY_ = 0;  // mickeys since the last function 11
  uint16_t buttons_ = 0;
  int visibility_ = -1;  // the driver starts with its cursor hidden
};

}  // namespace pc
