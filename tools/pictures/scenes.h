#pragma once
// The two pictures of the demo game directory.
#include "tools/pictures/palette.h"

namespace pictures {

// main.pcx: dawn over the Pacific, behind the main menu.
Picture DrawTitle();
// pearl.pcx: the map of Pearl Harbor, behind the side menu and the mission lists.
Picture DrawMap();

}  // namespace pictures
