#pragma once
// The exit chain's own list: each procedure in an object whose destruction runs it, so running
// the chain is destroying the list. Kept apart from exit_chain.h, so the modules that only add
// procedures do not see the toolkit's object list.
#include "support/exit_chain.h"
#include "support/object_list.h"

class ExitProcNode : public ScreenObject {
 public:
  explicit ExitProcNode(ExitProcedureRef proc) : Proc(proc) {}
  // Destroying the node runs its procedure.
  ~ExitProcNode() override;
  ExitProcedureRef Proc;
};

extern ObjectList ExitChain;
