#pragma once
// Procedures that must run when the program ends, however it ends: newest first, then the
// runtime's previous exit procedure.
#include <cstdint>

using ExitProcedureRef = void (*)();

// Module initialisation: remembers the runtime's exit procedure and installs the chain's own.
void InitExitChain();
void AddExitProc(ExitProcedureRef proc);
// Compares count bytes from the last one backwards; a count of 0 is equal.
bool SameBytes(const void* a, const void* b, uint16_t count);

void ResetExitChainState();
