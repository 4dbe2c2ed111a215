// Draws the two pictures of the demo game directory and writes them as 256-colour PCX files:
// main.pcx, the title picture, and pearl.pcx, the map of Pearl Harbor behind the side menu.
//
//   make_pictures DATA_DIR [PREVIEW_DIR]
//
// Everything here is drawn by code: shapes are polygons in screen units, filled on a canvas
// sampled four times finer than the screen in each direction, so that the edges come out
// smooth when the canvas is reduced to 320 x 200. The reduced picture then gets a palette of
// its own: sixteen fixed entries (black, white, the toolkit's eight interface colours, the label
// inks), and 240 entries cut from the picture's own colours. Labels are drawn last, straight
// into the 8-bit pixels, with the program's own font, so they read exactly as the menus do.
//
// The screen shows its 320 x 200 pixels on a 4:3 tube, so a pixel is 6/5 as tall as it is wide.
// Round things (letters, the sun, aircraft, the island) are laid out in "display" units where
// a unit is as tall as it is wide, and turned into screen rows by the factor 5/6.
#include <iostream>
#include <string>

#include "tools/pictures/output.h"
#include "tools/pictures/scenes.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: make_pictures DATA_DIR [PREVIEW_DIR]\n";
    return 2;
  }
  const std::string data = argv[1];
  const std::string previews = argc == 3 ? argv[2] : "";
  struct Job {
    const char* name;
    pictures::Picture (*draw)();
  };
  for (const Job& job : {Job{"main", pictures::DrawTitle}, Job{"pearl", pictures::DrawMap}}) {
    const pictures::Picture pic = job.draw();
    if (!pictures::WritePcx(data + "/" + job.name + ".pcx", pic)) return 1;
    if (!previews.empty() && !pictures::WritePreview(previews + "/" + job.name + ".png", pic)) return 1;
  }
  return 0;
}
