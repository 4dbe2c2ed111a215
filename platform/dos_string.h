#pragma once
// The runtime's string: one length byte and up to 255 characters.
#include <algorithm>
#include <cstdint>
#include <string_view>

namespace pc {

struct DosString {
  uint8_t Length = 0;
  char Text[255] = {};

  constexpr DosString() = default;
  // Longer input is cut after 255 characters, as an assignment to a string of this size does.
  constexpr DosString(std::string_view s) { Assign(s); }
  constexpr DosString(const char* s) : DosString(std::string_view(s)) {}

  constexpr void Assign(std::string_view s) {
    Length = static_cast<uint8_t>(std::min<size_t>(s.size(), 255));
    for (int i = 0; i < Length; ++i) Text[i] = s[i];
  }
  constexpr std::string_view View() const { return {Text, Length}; }
  constexpr bool Empty() const { return Length == 0; }
  // Characters are numbered from 0 here; the bytes are the codes as drawn by the font.
  constexpr uint8_t Code(int i) const { return static_cast<uint8_t>(Text[i]); }
  friend constexpr bool operator==(const DosString& a, const DosString& b) { return a.View() == b.View(); }
};

}  // namespace pc
