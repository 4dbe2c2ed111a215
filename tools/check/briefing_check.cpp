#include "tools/check/briefing_check.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "frontend/briefing.h"
#include "graphics/font.h"
#include "graphics/screen_pages.h"
#include "platform/pc.h"
#include "tools/check/characters.h"
#include "tools/check/text_positions.h"

namespace check {

namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kLf = 10;
constexpr uint8_t kCr = 13;
constexpr uint8_t kCtrlZ = 26;
constexpr int kLongestLine = 255;
constexpr int32_t kByteOrderMark = 0xFEFF;

// One line as the page reads it: its text (cut at 255 as ReadLn cuts it) and where it stood in
// the file, from its first byte to past its line end.
struct PageLine {
  CountedString Text;
  int64_t Start = 0;
  int64_t End = 0;
};

// The most bytes of one line looked at at once for their characters: the memory the checker
// needs is bounded by this, not by the file (its encoding is guessed reading it piece by piece).
constexpr int64_t kMostBytesExamined = int64_t{1} << 20;
// The most bytes a UTF-8 character takes.
constexpr int64_t kLongestUtf8 = 4;

int16_t LineY(int k) { return static_cast<int16_t>(kBriefingTop + kBriefingLineStep * k); }

// How to mend a character the font lacks, from its ASCII form.
std::string Hint(const std::optional<std::string>& ascii) {
  if (!ascii) return "the font draws ASCII only: leave it out or spell it out";
  if (ascii->empty()) return "remove it (vortellan-check --fix does)";
  return "write '" + *ascii + "' instead (vortellan-check --fix does)";
}

std::string Hex(uint8_t b) {
  char s[8];
  std::snprintf(s, sizeof s, "%02X", b);
  return s;
}

class BriefingChecker {
 public:
  BriefingChecker(GameDirectory& game, const std::string& dosName, Findings& findings)
      : game_(game),
        name_(dosName),
        shown_(game.Shown(dosName)),
        findings_(findings),
        file_(game.Opens(dosName), std::ios::binary) {
    std::error_code ec;
    size_ = static_cast<int64_t>(std::filesystem::file_size(game.Opens(dosName), ec));
    if (ec) size_ = 0;
    encoding_ = GuessEncoding(file_);
  }

  // Each line is checked as the page reads it, so that only one line is held at a time; the
  // findings count only when the whole file could be read.
  void Run() {
    if (!ReadPage()) return;
    CheckLineCount();
    findings_.Take(std::move(pending_));
  }

