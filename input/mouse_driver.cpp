#include "input/mouse_driver.h"

bool MouseCallsEnabled;
bool MouseInstalled;
bool MouseShown;
bool MouseReshowPending;
int16_t MouseXDivisor = 1;
pc::MouseRegisters MouseRegs;

namespace {

enum : uint16_t {
  kResetDriver = 0,
  kShowCursor = 1,
  kHideCursor = 2,
  kReadPosition = 3,
  kReadMotion = 11,
};

// Left and right; a third button is never waited for or reported to the toolkit.
constexpr uint16_t kTwoButtons = 3;
// A driver that counts 320 positions reports the screen's middle as 160, one that counts 640
// as 320.
constexpr int16_t kHalfScreenPixels = 160;

void CallWithRecord(uint16_t function) {
  MouseRegs.AX = function;
  MouseCall(MouseRegs.AX, MouseRegs.BX, MouseRegs.CX, MouseRegs.DX);
}

}  // namespace

void InitMouseDriver() { MouseCallsEnabled = false; }

void MouseCall(uint16_t& ax, uint16_t& bx, uint16_t& cx, uint16_t& dx) {
  if (!MouseCallsEnabled) return;
  pc::MouseRegisters regs{ax, bx, cx, dx};
  pc::Int33(regs);
  ax = regs.AX;
  bx = regs.BX;
  cx = regs.CX;
  dx = regs.DX;
}

int16_t DetectMouse() {
  MouseCallsEnabled = true;
  CallWithRecord(kResetDriver);
  // A driver that answers but counts no buttons is of no use to the menus; it is treated as
  // no mouse at all, so no further call reaches it.
  MouseInstalled = MouseRegs.AX != 0 && MouseRegs.BX != 0;
  const int16_t buttons = MouseInstalled ? static_cast<int16_t>(MouseRegs.BX) : 0;
  MouseCallsEnabled = MouseInstalled;
  return buttons;
}

void ShowMouse() {
  if (MouseShown || !MouseInstalled) return;
  CallWithRecord(kShowCursor);
  MouseShown = true;
}

bool HideMouse() {
  const bool wasShown = MouseShown;
  if (MouseShown && MouseInstalled) {
    CallWithRecord(kHideCursor);
    MouseShown = false;
    MouseReshowPending = true;
  }
  return wasShown;
}

void ReshowMouse() {
  if (!MouseReshowPending) return;
  MouseReshowPending = false;
  ShowMouse();
}

void GetMouse(uint16_t& buttons, int16_t& x, int16_t& y) {
  uint16_t ax = kReadPosition;
  uint16_t cx = static_cast<uint16_t>(x);
  uint16_t dx = static_cast<uint16_t>(y);
  MouseCall(ax, buttons, cx, dx);
  x = static_cast<int16_t>(cx);
  y = static_cast<int16_t>(dx);
  if (!MouseInstalled) buttons = 0;
}

void GetMouseMotion(int16_t& horizontal, int16_t& vertical) {
  uint16_t ax = kReadMotion;
  uint16_t bx = 0;
  uint16_t cx = static_cast<uint16_t>(horizontal);
  uint16_t dx = static_cast<uint16_t>(vertical);
  MouseCall(ax, bx, cx, dx);
  horizontal = static_cast<int16_t>(cx);
  vertical = static_cast<int16_t>(dx);
}

void WaitMouseRelease() {
  if (!MouseInstalled) return;
  do {
    CallWithRecord(kReadPosition);
  } while ((MouseRegs.BX & kTwoButtons) != 0);
}

void SetMouseXDivisor() {
  CallWithRecord(kReadPosition);
  // A driver centred left of pixel 160 would give 0, and the toolkit divides by the result.
  const int16_t divisor = static_cast<int16_t>(static_cast<int16_t>(MouseRegs.CX) / kHalfScreenPixels);
  MouseXDivisor = divisor < 1 ? 1 : divisor;
}

void ResetMouseDriverState() {
  MouseCallsEnabled = false;
  MouseInstalled = false;
  MouseShown = false;
  MouseReshowPending = false;
  MouseXDivisor = 1;
  MouseRegs = {};
}
