#pragma once
// A length-prefixed string: one length byte and up to 255 characters. Captions, messages, file
// names, world numbers and briefing lines are all of this type.
#include <algorithm>
#include <cstdint>
#include <string_view>

struct CountedString {
  uint8_t Length = 0;
  char Text[255] = {};

  constexpr CountedString() = default;
  // Longer input is cut after 255 characters, as an assignment to a string of this size does.
  constexpr CountedString(std::string_view s) { Assign(s); }
  constexpr CountedString(const char* s) : CountedString(std::string_view(s)) {}

  constexpr void Assign(std::string_view s) {
    Length = static_cast<uint8_t>(std::min<size_t>(s.size(), 255));
    for (int i = 0; i < Length; ++i) Text[i] = s[i];
  }
  constexpr std::string_view View() const { return {Text, Length}; }
  constexpr bool Empty() const { return Length == 0; }
  // Characters are numbered from 0 here; the bytes are the codes as drawn by the font.
  constexpr uint8_t Code(int i) const { return static_cast<uint8_t>(Text[i]); }
  friend constexpr bool operator==(const CountedString& a, const CountedString& b) {
    return a.View() == b.View();
  }
};
