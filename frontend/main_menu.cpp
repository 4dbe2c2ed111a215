#include "frontend/main_menu.h"

#include "frontend/hand_off.h"

uint8_t MainPalette[768];
BackdropLayer* Backdrop = nullptr;

// Placeholder until the menus land: straight to the quit hand-off.
void MainMenu() { HandOffQuit(); }

void ResetMenuState() { Backdrop = nullptr; }
