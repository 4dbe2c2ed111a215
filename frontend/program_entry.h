#pragma once
// The program: module initialisations in their fixed order, graphics with two pages, then the
// main menu, which never returns.

// Every module's variables back to their values at program load.
void ZeroProgramData();
// The module initialisations, each once, in order.
void InitModules();
// The whole program, as the hosts run it on the emulated PC.
void ProgramEntry();
