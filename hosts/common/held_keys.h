#pragma once
// The PC keys the host has pressed and not yet released, by the host key that pressed them.
// A release sends the break code of the PC key sent at the press, even if the layout or the
// shift state would translate the host key differently by then; and when the window loses the
// keyboard, every key still down is released, since its real release will go to another window.
#include <utility>
#include <vector>

#include "platform/pc_keys.h"

namespace pc {
class Machine;
}

namespace window_host {

class HeldKeys {
 public:
  // A host key went down as a PC key; a repeat of a held key is another press.
  void Press(int hostKey, pc::PcKey key);
  // A host key came up: the PC key to release, or make 0 when the press never reached the
  // program (it was the host's own combination, or the focus went away since).
  pc::PcKey Release(int hostKey);
  // Every PC key still down, in the order pressed, and none held afterwards.
  std::vector<pc::PcKey> ReleaseAll();
  bool Empty() const { return held_.empty(); }

  // The same, with the make or break codes sent to the machine's keyboard controller; each
  // answers whether the PC saw a key (a press of a key the PC keyboard lacks, make 0, is not).
  bool Down(pc::Machine& machine, int hostKey, pc::PcKey key);
  bool Up(pc::Machine& machine, int hostKey);
  bool UpAll(pc::Machine& machine);

 private:
  std::vector<std::pair<int, pc::PcKey>> held_;
};

}  // namespace window_host
