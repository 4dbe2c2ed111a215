#pragma once
// Reading the glyph sheet (graphics/builtin_font.txt) into the built-in font block: the 255-byte
// glyph map, then 32 bytes per glyph, each row a 16-bit word most significant byte first with
// bit 15 as column 0. Used by the font compiler and by the tests that check it.
//
// The sheet, one glyph to a paragraph:
//   glyph CODE LABEL   CODE 1-255; LABEL is the character itself for codes 33-126, a name otherwise
//   ROW PATTERN        ROW 0-15 in rising order; PATTERN columns from 0, '#' ink, '.' blank
// Lines starting with '#' are notes, blank lines separate glyphs; rows and columns not written
// are blank.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glyphsheet {

constexpr int kMapBytes = 255;
constexpr int kGlyphBytes = 32;
constexpr int kRows = 16;
constexpr int kColumns = 16;

// The codes the built-in font has glyphs for, and no others: the code page 437 symbols at 1-6, 9,
// 16, 17, 24-28, 30 and 31, the printable ASCII range 33-122 without '&', and the block elements
// 219-223.
inline bool IsFontCode(int code) {
  if (code >= 1 && code <= 6) return true;
  if (code == 9 || code == 16 || code == 17 || code == 30 || code == 31) return true;
  if (code >= 24 && code <= 28) return true;
  if (code >= 33 && code <= 122) return code != 38;
  return code >= 219 && code <= 223;
}

inline int FontCodeCount() {
  int n = 0;
  for (int code = 1; code <= 255; ++code) n += IsFontCode(code) ? 1 : 0;
  return n;
}

struct Error {
  int line = 0;  // 0 when the error belongs to the sheet as a whole
  std::string message;
};

struct Glyph {
  int code = 0;
  int line = 0;
  std::array<uint16_t, kRows> rows{};
};

struct Result {
  std::vector<uint8_t> block;  // empty when there are errors
  std::vector<Glyph> glyphs;
  std::vector<Error> errors;
};

