#include "platform/mouse_driver_emu.h"

#include <algorithm>

namespace pc {

namespace {

// The driver's default sensitivity: 8 mickeys per 8 horizontal units and 16 per 8 lines.
constexpr int kMickeysPerUnitX = 1;
constexpr int kMickeysPerLineY = 2;

}  // namespace

void MouseDriverEmu::Interrupt(MouseRegisters& regs) {
  if (regs.AX < 16) ++calls_[regs.AX];
  // No driver behind the vector: the reset finds nothing (its AX stays 0), every other call
  // changes nothing.
  if (!installed_) return;
  switch (regs.AX) {
    case 0:
      // The reset hides the cursor and centres it; the motion counters start again.
      regs.AX = 0xFFFF;
      regs.BX = buttonCount_;
      visibility_ = -1;
      x_ = resetX_;
      y_ = resetY_;
      motionX_ = motionY_ = 0;
      break;
    case 1:
      if (visibility_ < 0) ++visibility_;
      break;
    case 2:
      --visibility_;
      break;
    case 3:
      regs.BX = buttons_;
      regs.CX = static_cast<uint16_t>(x_);
      regs.DX = static_cast<uint16_t>(y_);
      break;
    case 11:
      regs.CX = static_cast<uint16_t>(static_cast<int16_t>(motionX_));
      regs.DX = static_cast<uint16_t>(static_cast<int16_t>(motionY_));
      motionX_ = motionY_ = 0;
      break;
    default:
      break;
  }
}

void MouseDriverEmu::SetPosition(int x, int y) {
  const int newX = std::clamp(x, 0, kWidthUnits - 1) & ~1;
  const int newY = std::clamp(y, 0, kHeightLines - 1);
  motionX_ = std::clamp(motionX_ + (newX - x_) * kMickeysPerUnitX, -32768, 32767);
  motionY_ = std::clamp(motionY_ + (newY - y_) * kMickeysPerLineY, -32768, 32767);
  x_ = newX;
  y_ = newY;
}

void MouseDriverEmu::SetButtons(uint16_t buttons) { buttons_ = buttons & 7; }

}  // namespace pc
