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
  int32_t Start = 0;
  int32_t End = 0;
};

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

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
        raw_(ReadAll(game.Opens(dosName))),
        at_(raw_),
        encoding_(GuessEncoding(raw_)) {}

  void Run() {
    if (!ReadPage()) return;
    for (size_t k = 0; k < lines_.size(); ++k) CheckLine(static_cast<int>(k));
    CheckLineCount();
  }

 private:
  void Add(size_t offset, Severity level, std::string message, std::string hint = {}) {
    findings_.Add(
        Finding{shown_, at_.Line(offset), at_.Column(offset), level, std::move(message), std::move(hint)});
  }

  int32_t Position(const pc::TextFile& f) {
    int32_t position = 0;
    game_.Machine().files.Position(f.Handle, position);
    return position;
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
      if (const int error = pc::IOResult(); error != 0) {
        findings_.Add(shown_, Severity::Error,
                      "reading it fails (" + std::string(pc::ErrorText(error)) +
                          "); choosing its mission ends the program with run-time error " +
                          std::to_string(error));
        pc::Close(f);
        pc::IOResult();
        return false;
      }
      lines_.push_back(line);
    }
    const int32_t end = Position(f);
    pc::Close(f);
    pc::IOResult();
    // A Ctrl-Z as the very last byte is the old DOS end-of-file mark and hides nothing.
    if (end + 1 < static_cast<int32_t>(raw_.size()) && static_cast<uint8_t>(raw_[end]) == kCtrlZ)
      Add(static_cast<size_t>(end), Severity::Warning,
          "a Ctrl-Z ends the text here: the " + std::to_string(raw_.size() - end - 1) +
              " bytes after it are never shown",
          "remove the Ctrl-Z character");
    return true;
  }

  // The bytes of the line without its line end.
  std::string_view Content(const PageLine& line) const {
    int32_t end = line.End;
    if (end > line.Start && static_cast<uint8_t>(raw_[end - 1]) == kLf && end - 2 >= line.Start &&
        static_cast<uint8_t>(raw_[end - 2]) == kCr)
      end -= 2;
    else if (end > line.Start && static_cast<uint8_t>(raw_[end - 1]) == kCr)
      --end;
    return std::string_view(raw_).substr(line.Start, end - line.Start);
  }

  void CheckLine(int k) {
    const PageLine& line = lines_[k];
    const std::string_view content = Content(line);
    const size_t start = static_cast<size_t>(line.Start);
    const std::string pageLine = "line " + std::to_string(k + 1) + " of the page";

    int lfs = 0;
    size_t firstLf = 0;
    for (size_t i = 0; i < content.size(); ++i)
      if (static_cast<uint8_t>(content[i]) == kLf && lfs++ == 0) firstLf = i;
    if (lfs > 0)
      Add(start + firstLf, Severity::Error,
          "a lone LF is not a line end for DOS: these lines join into one" +
              (lfs > 1 ? " (" + std::to_string(lfs) + " lone LFs in " + pageLine + ")" : std::string()),
          "end the lines with CR LF (vortellan-check --fix does)");
    if (content.size() > static_cast<size_t>(kLongestLine))
      Add(start + kLongestLine, Severity::Error,
          pageLine + " is " + std::to_string(content.size()) +
              " characters long: the program reads the first 255 and " + "the rest is lost",
          "break the line");

    // Every character of the line, past the 255 the program reads too, so that one round of
    // --fix is told of all it mends.
    CheckCharacters(content, start);
    CheckWidth(line.Text, start, pageLine);
  }

  void CheckCharacters(std::string_view view, size_t start) {
    for (size_t i = 0; i < view.size(); ++i) {
      const uint8_t c = static_cast<uint8_t>(view[i]);
      if (c == kLf) continue;
      if (c == kTab) {
        Add(start + i, Severity::Warning,
            "a tab is drawn as the font's circle (code 9): the page expands no tabs",
            "use spaces (vortellan-check --fix does)");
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
  }

  void CheckWidth(const CountedString& text, size_t start, const std::string& pageLine) {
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
              std::to_string(at_.Column(start + (past >= 0 ? past : clipped))) +
              ", and the screen edge cuts the text from column " +
              std::to_string(at_.Column(start + clipped)),
          "break the line");
    else
      Add(start + (past >= 0 ? past : 0), Severity::Warning,
          measure + ": from here it runs into the right margin", "break the line");
  }

  void CheckLineCount() {
    const int total = static_cast<int>(lines_.size());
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
    Add(static_cast<size_t>(lines_[clear].Start), Severity::Error, message, "shorten the briefing");
  }

  GameDirectory& game_;
  std::string name_;
  std::string shown_;
  Findings& findings_;
  std::string raw_;
  TextPositions at_;
  Encoding encoding_;
  std::vector<PageLine> lines_;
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
