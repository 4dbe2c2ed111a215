#include "platform/pc.h"
#include "support/exit_chain_list.h"

ObjectList ExitChain;

namespace {

pc::ExitProcedure SavedExitProc = nullptr;

// Runs at every end of the program: destroying the chain runs its procedures newest first;
// then the runtime gets its previous exit procedure back and runs it next.
void ExitChainProc() {
  Clear(ExitChain.Head, ExitChain.Tail);
  pc::ExitProc() = SavedExitProc;
}

}  // namespace

ExitProcNode::~ExitProcNode() {
  if (Proc) Proc();
}

void InitExitChain() {
  SavedExitProc = pc::ExitProc();
  pc::ExitProc() = &ExitChainProc;
}

void AddExitProc(ExitProcedureRef proc) {
  auto* node = new ListNode;
  auto* item = new ExitProcNode(proc);
  node->Item = item;
  item->Node = node;
  Prepend(ExitChain.Head, ExitChain.Tail, node);
}

bool SameBytes(const void* a, const void* b, uint16_t count) {
  const auto* pa = static_cast<const uint8_t*>(a);
  const auto* pb = static_cast<const uint8_t*>(b);
  for (uint16_t i = count; i > 0; --i)
    if (pa[i - 1] != pb[i - 1]) return false;
  return true;
}

void ResetExitChainState() {
  ExitChain = {};
  SavedExitProc = nullptr;
}
