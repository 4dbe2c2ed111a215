#pragma once
// The two ways out: both write the hand-off file mission.bat for the outer batch loop and end
// the program with exit code 0.
#include "support/counted_string.h"

// The user confirmed the exit question: the file only ends the loop.
[[noreturn]] void HandOffQuit();
// FLY MISSION: the file starts the simulator on world file "world" + N + ".fst", then war.bat.
[[noreturn]] void HandOffFly(const CountedString& worldNumber);

inline constexpr const char* kHandOffFile = "mission.bat";
