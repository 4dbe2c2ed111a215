#include "platform/mouse_driver_emu.h"

namespace pc {

void MouseDriverEmu::Interrupt(MouseRegisters& regs) {
  if (!installed_) {
    if (regs.AX == 0) regs.AX = 0;
    return;
  }
  if (regs.AX == 0) {
    regs.AX = 0xFFFF;
    regs.BX = 2;
  }
}

}  // namespace pc
