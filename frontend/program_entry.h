#pragma once
// The program: module initialisations in their fixed order, graphics with two pages, then the
// main menu, which never returns.

// Every module's variables back to their values at program load.
void ZeroProgramData();
// The module initialisations, each once, in order.
void InitModules();
// The whole program, as the hosts run it on the emulated PC.
void ProgramEntry();
// The program's first step alone, the quit form put in place, then its end: a host runs it
// before it opens its window, so that no stop in that time leaves an earlier fly form.
void PlaceQuitFormEntry();
// The name of the mission whose FLY MISSION hands off world number world ("1" to "8"), or ""
// when none does: for a host that tells the player what was handed off.
const char* MissionFlyingWorld(const char* world);
