#pragma once
// The hand-off file mission.bat for the outer batch loop. It holds the quit form from the start
// of the program on, so every end but FLY MISSION leaves the loop told to end; the two ways out
// write it again and end the program with exit code 0.
#include "support/counted_string.h"

// Before anything else can fail: the quit form, unless the file holds exactly that already.
void PlaceQuitForm();

// The user confirmed the exit question: the file only ends the loop.
[[noreturn]] void HandOffQuit();
// FLY MISSION: the file starts the simulator on world file "world" + N + ".fst", then war.bat.
[[noreturn]] void HandOffFly(const CountedString& worldNumber);

inline constexpr const char* kHandOffFile = "mission.bat";
