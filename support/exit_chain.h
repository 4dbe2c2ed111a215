#pragma once
// Procedures that must run when the program ends, however it ends: newest first, then the
// runtime's previous exit procedure.
#include <cstdint>

#include "toolkit/object_list.h"

using ExitProcedureRef = void (*)();

class ExitProcNode : public ScreenObject {
 public:
  explicit ExitProcNode(ExitProcedureRef proc) : Proc(proc) {}
  // Destroying the node runs its procedure.
  ~ExitProcNode() override;
  ExitProcedureRef Proc;
};

extern ObjectList ExitChain;

// Module initialisation: remembers the runtime's exit procedure and installs the chain's own.
void InitExitChain();
void AddExitProc(ExitProcedureRef proc);
// Compares count bytes from the last one backwards; a count of 0 is equal.
bool SameBytes(const void* a, const void* b, uint16_t count);

void ResetExitChainState();
