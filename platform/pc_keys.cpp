/*
 * Translates between key names and scan codes, in both directions, over one constant table.
 * KeyByName matches the name and gives the code pair, KeyNameOf matches the pair and gives the
 * name; both walk the table from the top and stop at the first match. No name and no pair stands
 * in it twice, so a name turned into a key and back comes out unchanged.
 */
#include "platform/pc_keys.h"

namespace pc {

namespace {

struct NamedKey {
  // Views a string literal, so the names KeyNameOf hands out stay valid for the whole run.
  std::string_view name;
  PcKey key;
};

// A make code alone does not identify a key: 0x1D is "ctrl" without the prefix and "rctrl" with
// it. A new row needs an unused name and an unused pair, or the earlier row hides it.
constexpr NamedKey kKeys[] = {
    {"esc", {0x01, false}},
    {"1", {0x02, false}},
    {"2", {0x03, false}},
    {"3", {0x04, false}},
    {"4", {0x05, false}},
    {"5", {0x06, false}},
    {"6", {0x07, false}},
    {"7", {0x08, false}},
    {"8", {0x09, false}},
    {"9", {0x0A, false}},
    {"0", {0x0B, false}},
    {"minus", {0x0C, false}},
    {"equals", {0x0D, false}},
    {"backspace", {0x0E, false}},
    {"tab", {0x0F, false}},
    {"q", {0x10, false}},
    {"w", {0x11, false}},
    {"e", {0x12, false}},
    {"r", {0x13, false}},
    {"t", {0x14, false}},
    {"y", {0x15, false}},
    {"u", {0x16, false}},
    {"i", {0x17, false}},
    {"o", {0x18, false}},
    {"p", {0x19, false}},
    {"lbracket", {0x1A, false}},
    {"rbracket", {0x1B, false}},
    {"enter", {0x1C, false}},
    {"ctrl", {0x1D, false}},
    {"a", {0x1E, false}},
    {"s", {0x1F, false}},
    {"d", {0x20, false}},
    {"f", {0x21, false}},
    {"g", {0x22, false}},
    {"h", {0x23, false}},
    {"j", {0x24, false}},
    {"k", {0x25, false}},
    {"l", {0x26, false}},
    {"semicolon", {0x27, false}},
    {"quote", {0x28, false}},
    {"backquote", {0x29, false}},
    {"lshift", {0x2A, false}},
    {"backslash", {0x2B, false}},
    {"z", {0x2C, false}},
    {"x", {0x2D, false}},
    {"c", {0x2E, false}},
    {"v", {0x2F, false}},
    {"b", {0x30, false}},
    {"n", {0x31, false}},
    {"m", {0x32, false}},
    {"comma", {0x33, false}},
    {"period", {0x34, false}},
    {"slash", {0x35, false}},
    {"rshift", {0x36, false}},
    {"kpmultiply", {0x37, false}},
    {"alt", {0x38, false}},
    {"space", {0x39, false}},
    {"capslock", {0x3A, false}},
    {"f1", {0x3B, false}},
    {"f2", {0x3C, false}},
    {"f3", {0x3D, false}},
    {"f4", {0x3E, false}},
    {"f5", {0x3F, false}},
    {"f6", {0x40, false}},
    {"f7", {0x41, false}},
    {"f8", {0x42, false}},
    {"f9", {0x43, false}},
    {"f10", {0x44, false}},
    {"numlock", {0x45, false}},
    {"scrolllock", {0x46, false}},
    {"kp7", {0x47, false}},
    {"kp8", {0x48, false}},
    {"kp9", {0x49, false}},
    {"kpminus", {0x4A, false}},
    {"kp4", {0x4B, false}},
    {"kp5", {0x4C, false}},
    {"kp6", {0x4D, false}},
    {"kpplus", {0x4E, false}},
    {"kp1", {0x4F, false}},
    {"kp2", {0x50, false}},
    {"kp3", {0x51, false}},
    {"kp0", {0x52, false}},
    {"kpperiod", {0x53, false}},
    {"f11", {0x57, false}},
    {"f12", {0x58, false}},
    // The grey keys: the same codes as their keypad twins, behind the E0h prefix.
    {"kpenter", {0x1C, true}},
    {"rctrl", {0x1D, true}},
    {"kpslash", {0x35, true}},
    {"ralt", {0x38, true}},
    {"home", {0x47, true}},
    {"up", {0x48, true}},
    {"pgup", {0x49, true}},
    {"left", {0x4B, true}},
    {"right", {0x4D, true}},
    {"end", {0x4F, true}},
    {"down", {0x50, true}},
    {"pgdn", {0x51, true}},
    {"ins", {0x52, true}},
    {"del", {0x53, true}},
};

}  // namespace

// The match is exact and case-sensitive: "a" gives {0x1E, false}, while "A" matches no row.
PcKey KeyByName(std::string_view name) {
  for (const auto& k : kKeys)
    if (k.name == name) return k.key;
  // No row has make code 0, so a caller can tell an unknown name by make alone.
  return {0, false};
}

// Both fields must agree: {0x48, true} is "up", {0x48, false} is "kp8", and {0x54, false} has no
// row and gives an empty view.
std::string_view KeyNameOf(PcKey key) {
  for (const auto& k : kKeys)
    if (k.key == key) return k.name;
  return {};
}

}  // namespace pc