namespace detail {

inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

inline std::string_view NextToken(std::string_view& s) {
  s = Trim(s);
  size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
  std::string_view token = s.substr(0, end);
  s.remove_prefix(end);
  return token;
}

// A decimal number of up to three digits, or -1 (longer numbers are out of every range here).
inline int Number(std::string_view s) {
  if (s.empty() || s.size() > 3) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace detail

inline Result Compile(std::string_view text) {
  using detail::NextToken;
  using detail::Number;
  using detail::Trim;
  Result result;
  auto fail = [&](int line, std::string message) { result.errors.push_back({line, std::move(message)}); };

  Glyph* open = nullptr;  // the glyph whose rows are being read
  bool openHasError = false;
  bool skipping = false;  // rows under a glyph line that was refused are not reported again
  int lastRow = -1;
  int lastCode = 0;
  std::array<int, 256> firstLine{};  // where each code's glyph began, 0 for none yet
  auto close = [&]() {
    if (open == nullptr) return;
    bool ink = false;
    for (uint16_t row : open->rows) ink = ink || row != 0;
    if (!ink && !openHasError) fail(open->line, "glyph " + std::to_string(open->code) + " has no ink");
    open = nullptr;
  };

  int lineNo = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;

    std::string_view rest = line;
    std::string_view first = NextToken(rest);
    if (first == "glyph") {
      close();
      skipping = true;
      const std::string_view codeText = NextToken(rest);
      const std::string_view label = Trim(rest);
      const int code = Number(codeText);
      if (codeText.empty() || label.empty()) {
        fail(lineNo, "expected 'glyph CODE LABEL'");
        continue;
      }
      if (code < 0) {
        fail(lineNo, "code '" + std::string(codeText) + "' is not a number");
        continue;
      }
      if (code < 1 || code > 255) {
        fail(lineNo, "code " + std::string(codeText) + " is outside 1-255");
        continue;
      }
      if (!IsFontCode(code)) {
        fail(lineNo, "code " + std::to_string(code) + " is not one of the font's codes");
        continue;
      }
      if (firstLine[code] != 0) {
        fail(lineNo, "glyph " + std::to_string(code) + " appears twice (first on line " +
                         std::to_string(firstLine[code]) + ")");
        continue;
      }
      if (code < lastCode) {
        fail(lineNo, "glyph " + std::to_string(code) + " comes after glyph " + std::to_string(lastCode) +
                         ": glyphs go in rising order of code");
        continue;
      }
      firstLine[code] = lineNo;
      bool labelOk = true;
      if (code >= 33 && code <= 126 && (label.size() != 1 || label[0] != static_cast<char>(code))) {
        fail(lineNo, "code " + std::to_string(code) + " is '" + std::string(1, static_cast<char>(code)) +
                         "', not '" + std::string(label) + "'");
        labelOk = false;
      }
      lastCode = code;
      result.glyphs.push_back({code, lineNo, {}});
      open = &result.glyphs.back();
      openHasError = !labelOk;
      skipping = false;
      lastRow = -1;
      continue;
    }

    const int row = Number(first);
    if (row < 0) {
      fail(lineNo, "expected 'glyph CODE LABEL' or 'ROW PATTERN'");
      continue;
    }
    if (skipping) continue;
    if (open == nullptr) {
      fail(lineNo, "a row before any 'glyph' line");
      continue;
    }
    const std::string_view pattern = NextToken(rest);
    if (pattern.empty() || !Trim(rest).empty()) {
      fail(lineNo, "expected 'ROW PATTERN'");
      openHasError = true;
      continue;
    }
    if (row >= kRows) {
      fail(lineNo, "row " + std::to_string(row) + " is outside 0-15");
      openHasError = true;
      continue;
    }
    if (row <= lastRow) {
      fail(lineNo, row == lastRow ? "row " + std::to_string(row) + " appears twice"
                                  : "row " + std::to_string(row) + " comes after row " +
                                        std::to_string(lastRow) + ": rows go top to bottom");
      openHasError = true;
      continue;
    }
    lastRow = row;
    if (pattern.size() > static_cast<size_t>(kColumns)) {
      fail(lineNo, "a row has 16 columns, this one " + std::to_string(pattern.size()));
      openHasError = true;
      continue;
    }
    uint16_t bits = 0;
    bool patternOk = true;
    for (size_t column = 0; column < pattern.size(); ++column) {
      if (pattern[column] == '#') {
        bits = static_cast<uint16_t>(bits | (0x8000u >> column));
      } else if (pattern[column] != '.') {
        fail(lineNo, "column " + std::to_string(column) + " is '" + std::string(1, pattern[column]) +
                         "': pixels are '#' (ink) or '.' (blank)");
        patternOk = false;
        break;
      }
    }
    if (!patternOk) {
      openHasError = true;
      continue;
    }
    // Drawing stops after row 14, so ink there would be a pixel nobody ever sees.
    if (row == 15 && bits != 0) {
      fail(lineNo, "row 15 is never drawn: keep it blank");
      openHasError = true;
      continue;
    }
    open->rows[row] = bits;
  }
  close();

  for (int code = 1; code <= 255; ++code) {
    if (!IsFontCode(code)) continue;
    bool found = false;
    for (const Glyph& glyph : result.glyphs) found = found || glyph.code == code;
    if (!found) fail(0, "no glyph for code " + std::to_string(code));
  }
  if (!result.errors.empty()) return result;

  result.block.assign(kMapBytes + result.glyphs.size() * kGlyphBytes, 0);
  for (size_t n = 0; n < result.glyphs.size(); ++n) {
    const Glyph& glyph = result.glyphs[n];
    result.block[glyph.code - 1] = static_cast<uint8_t>(n + 1);
    uint8_t* out = result.block.data() + kMapBytes + n * kGlyphBytes;
    for (int r = 0; r < kRows; ++r) {
      out[2 * r] = static_cast<uint8_t>(glyph.rows[r] >> 8);
      out[2 * r + 1] = static_cast<uint8_t>(glyph.rows[r] & 0xFF);
    }
  }
  return result;
}

}  // namespace glyphsheet
