#pragma once
// The system's own handler for keyboard interrupt 9: it keeps the KeyStateTable (which keys
// are held, which was pressed last) and passes every byte on to the BIOS's handler.
#include <cstdint>

#include "platform/pc.h"

struct KeyStates {
  // Direction pad, digits 1 to 9 as on the numeric keypad: [d][0] the letter key, [d][1] the
  // keypad key. Row 0 is unused.
  uint8_t DirectionPad[10][2];
  // Five rows of ten keys: Q-P, A-;, Z-/, 1-0, F1-F10.
  uint8_t KeyRows[5][10];
  uint8_t EscDown;
  uint8_t MinusDown;
  uint8_t PlusDown;
  uint8_t BackspaceDown;
  uint8_t TabDown;
  uint8_t EnterDown;
  uint8_t CtrlDown;
  uint8_t LeftShiftDown;
  uint8_t RightShiftDown;
  uint8_t AltDown;
  uint8_t SpaceDown;
  uint8_t LastScan;
  uint8_t LastKey;
  bool SpecialKey;
};
extern KeyStates KeyStateTable;
extern bool HandlerInstalled;
// The interrupt 9 vector found at installation, to which every interrupt is passed on.
extern pc::InterruptHandler SavedKeyboardVector;

// Module initialisation: clears the table, adds RemoveKeyboardHandler to the exit chain,
// installs the handler and resets the keyboard.
void InitKeyboardHandler();
void InstallKeyboardHandler();
void RemoveKeyboardHandler();
// The interrupt 9 handler itself.
void KeyboardInterrupt();

void ResetKeyboardHandlerState();
