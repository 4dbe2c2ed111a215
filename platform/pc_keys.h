#pragma once
// The keys of the PC keyboard as hosts name them, with their scan code set 1 make codes.
// A grey key (separate cursor block, right Ctrl and Alt, keypad Enter and slash) is sent with
// the E0h prefix before its make and its break code.
#include <cstdint>
#include <string_view>

namespace pc {

struct PcKey {
  uint8_t make;   // make code; the break code is make + 80h
  bool extended;  // sent with the E0h prefix
  friend constexpr bool operator==(PcKey a, PcKey b) { return a.make == b.make && a.extended == b.extended; }
};

// The key of a script or host name ("a", "esc", "kp8", "up", "f1", ...); make 0 when unknown.
PcKey KeyByName(std::string_view name);
// The name a script writes a key with; empty for a key that has none.
std::string_view KeyNameOf(PcKey key);

}  // namespace pc
