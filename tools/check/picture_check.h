#pragma once
// Pictures as the program loads them: whether LoadPcx takes the file, what its header says it
// holds, how much the pixel data decodes to, and how the toolkit's colours match its palette.
#include <string>

#include "tools/check/findings.h"
#include "tools/check/game_directory.h"

namespace check {

// A colour more than this many DAC steps (of 63) off its target in any component is visibly not
// the colour the panels were designed in: beside the demo pictures, whose palettes hold every
// target exactly, the difference shows.
constexpr int kFarMatch = 4;
// The least colour difference (CIE 1976 delta E, on the colours the screen shows) between the
// face of a panel and what is drawn on it. Below 12 two colours of the font's one-pixel strokes
// run together on a 320 x 200 screen; the demo pictures keep at least 20.
constexpr double kLeastContrast = 12.0;

// The CIE 1976 colour difference of two DAC colours (6-bit components) as the screen shows them.
double ColourContrast(const uint8_t* a, const uint8_t* b);

enum class PictureUse { Title, Backdrop };

// Loads the picture with LoadPcx on the game's machine and reports what the program makes of it.
// When it loads, the interface colours are matched to its palette as the program does (taking
// on from the slots the previous match left), and reported. Answers whether it loaded.
bool CheckPicture(GameDirectory& game, const std::string& dosName, PictureUse use, Findings& findings);

}  // namespace check
