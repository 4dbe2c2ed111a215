/*
 * Works out how the bytes of a text are to be read, and which plain ASCII could stand in for a
 * character. EncodingGuess holds two separate verdicts, one for UTF-8 and one for Windows-1252,
 * which start true and can only turn false as pieces are fed; both GuessEncoding forms feed it and
 * ask for its result. AsciiForm takes a single code point and passes only text that Drawable
 * accepts from GlyphMap. The Windows-1252 table and the transliterator are each made once and then
 * kept.
 */
#include "tools/check/characters.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdio>
#include <memory>

#include "graphics/font.h"

namespace check {

std::optional<Utf8Character> DecodeUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  // Eight bytes are more than one sequence can need, and the bound keeps the length within
  // int32_t. The text must hold at least one byte, since U8_NEXT reads the first before it tests
  // the length.
  const int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), 8));
  int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(s, i, length, c);
  // U8_NEXT sets c negative for an ill-formed sequence; i below 2 means a lone ASCII byte, which
  // is not wanted here.
  if (c < 0 || i < 2) return std::nullopt;
  return Utf8Character{c, i};
}

std::string CharacterName(int32_t codePoint) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(codePoint));
  char name[128] = {};
  UErrorCode error = U_ZERO_ERROR;
  u_charName(codePoint, U_UNICODE_CHAR_NAME, name, sizeof name, &error);
  // A failed lookup or a character without a name still yields the bare code, such as "U+0085".
  if (U_FAILURE(error) || name[0] == '\0') return code;
  return std::string(code) + " " + name;
}

bool Drawable(uint8_t code) { return code == ' ' || GlyphMap[code] != 0; }

std::optional<int32_t> Windows1252Character(uint8_t byte) {
  if (byte < 0x80) return byte;
  // The upper half of the code page, converted by ICU once: 0 for a byte that is no character.
  // ICU gives the five bytes the code page leaves unassigned as C1 controls, which are no text.
  static const std::array<int32_t, 128> upper = [] {
    std::array<int32_t, 128> table{};
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-1252", &error);
    for (int b = 0x80; b <= 0xFF && U_SUCCESS(error); ++b) {
      const char in = static_cast<char>(b);
      UChar out[4];
      UErrorCode converted = U_ZERO_ERROR;
      const int32_t length = ucnv_toUChars(converter, out, 4, &in, 1, &converted);
      if (U_SUCCESS(converted) && length == 1 && !(out[0] >= 0x80 && out[0] <= 0x9F))
        table[b - 0x80] = out[0];
    }
    if (converter) ucnv_close(converter);
    return table;
  }();
  // Byte 0x93 is looked up at index 0x13 and gives 0x201C.
  if (upper[byte - 0x80] == 0) return std::nullopt;
  return upper[byte - 0x80];
}

void EncodingGuess::Feed(std::string_view piece) {
  // The longest a UTF-8 character is: one begun in the last bytes of a piece may go on.
  constexpr size_t kLongestUtf8 = 4;
  // This runs before the UTF-8 test can return, because Result falls back on this verdict once
  // UTF-8 is ruled out.
  for (size_t i = 0; i < piece.size() && windows1252_; ++i)
    if (static_cast<uint8_t>(piece[i]) >= 0x80 && !Windows1252Character(static_cast<uint8_t>(piece[i])))
      windows1252_ = false;
  if (!utf8_) return;
  std::string joined;
  std::string_view text = piece;
  // If one piece ends in E2 80 and the next starts with 9C, only the joined text decodes, to
  // U+201C.
  if (!pending_.empty()) {
    joined = pending_ + std::string(piece);
    text = joined;
    pending_.clear();
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (static_cast<uint8_t>(text[i]) < 0x80) continue;
    if (const auto u = DecodeUtf8(text.substr(i))) {
      // The loop's own ++i steps over the last byte of the sequence.
      i += static_cast<size_t>(u->Bytes - 1);
    } else if (text.size() - i < kLongestUtf8 && static_cast<uint8_t>(text[i]) >= 0xC0) {
      // Fewer than four bytes are left after a lead byte, so the verdict waits for the next piece
      // or for Result.
      pending_ = std::string(text.substr(i));
      return;
    } else {
      utf8_ = false;
      return;
    }
  }
}

Encoding EncodingGuess::Result(bool cut) const {
  // A sequence still open at the very end is cut short, unless the text goes on.
  if (utf8_ && (pending_.empty() || cut)) return Encoding::Utf8;
  return windows1252_ ? Encoding::Windows1252 : Encoding::Bytes;
}

Encoding GuessEncoding(std::string_view text, bool cut) {
  EncodingGuess guess;
  guess.Feed(text);
  return guess.Result(cut);
}

Encoding GuessEncoding(std::istream& in) {
  constexpr std::streamsize kPiece = std::streamsize{1} << 16;
  std::string piece(static_cast<size_t>(kPiece), '\0');
  EncodingGuess guess;
  while (in.read(piece.data(), kPiece) || in.gcount() > 0)
    guess.Feed(std::string_view(piece).substr(0, static_cast<size_t>(in.gcount())));
  // Reading to the end sets the fail bit, and seekg would do nothing until it is cleared.
  in.clear();
  in.seekg(0);
  return guess.Result();
}

namespace {

bool Replaceable(int32_t c) {
  switch (u_charType(c)) {
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_SPACE_SEPARATOR:
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
      return true;
    default:
      return false;
  }
}

// Built on first use: most briefings hold nothing but ASCII.
icu::Transliterator* ToAscii() {
  static std::unique_ptr<icu::Transliterator> transliterator = [] {
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, error));
    return U_FAILURE(error) ? nullptr : std::move(t);
  }();
  return transliterator.get();
}

}  // namespace

std::optional<std::string> AsciiForm(int32_t codePoint) {
  constexpr int32_t kByteOrderMark = 0xFEFF;  // what some editors put at the start of a UTF-8 file
  // An empty string means the mark can simply be dropped, unlike nullopt, which means there is no
  // replacement.
  if (codePoint == kByteOrderMark) return std::string();
  if (!Replaceable(codePoint) || ToAscii() == nullptr) return std::nullopt;
  icu::UnicodeString text(codePoint);
  ToAscii()->transliterate(text);
  std::string out;
  text.toUTF8String(out);
  if (out.empty()) return std::nullopt;
  for (char c : out)
    if (static_cast<uint8_t>(c) >= 0x80 || !Drawable(static_cast<uint8_t>(c))) return std::nullopt;
  return out;
}

}  // namespace check
