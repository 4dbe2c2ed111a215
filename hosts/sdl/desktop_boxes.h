#pragma once
// The window host's own message boxes, SDL's plain ones, for what a player started from a desktop
// menu never sees on standard error. Each box's title names what it is about, so that it is not
// taken for the program's window. The lines on standard error are said as well; a host told to
// be quiet shows no box at all, and a desktop that cannot show one answers as if it was
// shown and the player took the first button.
#include <string>

namespace window_host {

constexpr const char* kNoMainPictureTitle = "VORTELLAN: no start picture";
constexpr const char* kHandedOffTitle = "VORTELLAN: mission handed off";

// The game directory has no main.pcx: whether the player still wants to play ("Play anyway")
// or not ("Quit").
bool PlayWithoutMainPicture(const std::string& warning);

// The program ended with FLY MISSION and nothing here flies it: what it left, and where.
void ShowHandedOff(const std::string& handOffLine);

}  // namespace window_host
