#pragma once
// The system's only access to the mouse: the driver behind interrupt 33h, reached through
// MouseCall, which issues nothing until a driver has been detected.
#include <cstdint>

#include "platform/pc.h"

extern bool MouseCallsEnabled;
extern bool MouseInstalled;
extern bool MouseShown;
extern bool MouseReshowPending;
extern int16_t MouseXDivisor;
// The module's own register record (AX, BX, CX, DX), for the calls it makes on its own behalf.
extern pc::MouseRegisters MouseRegs;

// Module initialisation: no driver call until DetectMouse.
void InitMouseDriver();
void MouseCall(uint16_t& ax, uint16_t& bx, uint16_t& cx, uint16_t& dx);
int16_t DetectMouse();
void ShowMouse();
bool HideMouse();
void ReshowMouse();
void GetMouse(uint16_t& buttons, int16_t& x, int16_t& y);
void GetMouseMotion(int16_t& horizontal, int16_t& vertical);
void WaitMouseRelease();
void SetMouseXDivisor();

void ResetMouseDriverState();
