// The repairs of --fix: one pass over the file as it stands, every change reported where it
// was made, the result written next to the file and renamed over it.
#include <fstream>
#include <iterator>

#include "graphics/font.h"
#include "tools/check/atomic_write.h"
#include "tools/check/briefing_check.h"
#include "tools/check/characters.h"
#include "tools/check/text_positions.h"

namespace check {

namespace {

namespace fs = std::filesystem;

constexpr char kTab = 9;
constexpr char kLf = 10;
constexpr char kCr = 13;
// Tab stops every eight spaces, measured in the font's pixels.
constexpr int kSpacesPerTab = 8;

int16_t Width(const std::string& line) { return TextWidth(CountedString(line)); }

}  // namespace

bool FixBriefing(GameDirectory& game, const std::string& dosName, Findings& findings) {
  std::error_code ec;
  const fs::path opened = game.Opens(dosName);
  const fs::path path = fs::weakly_canonical(opened, ec);
  const std::string shown = game.Shown(dosName);
  // A link is followed only to a file of the game directory: one elsewhere (another game's, a
  // shared template) is the author's to change, not this directory's repair.
  if (fs::is_symlink(opened, ec)) {
    const fs::path home = fs::weakly_canonical(game.Directory(), ec);
    const fs::path inside = path.lexically_relative(home);
    if (inside.empty() || *inside.begin() == "..") {
      findings.Add(shown, Severity::Warning,
                   "a link to " + path.string() + ", outside the game directory; --fix leaves it",
                   "repair the file it leads to there, or put a copy here");
      return false;
    }
  }
  // Read-only is the author's word, as the program takes it: never replaced, even by root.
  const fs::perms perms = fs::status(path, ec).permissions();
  if (!ec && (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
                 fs::perms::none) {
    findings.Add(shown, Severity::Warning, "read-only; --fix leaves it",
                 "make it writable to have it repaired");
    return false;
  }
  std::string raw;
  {
    std::ifstream in(path, std::ios::binary);
    raw.assign(std::istreambuf_iterator<char>(in), {});
  }
  const TextPositions at(raw);
  // Said only once the repaired file has taken the name.
  Findings repairs;
  auto fixed = [&](size_t offset, std::string what) {
    repairs.Add(
        Finding{shown, at.Line(offset), at.Column(offset), Severity::Note, "fixed: " + what, {}, true});
  };

  const Encoding encoding = GuessEncoding(raw);
  std::string out, line;  // line: the current line so far, as the page will measure it
  int lineEnds = 0;
  size_t firstLineEnd = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == kLf && (i == 0 || raw[i - 1] != kCr)) {
      if (lineEnds++ == 0) firstLineEnd = i;
      out += "\r\n";
      line.clear();
    } else if (c == kCr || c == kLf) {
      out += c;
      line.clear();
    } else if (c == kTab) {
      const int advance = CharWidth[static_cast<uint8_t>(' ')] + 1;
      const int stop = kSpacesPerTab * advance;
      const int x = Width(line);
      const int spaces = std::max(1, ((x / stop + 1) * stop - x + advance - 1) / advance);
      out.append(spaces, ' ');
      line.append(spaces, ' ');
      fixed(i, "a tab became " + std::to_string(spaces) + (spaces == 1 ? " space" : " spaces"));
    } else if (static_cast<uint8_t>(c) >= 0x80) {
      // The character that starts here, as the file's encoding reads it, and its length.
      const bool windows1252 = encoding == Encoding::Windows1252;
      std::optional<int32_t> code;
      int bytes = 1;
      if (windows1252) {
        code = Windows1252Character(static_cast<uint8_t>(c));
      } else if (const auto u = DecodeUtf8(std::string_view(raw).substr(i))) {
        code = u->CodePoint;
        bytes = u->Bytes;
      }
      const auto ascii = code ? AsciiForm(*code) : std::nullopt;
      if (!ascii) {
        out += c;
        line += c;
        continue;
      }
      out += *ascii;
      line += *ascii;
      const std::string name = *code == 0xFEFF
                                   ? std::string("the UTF-8 byte order mark")
                                   : CharacterName(*code) + (windows1252 ? " (Windows-1252)" : "");
      fixed(i, name + (ascii->empty() ? " removed" : " became '" + *ascii + "'"));
      i += bytes - 1;
    } else {
      out += c;
      line += c;
    }
  }
  if (lineEnds > 0)
    fixed(firstLineEnd,
          std::to_string(lineEnds) + (lineEnds == 1 ? " lone LF became CR LF" : " lone LFs became CR LF"));
  if (out == raw) return false;
  std::string error;
  if (!WriteFileAtomically(path, out, error)) {
    findings.Add(shown, Severity::Error,
                 "cannot write the repaired file: " + error + "; nothing was changed");
    return false;
  }
  repairs.SortFrom(0);
  findings.Take(std::move(repairs));
  return true;
}

}  // namespace check
