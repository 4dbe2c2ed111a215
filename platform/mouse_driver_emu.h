#pragma once
// A mouse driver of the Microsoft interface behind interrupt 33h, as the standard driver
// behaves in mode 13h.
#include <cstdint>

#include "platform/pc.h"

namespace pc {

class MouseDriverEmu {
 public:
  explicit MouseDriverEmu(bool installed) : installed_(installed) {}
  void Interrupt(MouseRegisters& regs);
  bool Installed() const { return installed_; }

 private:
  bool installed_;
};

}  // namespace pc
