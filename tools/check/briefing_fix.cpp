// The repairs of --fix: one pass over the file as it stands, a block at a time, every change
// reported where it was made, the result written next to the file and renamed over it.
#include <algorithm>
#include <fstream>
#include <optional>

#include "graphics/font.h"
#include "tools/check/atomic_write.h"
#include "tools/check/briefing_check.h"
#include "tools/check/characters.h"

namespace check {

namespace {

namespace fs = std::filesystem;

constexpr char kTab = 9;
constexpr char kLf = 10;
constexpr char kCr = 13;
// Tab stops every eight spaces, measured in the font's pixels.
constexpr int kSpacesPerTab = 8;

// The file is read, and the repair written, this many bytes at a time.
constexpr int64_t kBlockBytes = int64_t{1} << 20;
// The most bytes a UTF-8 character takes.
constexpr size_t kLongestUtf8 = 4;
// The page reads at most this many characters of a line, so no more of it is measured.
constexpr size_t kLongestLine = 255;

int16_t Width(const std::string& line) { return TextWidth(CountedString(line)); }

void Extend(std::string& line, std::string_view more) {
  if (line.size() < kLongestLine) line.append(more.substr(0, kLongestLine - line.size()));
}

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
  std::ifstream in(path, std::ios::binary);
  // The encoding as the checker guesses it, from the whole file.
  const Encoding encoding = GuessEncoding(in);

  // Where the byte being repaired stands as an editor shows it.
  int editorLine = 1;
  int64_t editorLineStart = 0;
  // Said only once the repaired file has taken the name.
  Findings repairs;
  auto fixed = [&](int64_t offset, std::string what) {
    repairs.Add(Finding{shown,
                        editorLine,
                        static_cast<int>(offset - editorLineStart) + 1,
                        Severity::Note,
                        "fixed: " + what,
                        {},
                        true});
  };

  // The repaired bytes go out a block at a time. Until the first repair they are the file's
  // own, so none is written: a file that needs nothing is never replaced.
  std::optional<AtomicWriter> writer;
  std::string out;
  int64_t unchangedUpTo = 0;  // the file's bytes before out that need no repair
  auto flush = [&] {
    if (writer)
      writer->Write(out);
    else
      unchangedUpTo += static_cast<int64_t>(out.size());
    out.clear();
  };
  auto changed = [&] {
    if (writer) return;
    writer.emplace(path);
    std::ifstream again(path, std::ios::binary);
    std::string copy;
    for (int64_t at = 0; at < unchangedUpTo;) {
      copy.resize(static_cast<size_t>(std::min(kBlockBytes, unchangedUpTo - at)));
      again.read(copy.data(), static_cast<std::streamsize>(copy.size()));
      if (again.gcount() <= 0) break;
      copy.resize(static_cast<size_t>(again.gcount()));
      writer->Write(copy);
      at += again.gcount();
    }
  };

  std::string line;  // the current line so far, as the page will measure it (at most 255)
  int lineEnds = 0;
  int firstLineEndLine = 0, firstLineEndColumn = 0;
  char previous = 0;
  std::string block(static_cast<size_t>(kBlockBytes), '\0');
  std::string buffer;       // the bytes read and not yet repaired
  int64_t bufferStart = 0;  // where buffer[0] stands in the file
  for (bool more = true; more;) {
    in.read(block.data(), kBlockBytes);
    const std::streamsize got = std::max<std::streamsize>(in.gcount(), 0);
    more = got == kBlockBytes;
    buffer.append(block.data(), static_cast<size_t>(got));
    const std::string_view raw = buffer;
    size_t i = 0;
    for (; i < raw.size(); ++i) {
      const char c = raw[i];
      const int64_t offset = bufferStart + static_cast<int64_t>(i);
      // A character begun at the end of the block is repaired with the block after.
      if (more && static_cast<uint8_t>(c) >= 0x80 && raw.size() - i < kLongestUtf8) break;
      if (c == kLf && previous != kCr) {
        changed();
        if (lineEnds++ == 0) {
          firstLineEndLine = editorLine;
          firstLineEndColumn = static_cast<int>(offset - editorLineStart) + 1;
        }
        out += "\r\n";
        line.clear();
      } else if (c == kCr || c == kLf) {
        out += c;
        line.clear();
      } else if (c == kTab) {
        changed();
        const int advance = CharWidth[static_cast<uint8_t>(' ')] + 1;
        const int stop = kSpacesPerTab * advance;
        const int x = Width(line);
        const int spaces = std::max(1, ((x / stop + 1) * stop - x + advance - 1) / advance);
        out.append(spaces, ' ');
        Extend(line, std::string(spaces, ' '));
        fixed(offset, "a tab became " + std::to_string(spaces) + (spaces == 1 ? " space" : " spaces"));
      } else if (static_cast<uint8_t>(c) >= 0x80) {
        // The character that starts here, as the file's encoding reads it, and its length.
        const bool windows1252 = encoding == Encoding::Windows1252;
        std::optional<int32_t> code;
        int bytes = 1;
        if (windows1252) {
          code = Windows1252Character(static_cast<uint8_t>(c));
        } else if (const auto u = DecodeUtf8(raw.substr(i))) {
          code = u->CodePoint;
          bytes = u->Bytes;
        }
        const auto ascii = code ? AsciiForm(*code) : std::nullopt;
        if (!ascii) {
          out += c;
          Extend(line, std::string(1, c));
        } else {
          changed();
          out += *ascii;
          Extend(line, *ascii);
          const std::string name = *code == 0xFEFF
                                       ? std::string("the UTF-8 byte order mark")
                                       : CharacterName(*code) + (windows1252 ? " (Windows-1252)" : "");
          fixed(offset, name + (ascii->empty() ? " removed" : " became '" + *ascii + "'"));
          i += static_cast<size_t>(bytes - 1);
        }
      } else {
        out += c;
        Extend(line, std::string(1, c));
      }
      previous = raw[i];
      if (c == kLf) {
        ++editorLine;
        editorLineStart = offset + 1;
      }
      if (out.size() >= static_cast<size_t>(kBlockBytes)) flush();
    }
    buffer.erase(0, i);
    bufferStart += static_cast<int64_t>(i);
  }
  flush();
  if (!writer) return false;
  std::string error;
  if (!writer->Commit(error)) {
    findings.Add(shown, Severity::Error,
                 "cannot write the repaired file: " + error + "; nothing was changed");
    return false;
  }
  // The line ends in one note, said first so that the bound on a file's findings never hides it.
  Findings said;
  if (lineEnds > 0)
    said.Add(Finding{shown,
                     firstLineEndLine,
                     firstLineEndColumn,
                     Severity::Note,
                     "fixed: " + std::to_string(lineEnds) +
                         (lineEnds == 1 ? " lone LF became CR LF" : " lone LFs became CR LF"),
                     {},
                     true});
  said.Take(std::move(repairs));
  said.SortFrom(0);
  findings.Take(std::move(said));
  return true;
}

}  // namespace check
