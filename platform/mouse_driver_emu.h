#pragma once
// A mouse driver of the Microsoft interface behind interrupt 33h, as the standard driver
// behaves in mode 13h: 640 horizontal units across the screen (x always even, 0-638), lines
// 0-199 down it. Functions 0 (reset), 1 (show), 2 (hide), 3 (position and buttons) and 11
// (motion counters); a machine without a driver answers the reset with AX 0 and nothing else.
#include <cstdint>

#include "platform/pc.h"

namespace pc {

class MouseDriverEmu {
 public:
  MouseDriverEmu(bool installed, uint16_t resetX, uint16_t resetY)
      : installed_(installed), resetX_(resetX), resetY_(resetY), x_(resetX), y_(resetY) {}
  void Interrupt(MouseRegisters& regs);
  bool Installed() const { return installed_; }

  // What the host delivers: the pointer in driver units (clamped to the screen, x made even as
  // the driver's horizontal granularity of 2 in this mode does) and the buttons held (bit 0
  // left, bit 1 right, bit 2 middle). Moving also counts motion for function 11.
  void SetPosition(int x, int y);
  void SetButtons(uint16_t buttons);
  // The number of buttons the reset reports (2 for the standard driver); tests make odd drivers.
  void SetButtonCount(uint16_t count) { buttonCount_ = count; }

  // What the host draws: the driver's own cursor, shown while its visibility counter is 0.
  bool CursorShown() const { return installed_ && visibility_ == 0; }
  int X() const { return x_; }
  int Y() const { return y_; }
  uint16_t Buttons() const { return buttons_; }
  int Visibility() const { return visibility_; }
  // How often the program has called each function (0 to 15) so far: the reads of function 3
  // tell a host whether the program has seen the state it was handed.
  uint32_t Calls(int function) const { return function >= 0 && function < 16 ? calls_[function] : 0; }

  static constexpr int kWidthUnits = 640;
  static constexpr int kHeightLines = 200;
  // Mode 13h's 320 pixels span the driver's 640 horizontal units: two units to a pixel, lines
  // one to one. The one conversion between screen pixels and driver units.
  static constexpr int kUnitsPerPixel = kWidthUnits / 320;
  static constexpr int UnitsFromPixel(int x) { return x * kUnitsPerPixel; }
  static constexpr int PixelFromUnits(int units) { return units / kUnitsPerPixel; }

 private:
  bool installed_;
  uint16_t resetX_, resetY_;
  int x_, y_;
  int motionX_ = 0, motionY_ = 0;  // mickeys since the last function 11
  uint16_t buttons_ = 0;
  uint16_t buttonCount_ = 2;
  int visibility_ = -1;  // the driver starts with its cursor hidden
  uint32_t calls_[16] = {};
};

}  // namespace pc
