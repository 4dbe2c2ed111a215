#include "platform/mouse_driver_emu.h"

namespace pc {

// Placeholder until the driver lands: reset answers, nothing else.
void MouseDriverEmu::Interrupt(MouseRegisters& regs) {
  if (!installed_) {
    if (regs.AX == 0) regs.AX = 0;
    return;
  }
  if (regs.AX == 0) {
    regs.AX = 0xFFFF;
    regs.BX = 2;
    x_ = resetX_;
    y_ = resetY_;
  }
}

void MouseDriverEmu::SetPosition(int x, int y) {
  x_ = x;
  y_ = y;
}

void MouseDriverEmu::SetButtons(uint16_t buttons) { buttons_ = buttons; }

}  // namespace pc
