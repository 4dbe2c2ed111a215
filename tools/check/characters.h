#pragma once
// Characters of a briefing as an author typed them: UTF-8 sequences named as the characters
// they encode, and the ASCII an author would write instead.
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace check {

struct Utf8Character {
  int32_t CodePoint = 0;
  int Bytes = 0;  // the length of the sequence
};
// The well-formed UTF-8 sequence of two or more bytes at the start of text, if there is one.
std::optional<Utf8Character> DecodeUtf8(std::string_view text);
// How a briefing's bytes above 127 read: as UTF-8 when every one of them is part of a well-formed
// sequence, else as Windows-1252 (what older Windows editors save) when every one of them is a
// character there, else as bytes alone.
// cut: text is the start of a longer file, so a character may be cut short at its end, which
// tells nothing against UTF-8.
enum class Encoding { Utf8, Windows1252, Bytes };
Encoding GuessEncoding(std::string_view text, bool cut = false);
// The same guess made over a whole file read piece by piece, so that a byte at its very end
// counts as much as one at its start while only a piece is held at a time.
class EncodingGuess {
 public:
  void Feed(std::string_view piece);
  // The guess once every piece has been fed; cut as above.
  Encoding Result(bool cut = false) const;

 private:
  bool utf8_ = true, windows1252_ = true;
  std::string pending_;  // a UTF-8 sequence begun at the end of the last piece
};
// The guess over all of in, read from where it stands to its end, then put back to its start.
Encoding GuessEncoding(std::istream& in);
// The character a byte above 127 stands for in Windows-1252, if it stands for one.
std::optional<int32_t> Windows1252Character(uint8_t byte);
// "U+201C LEFT DOUBLE QUOTATION MARK".
std::string CharacterName(int32_t codePoint);
// The ASCII form of punctuation, spaces and letters with accents ("\"" for U+201C, "..." for the
// ellipsis, "e" for U+00E9, nothing for a byte-order mark), only when every character of it can
// be drawn by the font; nothing for other characters.
std::optional<std::string> AsciiForm(int32_t codePoint);
// Whether the font draws the character code, or it is a space.
bool Drawable(uint8_t code);

}  // namespace check
