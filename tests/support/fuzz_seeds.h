/*
 * Builds a list of named byte strings, each tagged with the fuzz target that is to read it. The
 * tags match the names in kTargets, and nothing here checks them, so a renamed target must be
 * renamed here too. Seeds makes a fresh list on each call, in a fixed order, and packs its
 * draw_text entries through TextInput. Bytes may hold zeros, so its length counts, not a
 * terminator.
 */
#pragma once
// The seed inputs of the fuzz targets: the picture shapes of the normal tests and small
// hand-made cases of each reader. The fuzzing script writes them out as the starting corpora;
// the normal test suite runs every one of them through its target's checks.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/pcx_shapes.h"

namespace fuzz {

struct Seed {
  std::string Target;
  std::string Name;
  std::string Bytes;
};

// Packs the five-byte header that DrawTextInput expects, then the text. Negative coordinates go
// out as two's complement: x = -300 is 0xFED4, written as D4 FE.
inline std::string TextInput(int16_t x, int16_t y, uint8_t colour, const std::string& s) {
  std::string out;
  out.push_back(static_cast<char>(x & 0xFF));
  out.push_back(static_cast<char>((x >> 8) & 0xFF));
  out.push_back(static_cast<char>(y & 0xFF));
  out.push_back(static_cast<char>((y >> 8) & 0xFF));
  out.push_back(static_cast<char>(colour));
  return out + s;
}

inline std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  auto add = [&](const char* target, const std::string& name, const std::string& bytes) {
    seeds.push_back({target, name, bytes});
  };
  for (const auto& shape : pcx_shapes::All())
    add("pcx_loader", shape.Name + ".pcx", std::string(shape.Bytes.begin(), shape.Bytes.end()));

  const std::string crlf = "Mission: Defend Ford Island.\r\nAircraft: P-26.\r\n\r\nTake off at once.\r\n";
  add("briefing", "crlf.txt", crlf);
  add("briefing", "empty.txt", "");
  add("briefing", "no-final-line-end.txt", "First line\r\nLast line without an end");
  add("briefing", "lone-lf.txt", "one\ntwo\nthree\r\nfour\n\r\n");
  // The hex escape ends only because h is no hex digit; a word starting with a to f would be
  // swallowed into it.
  add("briefing", "ctrl-z.txt", "shown\r\nshown too\r\n\x1Ahidden\r\n");
  add("briefing", "cr-only.txt", "a\rb\rc\r\r\r");
  add("briefing", "long-line.txt", std::string(600, 'W') + "\r\nnext\r\n");
  std::string many;
  for (int i = 0; i < 40; ++i) many += "Line " + std::to_string(i) + " of the briefing\r\n";
  add("briefing", "forty-lines.txt", many);
  std::string codes;
  // Codes 1 to 255 in order, without zero; the draw_text seed below shares this string.
  for (int c = 1; c < 256; ++c) codes.push_back(static_cast<char>(c));
  add("briefing", "every-code.txt", codes);

  add("draw_text", "a-at-10.bin", TextInput(10, 10, 15, "A"));
  add("draw_text", "centred.bin", TextInput(-1, 90, 7, "HISTORICAL MISSION"));
  // On a 320 by 200 page this start leaves 10 columns and 3 rows.
  add("draw_text", "bottom-right.bin", TextInput(310, 197, 15, "Defend Ford Island (P-26)"));
  add("draw_text", "above-the-top.bin", TextInput(0, -3, 9, "gjpqy,;"));
  add("draw_text", "left-of-the-page.bin", TextInput(-300, 5, 1, "far left"));
  add("draw_text", "extremes.bin", TextInput(32767, -32768, 255, "|OK|"));
  add("draw_text", "every-code.bin", TextInput(0, 100, 14, codes));
  // The explicit length 3 keeps the zero and the b; without it the string would stop at "a".
  add("draw_text", "code-zero.bin", TextInput(5, 5, 3, std::string("a\0b", 3)));

  add("script_reader", "typical-run.txt",
      "# the walk of a typical run\nclick 55 17\nclick 55 32\nclick 205 17\nclick 160 62\nshot b.png\nclick "
      "110 182\n");
  add("script_reader", "keys.txt",
      "nomouse\nheap 200000\nkey esc y\ndown lshift\nkey a kp8 f10\nup lshift\n");
  add("script_reader", "mouse.txt",
      "move 0 0\npress right\nrelease right\npress middle\nwait 100\nrelease\nmove 319 199\n");
  add("script_reader", "crlf.txt", "key esc\r\nwait 5\r\nkey n\r\n\twait 10 # trailing\r\n");
  add("script_reader", "bad-heap.txt", "key esc\nheap 5\n");
  // Column 320 is one past the last, 319, which mouse.txt uses.
  add("script_reader", "bad-move.txt", "move 320 0\n");
  add("script_reader", "bad-key.txt", "key escape\n");
  return seeds;
}

}  // namespace fuzz
