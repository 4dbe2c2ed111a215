// The glyph sheet compiler: the sheet in the tree gives the block the program holds, a sheet of
// our own gives the block its rows say, and every mistake is reported on its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "tools/glyph_sheet.h"

namespace {

// Binary mode keeps line ends as they are. A file that cannot be opened reads as empty text.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A label must match its code where the code has a visible character: 65 has to be labelled A. The
// other codes get a plain word.
std::string Label(int code) {
  return code >= 33 && code <= 126 ? std::string(1, static_cast<char>(code)) : "symbol";
}

// A complete sheet: every code with one pixel in column 0 of row 9, except the extra rows given
// for one code.
std::string Sheet(int specialCode = 0, const std::string& specialRows = "") {
  std::string sheet = "# a test sheet\n";
  for (int code = 1; code <= 255; ++code) {
    // A paragraph for a code outside the font would itself be an error.
    if (!glyphsheet::IsFontCode(code)) continue;
    sheet += "glyph " + std::to_string(code) + " " + Label(code) + "\n";
    // The given rows replace the common one and must end with a line break. The default code 0
    // matches nothing, since the loop starts at 1.
    sheet += code == specialCode ? specialRows : "  9 #\n";
    sheet += "\n";
  }
  return sheet;
}

bool HasError(const glyphsheet::Result& result, int line, const std::string& words) {
  for (const glyphsheet::Error& e : result.errors)
    if (e.line == line && e.message.find(words) != std::string::npos) return true;
  return false;
}

std::string Errors(const glyphsheet::Result& result) {
  std::string all;
  for (const glyphsheet::Error& e : result.errors) all += std::to_string(e.line) + ": " + e.message + "\n";
  return all;
}

TEST(FontCompilerTest, TheSheetInTheTreeIsTheProgramsFont) {
  const std::string sheet =
      ReadFile(std::filesystem::path(VORTELLAN_SOURCE_DIR) / "graphics/builtin_font.txt");
  const glyphsheet::Result result = glyphsheet::Compile(sheet);
  ASSERT_TRUE(result.errors.empty()) << Errors(result);
  ASSERT_EQ(result.block.size(), static_cast<size_t>(kBuiltinFontBytes));
  EXPECT_EQ(result.block, std::vector<uint8_t>(BuiltinFont, BuiltinFont + kBuiltinFontBytes));
  // Ties the compiler's own list of codes to the glyph count the program uses.
  EXPECT_EQ(glyphsheet::FontCodeCount(), kBuiltinGlyphs);
}

TEST(FontCompilerTest, RowsBecomeWordsHighByteFirstInCodeOrder) {
  const glyphsheet::Result result =
      glyphsheet::Compile(Sheet('B', "  0 #..............#\n 12 .#.#\n 15 ....\n"));
  ASSERT_TRUE(result.errors.empty()) << Errors(result);
  ASSERT_EQ(result.block.size(), static_cast<size_t>(kBuiltinFontBytes));
  // Glyph numbers follow the codes: 1-6 are glyphs 1-6, 9 is 7, 16 is 8, ... 'A' is 48, 'B' 49.
  EXPECT_EQ(result.block[1 - 1], 1);
  EXPECT_EQ(result.block[9 - 1], 7);
  EXPECT_EQ(result.block[16 - 1], 8);
  // The map has one byte a code, at index code - 1, and 0 means that the code has no glyph.
  EXPECT_EQ(result.block[32 - 1], 0);
  EXPECT_EQ(result.block['&' - 1], 0);
  EXPECT_EQ(result.block['A' - 1], 48);
  EXPECT_EQ(result.block['B' - 1], 49);
  EXPECT_EQ(result.block[223 - 1], 110);
  EXPECT_EQ(result.block[255 - 1], 0);
  // Glyph numbers start at 1, so glyph 49 lies behind 48 others after the map. A row takes two
  // bytes, which puts row r at byte 2 * r.
  const uint8_t* b = result.block.data() + glyphsheet::kMapBytes + 48 * glyphsheet::kGlyphBytes;
  EXPECT_EQ(b[0], 0x80);  // row 0: columns 0 and 15
  EXPECT_EQ(b[1], 0x01);
  // Column 0 is the highest bit of the first byte, so columns 1 and 3 give 0x40 + 0x10 = 0x50.
  EXPECT_EQ(b[24], 0x50);  // row 12: columns 1 and 3
  EXPECT_EQ(b[25], 0x00);
  EXPECT_EQ(b[18], 0x00);  // row 9 was not written for this glyph
  // One glyph back is 'A', which shows that the special rows did not spill into its neighbour.
  const uint8_t* a = b - glyphsheet::kGlyphBytes;
  EXPECT_EQ(a[18], 0x80);  // 'A' keeps the common pixel
}

TEST(FontCompilerTest, WindowsLineEndsReadTheSame) {
  std::string sheet = Sheet();
  std::string crlf;
  // A carriage return left on the line would end up in the label or the pattern.
  for (char c : sheet) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const glyphsheet::Result unix = glyphsheet::Compile(sheet);
  const glyphsheet::Result dos = glyphsheet::Compile(crlf);
  ASSERT_TRUE(dos.errors.empty()) << Errors(dos);
  EXPECT_EQ(dos.block, unix.block);
}

TEST(FontCompilerTest, MistakesAreReportedOnTheirLines) {
  struct Case {
    std::string text;  // put in front of a complete sheet, so the mistake is on line 1 or 2
    int line;
    std::string words;
  };
  const Case cases[] = {
      {"glyph 38 &\n  9 #\n", 1, "not one of the font's codes"},
      {"glyph 0 x\n", 1, "outside 1-255"},
      {"glyph 300 x\n", 1, "outside 1-255"},
      {"glyph\n", 1, "expected 'glyph CODE LABEL'"},
      {"glyph 65\n", 1, "expected 'glyph CODE LABEL'"},
      {"glyph sixty A\n", 1, "code 'sixty' is not a number"},
      {"  9 #\n", 1, "before any 'glyph'"},
      {"hello\n", 1, "expected 'glyph CODE LABEL' or 'ROW PATTERN'"},
      {"glyph 1 face\n 16 #\n", 2, "row 16 is outside 0-15"},
      {"glyph 1 face\n  9 #################\n", 2, "16 columns"},
      {"glyph 1 face\n  9 #x#\n", 2, "column 1 is 'x'"},
      {"glyph 1 face\n  9\n", 2, "expected 'ROW PATTERN'"},
      {"glyph 1 face\n  9 # #\n", 2, "expected 'ROW PATTERN'"},
      {"glyph 1 face\n 10 #\n  9 #\n", 3, "row 9 comes after row 10"},
      {"glyph 1 face\n  9 #\n  9 #\n", 3, "row 9 appears twice"},
      {"glyph 1 face\n 15 #\n", 2, "row 15 is never drawn"},
      {"glyph 1 face\n  9 ....\n", 1, "glyph 1 has no ink"},
  };
  for (const Case& c : cases) {
    const glyphsheet::Result result = glyphsheet::Compile(c.text + Sheet());
    // One mistake is enough to withhold the whole block.
    EXPECT_TRUE(result.block.empty()) << c.text;
    // The complete sheet that follows can add errors of its own, for instance a second glyph 1, so
    // the expected one is searched for among them.
    EXPECT_TRUE(HasError(result, c.line, c.words)) << c.text << "gave:\n" << Errors(result);
  }
}

TEST(FontCompilerTest, GlyphsMustComeOnceInRisingOrderWithTheirOwnCharacter) {
  struct Case {
    std::string sheet;
    int line;
    std::string words;
  };
  // The complete sheet has glyph 1 on line 2 and glyph 2 on line 5, three lines a glyph.
  std::string swapped = Sheet();
  // The space in the search text keeps it from matching glyph 20 and the like; the seven
  // characters replaced leave that space in place. This one edit causes two errors: code 7 is not
  // in the font, and code 2 is now missing.
  swapped.replace(swapped.find("glyph 2 "), 7, "glyph 7");
  std::string late = Sheet();
  // Must equal the text Sheet writes for 'A': if it were not found, erase would throw.
  const std::string paragraphA = "glyph 65 A\n  9 #\n\n";
  late.erase(late.find(paragraphA), paragraphA.size());
  // Counted after the removal and before the paragraph is added again, so it is the line where the
  // paragraph will start: 1 + 109 * 3 + 1 = 329.
  const int lateLine = static_cast<int>(std::count(late.begin(), late.end(), '\n')) + 1;
  late += paragraphA;
  const Case cases[] = {
      {Sheet() + "glyph 40 (\n  9 #\n", 3 * 110 + 2, "glyph 40 appears twice (first on line 68)"},
      {late, lateLine, "glyph 65 comes after glyph 223"},
      {"glyph 65 B\n  9 #\n" + Sheet(), 1, "code 65 is 'A', not 'B'"},
      {"glyph 65 AB\n  9 #\n" + Sheet(), 1, "code 65 is 'A', not 'AB'"},
      {swapped, 5, "code 7 is not one of the font's codes"},
      {swapped, 0, "no glyph for code 2"},
  };
  for (const Case& c : cases) {
    const glyphsheet::Result result = glyphsheet::Compile(c.sheet);
    EXPECT_TRUE(result.block.empty()) << c.words;
    EXPECT_TRUE(HasError(result, c.line, c.words)) << c.words << " gave:\n" << Errors(result);
  }
}

TEST(FontCompilerTest, EveryMissingCodeIsNamed) {
  const glyphsheet::Result result = glyphsheet::Compile("# nothing yet\n");
  EXPECT_EQ(result.errors.size(), static_cast<size_t>(kBuiltinGlyphs));
  EXPECT_TRUE(HasError(result, 0, "no glyph for code 1"));
  EXPECT_TRUE(HasError(result, 0, "no glyph for code 223"));
  EXPECT_TRUE(result.block.empty());
}

// The command as the build runs it: an error leaves no output behind and names the sheet's line.
TEST(FontCompilerTest, CommandWritesTheListOrReportsAndWritesNothing) {
  const std::filesystem::path tool = std::filesystem::path(VORTELLAN_BINARY_DIR) / "font_compiler";
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "font_compiler is not built";
  // The random number keeps test runs at the same time out of each other's directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("vortellan-font-compiler-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path good = dir / "good.txt", bad = dir / "bad.txt", out = dir / "out.inc",
                              log = dir / "log.txt";
  std::ofstream(good) << Sheet();
  std::ofstream(bad) << "glyph 1 face\n  9 #?\n" << Sheet();
  // The output must be absent beforehand, or the check after the failing run would prove nothing.
  std::filesystem::remove(out);

  const std::string run = tool.string() + " " + bad.string() + " " + out.string() + " 2>" + log.string();
  EXPECT_NE(std::system(run.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(out));
  // Errors go to the error stream as path, line and message.
  EXPECT_NE(ReadFile(log).find(bad.string() + ":2: column 1 is '?'"), std::string::npos) << ReadFile(log);

  const std::string ok = tool.string() + " " + good.string() + " " + out.string();
  ASSERT_EQ(std::system(ok.c_str()), 0);
  std::string list = ReadFile(out);
  list = list.substr(list.find('\n') + 1);  // past the note at the top
  std::vector<int> bytes;
  std::istringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    // The piece after the last comma may hold just blanks, and stoi would throw on it.
    if (item.find_first_not_of(" \n") == std::string::npos) continue;
    bytes.push_back(std::stoi(item, nullptr, 16));
  }
  const glyphsheet::Result direct = glyphsheet::Compile(Sheet());
  // The command must write the same bytes as the library call, here widened to int for the
  // comparison.
  EXPECT_EQ(bytes, std::vector<int>(direct.block.begin(), direct.block.end()));
  // Leaving out the output path must be a failure too.
  EXPECT_NE(std::system((tool.string() + " " + good.string() + " 2>/dev/null").c_str()), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