 private:
  // The file's bytes from start to end, as many as there are.
  std::string Bytes(int64_t start, int64_t end) {
    std::string bytes;
    if (end <= start) return bytes;
    file_.clear();
    file_.seekg(start);
    bytes.resize(static_cast<size_t>(end - start));
    file_.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(file_.gcount(), 0)));
    return bytes;
  }

  // Line and column, as an editor shows them, of an offset in the line being checked (its bytes
  // in chunk_ from chunkStart_), or of the very end.
  std::pair<int, int> Where(int64_t offset) {
    // Findings come mostly in the order of the line: each walk starts where the last ended.
    if (cursor_.offset > offset || cursor_.offset < chunkStart_)
      cursor_ = {chunkStart_, lineAtChunk_, editorLineStart_};
    const int64_t upTo = std::min<int64_t>(offset, chunkStart_ + static_cast<int64_t>(chunk_.size()));
    for (; cursor_.offset < upTo; ++cursor_.offset)
      if (chunk_[static_cast<size_t>(cursor_.offset - chunkStart_)] == '\n') {
        ++cursor_.line;
        cursor_.lineStart = cursor_.offset + 1;
      }
    return {cursor_.line, static_cast<int>(offset - cursor_.lineStart) + 1};
  }

  void Add(int64_t offset, Severity level, std::string message, std::string hint = {}, int times = 1) {
    const auto [line, column] = Where(offset);
    pending_.Add(Finding{shown_, line, column, level, std::move(message), std::move(hint), false, times});
  }

  int64_t Position(const pc::TextFile& f) {
    int32_t position = 0;
    game_.Machine().files.Position(f.Handle, position);
    return position;
  }

  // The editor's count moved past the line's bytes up to end, read in blocks, never held whole.
  void Pass(int64_t from, int64_t end) {
    for (int64_t at = from; at < end;) {
      const int64_t to = std::min(end, at + kMostBytesExamined);
      const std::string block = Bytes(at, to);
      if (block.empty()) break;
      for (size_t i = 0; i < block.size(); ++i)
        if (block[i] == '\n') {
          ++lineAtChunk_;
          editorLineStart_ = at + static_cast<int64_t>(i) + 1;
        }
      at += static_cast<int64_t>(block.size());
    }
    chunk_.clear();
    chunkStart_ = end;
    cursor_ = {chunkStart_, lineAtChunk_, editorLineStart_};
  }

  // The page's own reading: Reset, then ReadLn until Eof, with the position of each line.
  bool ReadPage() {
    pc::TextFile f;
    pc::Reset(f, name_);
    if (const int error = pc::IOResult(); error != 0) {
      findings_.Add(shown_, Severity::Error,
                    "cannot be opened (" + std::string(pc::ErrorText(error)) +
                        "); choosing its mission ends the program with run-time error " +
                        std::to_string(error));
      return false;
    }
    while (!pc::Eof(f)) {
      PageLine line;
      line.Start = Position(f);
      pc::ReadLn(f, line.Text);
      line.End = Position(f);
      if (const int error = pc::IOResult(); error == 0) {
        CheckLine(lines_, line);
        ++lines_;
        continue;
      } else {
        findings_.Add(shown_, Severity::Error,
                      "reading it fails (" + std::string(pc::ErrorText(error)) +
                          "); choosing its mission ends the program with run-time error " +
                          std::to_string(error));
        pc::Close(f);
        pc::IOResult();
        return false;
      }
    }
    const int64_t end = Position(f);
    pc::Close(f);
    pc::IOResult();
    // A Ctrl-Z as the very last byte is the old DOS end-of-file mark and hides nothing.
    if (end + 1 < size_ && Bytes(end, end + 1) == std::string(1, static_cast<char>(kCtrlZ))) {
      Pass(chunkStart_, end);
      Add(end, Severity::Warning,
          "a Ctrl-Z ends the text here: the " + std::to_string(size_ - end - 1) +
              " bytes after it are never shown",
          "remove the Ctrl-Z character");
    }
    return true;
  }

  // Where the line's text ends, before its line end.
  int64_t ContentEnd(const PageLine& line) {
    const std::string ends = Bytes(std::max(line.Start, line.End - 2), line.End);
    int64_t end = line.End;
    if (ends.size() == 2 && static_cast<uint8_t>(ends[1]) == kLf && static_cast<uint8_t>(ends[0]) == kCr)
      end -= 2;
    else if (!ends.empty() && static_cast<uint8_t>(ends.back()) == kCr)
      --end;
    return end;
  }

  // The line's bytes from at on, up to end: kMostBytesExamined of them, and the few more that a
  // character begun among them may need.
  void Load(int64_t at, int64_t end) {
    Pass(chunkStart_, at);
    chunk_ = Bytes(at, std::min(end, at + kMostBytesExamined + kLongestUtf8));
    chunkStart_ = at;
    cursor_ = {chunkStart_, lineAtChunk_, editorLineStart_};
  }

  struct LoneLfs {
    int64_t Count = 0;
    std::pair<int, int> First{0, 0};  // where the first stands
  };

  void CheckLine(int k, const PageLine& line) {
    const int64_t start = line.Start;
    const int64_t end = ContentEnd(line);
    const int64_t length = end - start;
    Load(start, end);
    if (k == BriefingLinesAboveButtons()) firstHidden_ = Where(start);
    const std::string pageLine = "line " + std::to_string(k + 1) + " of the page";
    if (length > kLongestLine)
      Add(start + kLongestLine, Severity::Error,
          pageLine + " is " + std::to_string(length) +
              " characters long: the program reads the first 255 and " + "the rest is lost",
          "break the line");
    CheckWidth(line.Text, start, pageLine);

    // Every character of the line, past the 255 the program reads too, so that one round of
    // --fix is told of all it mends; a block at a time, so that a line of any length is
    // counted whole in the memory of one block.
    LoneLfs lfs;
    for (int64_t at = start; at < end;) {
      if (at != chunkStart_) Load(at, end);
      if (chunk_.empty()) break;  // the file is shorter than it was
      const bool last = chunkStart_ + static_cast<int64_t>(chunk_.size()) >= end;
      const size_t upTo = last ? chunk_.size() : static_cast<size_t>(kMostBytesExamined);
      at += static_cast<int64_t>(CheckCharacters(chunk_, chunkStart_, upTo, lfs));
    }
    if (lfs.Count > 0)
      pending_.Add(
          Finding{shown_, lfs.First.first, lfs.First.second, Severity::Error,
                  "a lone LF is not a line end for DOS: these lines join into one" +
                      (lfs.Count > 1 ? " (" + std::to_string(lfs.Count) + " lone LFs in " + pageLine + ")"
                                     : std::string()),
                  "end the lines with CR LF (vortellan-check --fix does)"});
    Pass(chunkStart_, line.End);
  }

  // The characters that begin in view before upTo; answers where the next one begins.
  size_t CheckCharacters(std::string_view view, int64_t start, size_t upTo, LoneLfs& lfs) {
    size_t i = 0;
    for (; i < upTo; ++i) {
      const uint8_t c = static_cast<uint8_t>(view[i]);
      if (c == kLf) {
        if (lfs.Count++ == 0) lfs.First = Where(start + static_cast<int64_t>(i));
        continue;
      }
      if (c == kTab) {
        // A run of them is one finding, counted, however long.
        size_t run = 1;
        while (i + run < upTo && static_cast<uint8_t>(view[i + run]) == kTab) ++run;
        Add(start + static_cast<int64_t>(i), Severity::Warning,
            "a tab is drawn as the font's circle (code 9): the page expands no tabs",
            "use spaces (vortellan-check --fix does)", static_cast<int>(run));
        i += run - 1;
        continue;
      }
      if (c >= 0x80 && encoding_ == Encoding::Windows1252) {
        if (const auto code = Windows1252Character(c)) {
          Add(start + i, Severity::Warning,
              CharacterName(*code) + " (Windows-1252 byte " + Hex(c) +
                  ", as an older Windows editor saves it) has no glyph in the font: it shows as " +
                  (GlyphMap[c] != 0 ? "a stray symbol" : "a blank"),
              Hint(AsciiForm(*code)));
          continue;
        }
      }
      if (c >= 0x80 && encoding_ != Encoding::Windows1252) {
        if (const auto u = DecodeUtf8(view.substr(i))) {
          const std::string_view bytes = view.substr(i, u->Bytes);
          // An editor's mark of the encoding, invisible in an editor: named for what it is.
          if (u->CodePoint == kByteOrderMark) {
            Add(start + i, Severity::Warning,
                "a UTF-8 byte order mark (bytes EF BB BF) is not text for the page: its bytes show as blanks",
                Hint(AsciiForm(u->CodePoint)));
            i += u->Bytes - 1;
            continue;
          }
          std::string hex, shows = "blanks";
          for (char b : bytes) {
            hex += (hex.empty() ? "" : " ") + Hex(static_cast<uint8_t>(b));
            if (GlyphMap[static_cast<uint8_t>(b)] != 0) shows = "stray symbols";
          }
          Add(start + i, Severity::Warning,
              CharacterName(u->CodePoint) + " (\"" + std::string(bytes) + "\", UTF-8 bytes " + hex +
                  ") has no glyph in the font: its bytes show as " + shows,
              Hint(AsciiForm(u->CodePoint)));
          i += u->Bytes - 1;
          continue;
        }
      }
      if (Drawable(c)) continue;
      std::string what;
      if (c < 32 || c == 127)
        what = "control character " + std::to_string(c);
      else if (c >= 0x80)
        what = "byte " + Hex(c) + " (not UTF-8, code " + std::to_string(c) + ")";
      else
        what = std::string("'") + static_cast<char>(c) + "'";
      Add(start + i, Severity::Warning, what + " has no glyph in the font: it shows as a blank",
          c == '&' ? "write 'and'" : "leave it out or spell it out");
    }
    return i;
  }

  void CheckWidth(const CountedString& text, int64_t start, const std::string& pageLine) {
    const int16_t width = TextWidth(text);
    if (width <= BriefingWidthLimit()) return;
    // Where the text first passes the limit, and where the screen edge first cuts ink.
    int x = kBriefingX;
    int past = -1, clipped = -1;
    for (int i = 0; i < text.Length; ++i) {
      const uint8_t c = text.Code(i);
      if (past < 0 && x + CharWidth[c] > kBriefingX + BriefingWidthLimit()) past = i;
      if (clipped < 0 && GlyphMap[c] != 0 && x + CharWidth[c] > kScreenWidth) clipped = i;
      x += CharWidth[c] + 1;
    }
    const std::string measure = pageLine + " is " + std::to_string(width) + " pixels wide, more than the " +
                                std::to_string(BriefingWidthLimit()) + " the page holds";
    // Where to break the line is where it passes the margin; the edge says how bad it is.
    if (clipped >= 0)
      Add(start + (past >= 0 ? past : clipped), Severity::Error,
          measure + ": it passes the right margin at column " +
              std::to_string(Where(start + (past >= 0 ? past : clipped)).second) +
              ", and the screen edge cuts the text from column " +
              std::to_string(Where(start + clipped).second),
          "break the line");
    else
      Add(start + (past >= 0 ? past : 0), Severity::Warning,
          measure + ": from here it runs into the right margin", "break the line");
  }

  void CheckLineCount() {
    const int total = lines_;
    const int clear = BriefingLinesAboveButtons();
    if (total <= clear) return;
    const int16_t buttonsEnd = kBriefingButtonTop + kBriefingButtonHeight;
    int overLast = 0, belowLast = 0, shownLast = 0;
    for (int k = clear; k < total; ++k) {
      const int16_t y = LineY(k);
      if (y >= kScreenHeight) break;
      shownLast = k + 1;
      if (y < buttonsEnd)
        overLast = k + 1;
      else
        belowLast = k + 1;
    }
    std::string message = "the briefing has " + std::to_string(total) + " lines and the page shows " +
                          std::to_string(clear) + " above the buttons: ";
    std::vector<std::string> parts;
    auto range = [](int a, int b, const char* what) {
      return a == b ? "line " + std::to_string(a) + " is " + what
                    : "lines " + std::to_string(a) + " to " + std::to_string(b) + " are " + what;
    };
    if (overLast > 0) parts.push_back(range(clear + 1, overLast, "drawn over FLY MISSION and CANCEL"));
    if (belowLast > 0) parts.push_back(range(overLast + 1, belowLast, "at the bottom edge below them"));
    if (shownLast < total) parts.push_back(range(shownLast + 1, total, "never shown"));
    for (size_t i = 0; i < parts.size(); ++i) message += (i == 0 ? "" : ", ") + parts[i];
    pending_.Add(Finding{shown_, firstHidden_.first, firstHidden_.second, Severity::Error, message,
                         "shorten the briefing"});
  }

  GameDirectory& game_;
  std::string name_;
  std::string shown_;
  Findings& findings_;
  Findings pending_;
  std::ifstream file_;
  int64_t size_ = 0;
  Encoding encoding_ = Encoding::Utf8;
  int lines_ = 0;
  // The line being checked, and where the editor's lines stand at its first byte.
  std::string chunk_;
  int64_t chunkStart_ = 0;
  int lineAtChunk_ = 1;
  int64_t editorLineStart_ = 0;
  struct Cursor {
    int64_t offset = 0;
    int line = 1;
    int64_t lineStart = 0;
  } cursor_;
  std::pair<int, int> firstHidden_{0, 0};  // where the first line below the page's room starts
};

}  // namespace

int16_t BriefingWidthLimit() { return kScreenWidth - 2 * kBriefingX; }

int BriefingLinesAboveButtons() {
  int k = 0;
  while (LineY(k) + LineHeight <= kBriefingButtonTop) ++k;
  return k;
}

void CheckBriefing(GameDirectory& game, const std::string& dosName, Findings& findings) {
  const size_t first = findings.Items().size();
  BriefingChecker(game, dosName, findings).Run();
  // In the order of the file, as an editor walks them.
  findings.SortFrom(first);
}

}  // namespace check
