#pragma once
// The start screen and the main menu: the first screen, and the only way out without flying.
#include <cstdint>

class BackdropLayer;

// The picture behind the main and campaign menus.
constexpr const char* kMainPicture = "main.pcx";

extern uint8_t MainPalette[768];
extern BackdropLayer* Backdrop;

[[noreturn]] void MainMenu();

void ResetMenuState();
