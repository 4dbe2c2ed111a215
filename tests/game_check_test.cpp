// vortellan-check on game directories that hold one fault each: every fault is found in the
// right file, at the right line and column, with the right severity, and the demo directory
// has nothing but notes. --fix makes only the mechanical repairs, and a second run changes
// nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/process_io.h"
#include "tests/support/temp_dir.h"
#include "tools/check/characters.h"
#include "tools/check/checker.h"
#include "tools/check/findings.h"
#include "tools/pcx_encoder.h"

namespace {

namespace fs = std::filesystem;
using check::Finding;
using check::Findings;
using check::Severity;
using Bytes = std::vector<uint8_t>;

// Source of the fixture's copies and of the palette that Picture borrows; the tests write to the
// copies, not here.
const fs::path kData = fs::path(VORTELLAN_SOURCE_DIR) / "data";

// Each test starts from a copy of the demo directory, which has no errors or warnings, so what a
// test finds comes from the fault it put in. Tests that run a table of cases call SetUp and
// TearDown themselves around each case.
class GameCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("vortellan-check-test");
    // Names that begin with a dot are not copied. The test of the file mode relies on this: a dot
    // name found after a repair must then be a temporary file of the checker's.
    for (const auto& entry : fs::directory_iterator(kData))
      if (entry.path().filename().string()[0] != '.') fs::copy(entry.path(), dir_ / entry.path().filename());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The old file is removed first, so the new one is created afresh and does not depend on the
  // copied file's permissions. A test that cares about the mode has to set it after this call.
  void Write(const std::string& name, const std::string& bytes) {
    fs::remove(dir_ / name);
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  void Write(const std::string& name, const Bytes& bytes) {
    Write(name, std::string(bytes.begin(), bytes.end()));
  }
  // Binary, so that CR LF and lone LF stay distinguishable; the tests of --fix compare these bytes
  // exactly.
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Each call collects into a new Findings, so a second run's results are not mixed with the
  // first's. With fix set, the files in the directory are rewritten.
  Findings Check(bool fix = false) {
    Findings f;
    check::CheckGameDirectory(dir_, fix, f);
    return f;
  }
  // The findings about one file that are not notes.
  static std::vector<Finding> Problems(const Findings& all, const std::string& name) {
    // Files are matched by bare name, whatever directory the finding gives. Notes are left out
    // because they are no faults: the colour matches of the pictures and the reports of finished
    // repairs are notes.
    std::vector<Finding> out;
    for (const Finding& f : all.Items())
      if (f.Level != Severity::Note && fs::path(f.File).filename() == name) out.push_back(f);
    return out;
  }
  // One line for each finding in the checker's text form. It explains a failed expectation, and
  // some tests search it for a position and message together.
  static std::string Describe(const Findings& all) {
    std::string s;
    for (const Finding& f : all.Items()) s += check::FormatText(f) + "\n";
    return s;
  }
  // TEST_F derives a class from the fixture, which cannot reach the private dir_; this gives the
  // tests the path without letting them change it.
  const fs::path& Dir() const { return dir_; }

 private:
  fs::path dir_;
};

// A full-screen picture whose palette holds the interface colours exactly, as the demo's do.
Bytes Picture(int width = 320, int height = 200) {
  // The pixels run through the values 16 to 215 in runs of seven: pixels 0 to 6 are 16, 7 to 13
  // are 17, and pixel 1400 starts again at 16. The runs give the run-length encoder something to
  // pack.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(16 + (i / 7) % 200);
  std::ifstream in(kData / "main.pcx", std::ios::binary);
  const Bytes demo{std::istreambuf_iterator<char>(in), {}};
  // A 256-colour PCX ends with its palette, 256 entries of 3 bytes, so the demo's last 768 bytes
  // are the palette itself.
  return pcx::Encode(pixels.data(), width, height, demo.data() + demo.size() - 768);
}

TEST_F(GameCheckTest, TheDemoDirectoryHasNoErrorsAndNoWarnings) {
  const Findings f = Check();
  EXPECT_EQ(f.Count(Severity::Error), 0) << Describe(f);
  EXPECT_EQ(f.Count(Severity::Warning), 0) << Describe(f);
  // The eight interface colours, matched over each picture.
  EXPECT_EQ(f.Count(Severity::Note), 16) << Describe(f);
  // With true, warnings count against the status as well; notes do not, so the demo still ends
  // with 0.
  EXPECT_EQ(check::ExitStatus(f, true), 0);
}

// One fault and the finding it must give. Line and Column count from 1, and 0 stands for a finding
// about the whole file. Says is a fragment of the expected text, not all of it.
struct Case {
  const char* What;
  const char* File;
  std::string Bytes;
  int Line, Column;
  Severity Level;
  const char* Says;
};

std::string Lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "LINE " + std::to_string(i) + "\r\n";
  return s;
}
// Keeps zero bytes, since the string is built from the range and not from a C string.
std::string Str(const Bytes& b) { return {b.begin(), b.end()}; }

TEST_F(GameCheckTest, EachBriefingFaultIsFoundWhereItIs) {
  const std::string wide(74, 'A');  // 74 x 4 = 296 pixels; three I of 2 make 302
  const Case cases[] = {
      {"bare LF", "mission1.txt", "ONE\r\nTWO\nTHREE\r\n", 2, 4, Severity::Error,
       "these lines join into one"},
      {"too wide for the margin", "mission2.txt", "OK\r\n" + wide + "III\r\n", 2, 77, Severity::Warning,
       "302 pixels wide, more than the 300"},
      {"clipped at the edge, found where it passes the margin", "mission2.txt", std::string(80, 'A') + "\r\n",
       1, 76, Severity::Error,
       "passes the right margin at column 76, and the screen edge cuts the text from column 78"},
      {"byte order mark", "mission4.txt", "\xEF\xBB\xBFSAY\r\n", 1, 1, Severity::Warning,
       "a UTF-8 byte order mark (bytes EF BB BF) is not text for the page: its bytes show as blanks; remove "
       "it"},
      {"a character past the 255 the program reads", "mission9.txt", std::string(256, '.') + "\t\r\n", 1, 257,
       Severity::Warning, "a tab is drawn"},
      {"over the buttons", "mission3.txt", Lines(25), 24, 1, Severity::Error,
       "lines 24 to 25 are drawn over FLY MISSION and CANCEL"},
      {"never shown", "mission3.txt", Lines(30), 24, 1, Severity::Error, "lines 29 to 30 are never shown"},
      {"UTF-8 quote", "mission4.txt", "SAY \xE2\x80\x9CHI\xE2\x80\x9D\r\n", 1, 5, Severity::Warning,
       "U+201C LEFT DOUBLE QUOTATION MARK"},
      {"accent", "mission4.txt", "CAF\xC3\x89\r\n", 1, 4, Severity::Warning, "write 'E' instead"},
      {"no glyph", "mission6.txt", "A{B\r\n", 1, 2, Severity::Warning, "'{' has no glyph"},
      {"byte that is no UTF-8 and no Windows-1252", "mission6.txt", "A\x81\r\n", 1, 2, Severity::Warning,
       "byte 81 (not UTF-8"},
      {"Windows-1252 quote", "mission6.txt", "SAY \x93HI\x94\r\n", 1, 5, Severity::Warning,
       "U+201C LEFT DOUBLE QUOTATION MARK (Windows-1252 byte 93"},
      {"Windows-1252 accent", "mission6.txt", "CAF\xC9\r\n", 1, 4, Severity::Warning,
       "U+00C9 LATIN CAPITAL LETTER E WITH ACUTE (Windows-1252 byte C9"},
      {"UTF-8 beside a byte that is neither", "mission6.txt", "\xE2\x80\x9CHI\x81\r\n", 1, 1,
       Severity::Warning, "U+201C LEFT DOUBLE QUOTATION MARK (\""},
      {"tab", "mission7.txt", "A\tB\r\n", 1, 2, Severity::Warning, "a tab is drawn as the font's circle"},
      {"Ctrl-Z", "mission8.txt",
       "A\r\n\x1A"
       "B\r\n",
       2, 1, Severity::Warning, "the 3 bytes after it are never shown"},
      {"over 255", "mission9.txt", std::string(260, '.') + "\r\n", 1, 256, Severity::Error,
       "260 characters long: the program reads the first 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Several cases write to the same file or to different ones, and each needs a directory with
    // no other case's fault in it.
    SetUp();
    Write(c.File, c.Bytes);
    const Findings all = Check();
    const std::vector<Finding> found = Problems(all, c.File);
    // One finding has to match in line, column, severity and text; others may stand beside it, as
    // one bad line can break several rules. Message and hint are joined as FormatText joins them,
    // so a fragment may lie in either or run across both.
    bool seen = false;
    for (const Finding& f : found)
      seen = seen || (f.Line == c.Line && f.Column == c.Column && f.Level == c.Level &&
                      (f.Message + "; " + f.Hint).find(c.Says) != std::string::npos);
    EXPECT_TRUE(seen) << Describe(all);
    // The fixture calls TearDown once more after the last case; remove_all does not treat a path
    // that is already gone as an error.
    TearDown();
  }
}

// A line of several MiB is checked to its last byte: every tab of it counted, a lone LF or a
// character far past the start found where it is, the editor's lines counted on across it.
TEST_F(GameCheckTest, ALineOfMebibytesIsCheckedToItsEnd) {
  // 3 << 20 is 3,145,728 letters, so a character that follows them stands in column 3,145,729.
  const std::string far(3 << 20, 'A');
  std::string runs;  // runs of tabs between letters, crossing every block of the line
  // A group is 1,001 bytes long, which no power of two is a multiple of, so block ends fall at
  // changing places within the groups. There are 3000 x 1000 tabs to count in all.
  for (int i = 0; i < 3000; ++i) runs += std::string(1000, '\t') + "A";
  // Like Case, with Times added: how many occurrences the one finding stands for. Line and Column
  // are then those of the first.
  struct LongCase {
    const char* What;
    std::string Bytes;
    int Line, Column;
    const char* Says;
    int Times;
  };
  const LongCase cases[] = {
      {"3 MiB of tabs", std::string(3 << 20, '\t') + "\r\n", 1, 1, "a tab is drawn", 3 << 20},
      {"runs of tabs across the blocks", runs + "\r\n", 1, 1, "a tab is drawn", 3000 * 1000},
      {"a lone LF 3 MiB into the line", far + "\nB\r\n", 1, (3 << 20) + 1, "these lines join", 1},
      {"a tab on the editor's line after it", far + "\nB\t\r\n", 2, 2, "a tab is drawn", 1},
      {"a UTF-8 quote 3 MiB into the line", far + "\xE2\x80\x9C\r\n", 1, (3 << 20) + 1,
       "U+201C LEFT DOUBLE QUOTATION MARK", 1},
      {"a UTF-8 quote across the file's first MiB", std::string((1 << 20) - 1, 'A') + "\xE2\x80\x9C\r\n", 1,
       1 << 20, "U+201C LEFT DOUBLE QUOTATION MARK (\"", 1},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.What);
    SetUp();
    Write("mission1.txt", c.Bytes);
    const Findings all = Check();
    bool seen = false;
    // Times is compared too, so three million tabs must come back as one finding with the full
    // count, not as many findings or a count cut off at a block's end.
    for (const Finding& f : Problems(all, "mission1.txt"))
      seen = seen || (f.Line == c.Line && f.Column == c.Column && f.Times == c.Times &&
                      (f.Message + "; " + f.Hint).find(c.Says) != std::string::npos);
    EXPECT_TRUE(seen) << Describe(all);
    TearDown();
  }
}

TEST_F(GameCheckTest, TheLastLinesThatFitAndTheWidestLineThatFitsAreNoFault) {
  Write("mission1.txt", Lines(23));
  Write("mission2.txt", std::string(75, 'A') + "\r\n");  // exactly 300 pixels
  Write("mission3.txt", "A\r\n\x1A");                    // the DOS end-of-file mark
  const Findings f = Check();
  // Just the three rewritten files are looked at, and none may have an error or a warning.
  for (const char* name : {"mission1.txt", "mission2.txt", "mission3.txt"})
    EXPECT_TRUE(Problems(f, name).empty()) << Describe(f);
}

TEST_F(GameCheckTest, EachPictureFaultIsNamed) {
  Bytes cut = Picture();
  cut.resize(20000);
  Bytes old = Picture();
  // Byte 1 of a PCX header is the version.
  old[1] = 3;
  Bytes shortData = Picture(320, 150);
  // Bytes 10 and 11 hold the number of the last row, low byte first, so 199 means 200 rows. The
  // data has 320 x 150 = 48,000 pixels, 16,000 fewer than a full screen.
  shortData[10] = 199;  // the header still says 200 lines: the data runs out at row 150
  // The opposite case: 320 x 210 = 67,200 pixels, 3,200 more than the 64,000 that fit.
  Bytes longData = Picture(320, 210);
  Bytes wide = Picture(640, 480);
  Bytes planes = Picture();
  // Byte 65 is the number of colour planes. Three planes of 8 bits each are how PCX stores 24-bit
  // colour.
  planes[65] = 3;
  Bytes raw = Picture();
  // Byte 2 is the encoding: 1 for run-length, 0 for none.
  raw[2] = 0;
  // The images of other formats are just their opening bytes and 2000 zeros, which makes them
  // longer than 897 bytes, so they have to be known by their signature and not refused for their
  // size. 897 is the 128-byte header, the palette marker and the 768 bytes of palette. The single
  // byte 0A begins as a PCX does and must still be reported as too short.
  const Case cases[] = {
      {"PNG", "main.pcx", "\x89PNG\r\n\x1a\n" + std::string(2000, '\0'), 0, 0, Severity::Error,
       "is a PNG image"},
      {"JPEG", "main.pcx", "\xFF\xD8\xFF\xE0" + std::string(2000, '\0'), 0, 0, Severity::Error,
       "is a JPEG image"},
      {"GIF", "pearl.pcx", "GIF89a" + std::string(2000, '\0'), 0, 0, Severity::Error, "is a GIF image"},
      {"BMP", "pearl.pcx", "BM" + std::string(2000, '\0'), 0, 0, Severity::Error, "is a BMP image"},
      {"cut short", "main.pcx", Str(cut), 0, 0, Severity::Error, "no palette marker 12"},
      {"tiny", "main.pcx", Str(Picture()).substr(0, 500), 0, 0, Severity::Error,
       "only 500 bytes, fewer than the 897"},
      {"empty", "main.pcx", "", 0, 0, Severity::Error,
       "the file is empty; the program refuses it and the screen stays black"},
      {"one byte, a PCX's first", "pearl.pcx", "\x0A", 0, 0, Severity::Error,
       "only 1 bytes, fewer than the 897"},
      {"version 3", "pearl.pcx", Str(old), 0, 0, Severity::Error, "PCX version 3"},
      {"short data", "pearl.pcx", Str(shortData), 0, 0, Severity::Error,
       "decodes to 48,000 bytes, 16,000 short of the 64,000 of a full screen: rows 150 to 199 keep"},
      {"long data", "pearl.pcx", Str(longData), 0, 0, Severity::Error, "3,200 more than the 64,000"},
      {"640 x 480", "main.pcx", Str(wide), 0, 0, Severity::Error, "640 x 480"},
      {"24-bit", "main.pcx", Str(planes), 0, 0, Severity::Error, "24-bit colour (3 planes of 8 bits)"},
      {"not run-length", "main.pcx", Str(raw), 0, 0, Severity::Error, "encoding 0, not 1 (run-length)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    SetUp();
    Write(c.File, c.Bytes);
    const Findings all = Check();
    bool seen = false;
    // A picture's fault belongs to the whole file, so only the severity and the message are
    // compared, not line, column or hint.
    for (const Finding& f : Problems(all, c.File))
      seen = seen || (f.Level == c.Level && f.Message.find(c.Says) != std::string::npos);
    EXPECT_TRUE(seen) << Describe(all);
    TearDown();
  }
}

TEST_F(GameCheckTest, APictureOfTwoGibibytesIsRefusedUnread) {
  // Sparse: it takes no room, but reading it would take seconds and gigabytes.
  fs::resize_file(Dir() / "main.pcx", 2147483647);
  // The count is taken just before and just after the check, so the difference is what the check
  // itself read. The size set above, 2,147,483,647, is 2 GiB - 1, the smallest that the message
  // refuses.
  const uint64_t bytesBefore = BytesReadSoFar();
  const Findings all = Check();
  // The rest of the directory is a few small files; the picture itself is not read.
  EXPECT_LT(BytesReadSoFar() - bytesBefore, uint64_t{1} << 20);
  bool seen = false;
  for (const Finding& f : Problems(all, "main.pcx"))
    seen = seen ||
           (f.Level == Severity::Error &&
            f.Message.find("2,147,483,647 bytes: 2 GiB - 1 or more, past what the DOS file size can say; "
                           "the program refuses it") != std::string::npos);
  EXPECT_TRUE(seen) << Describe(all);
}

TEST_F(GameCheckTest, MissingFilesAndFilesThatAreNotFilesAreErrors) {
  fs::remove(Dir() / "mission9.txt");
  fs::remove(Dir() / "mission8.txt");
  fs::create_directory(Dir() / "mission8.txt");
  fs::remove(Dir() / "mission7.txt");
  // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
  // here, so a checker that opened the file before looking at its type would hang this test.
  ASSERT_EQ(::mkfifo((Dir() / "mission7.txt").c_str(), 0600), 0);
  fs::remove(Dir() / "mission6.txt");
  // A link whose target does not exist: the name is in the directory, but there is nothing to
  // open.
  fs::create_symlink("nowhere.txt", Dir() / "mission6.txt");
  fs::remove(Dir() / "mission4.txt");
  // The link is followed here: what is reported is the type of its target, a character device, and
  // not that the name is a link.
  fs::create_symlink("/dev/null", Dir() / "mission4.txt");
  const Findings f = Check();
  struct Expect {
    const char* Name;
    const char* Says;
  };
  for (const Expect& e : {Expect{"mission9.txt", "missing"}, Expect{"mission8.txt", "is a directory"},
                          Expect{"mission7.txt", "is a FIFO"}, Expect{"mission6.txt", "symbolic link"},
                          Expect{"mission4.txt", "is a character device"}}) {
    const std::vector<Finding> found = Problems(f, e.Name);
    // Exactly one finding for each name, so a file that cannot be read is not also reported for
    // its contents. ASSERT, because found[0] is used next.
    ASSERT_EQ(found.size(), 1u) << e.Name << "\n" << Describe(f);
    EXPECT_EQ(found[0].Level, Severity::Error);
    EXPECT_NE(found[0].Message.find(e.Says), std::string::npos) << found[0].Message;
  }
  // Errors give status 1 even when warnings are not counted.
  EXPECT_EQ(check::ExitStatus(f, false), 1);
}

TEST_F(GameCheckTest, CaseTwinsNameTheFileTheProgramOpens) {
  // This needs a file system that tells upper from lower case, as the two names must exist side by
  // side.
  fs::copy(Dir() / "mission1.txt", Dir() / "MISSION1.TXT");
  const Findings f = Check();
  // The finding is filed under the name the program opens, here the lower-case one, and the
  // message lists both twins.
  const std::vector<Finding> found = Problems(f, "mission1.txt");
  ASSERT_EQ(found.size(), 1u) << Describe(f);
  EXPECT_EQ(found[0].Level, Severity::Warning);
  EXPECT_NE(found[0].Message.find("(MISSION1.TXT, mission1.txt)"), std::string::npos) << found[0].Message;
  EXPECT_NE(found[0].Message.find("the program opens mission1.txt"), std::string::npos) << found[0].Message;
  // A warning alone leaves the status at 0, and makes it 1 when the second argument asks for
  // warnings to count.
  EXPECT_EQ(check::ExitStatus(f, false), 0);
  EXPECT_EQ(check::ExitStatus(f, true), 1);
}

TEST_F(GameCheckTest, WithoutTheLowerCaseNameTheTwinFirstInByteOrderIsTheOneOpened) {
  // With no all-lower-case name left, byte order decides. Upper-case letters come before
  // lower-case ones, so MISSION2.TXT precedes Mission2.txt at the second letter, and both precede
  // mISSION2.TXT at the first.
  fs::rename(Dir() / "mission2.txt", Dir() / "Mission2.txt");
  fs::copy(Dir() / "Mission2.txt", Dir() / "MISSION2.TXT");
  fs::copy(Dir() / "Mission2.txt", Dir() / "mISSION2.TXT");
  const Findings f = Check();
  // Findings of all files are gathered here, not just those of one name, so the three twins must
  // give a single finding between them and none under another spelling.
  std::vector<Finding> found;
  for (const Finding& item : f.Items())
    if (item.Level != Severity::Note) found.push_back(item);
  ASSERT_EQ(found.size(), 1u) << Describe(f);
  EXPECT_EQ(fs::path(found[0].File).filename(), "MISSION2.TXT");
  EXPECT_NE(
      found[0].Message.find("3 names differ only in letter case (MISSION2.TXT, Mission2.txt, mISSION2.TXT)"),
      std::string::npos)
      << found[0].Message;
  EXPECT_NE(found[0].Message.find("the program opens MISSION2.TXT"), std::string::npos) << found[0].Message;
}

TEST_F(GameCheckTest, FixMakesOnlyTheMechanicalRepairsAndASecondRunChangesNothing) {
  Write("mission1.txt",
        "\xEF\xBB\xBFMISSION:\xC2\xA0\xE2\x80\x9CHOLD\xE2\x80\x9D \xE2\x80\x94 CAF\xC3\xA9\xE2\x80\xA6\n"
        "AT\tNOON\nA & B\n" +
            std::string(80, 'W') + "\n");
  const Findings first = Check(true);
  // The tab becomes spaces up to the next stop, 32 pixels along: A and T take 4 pixels each with
  // their gaps, which leaves 24, or six spaces of 4. The long line gets its CR but is not wrapped
  // or shortened.
  EXPECT_EQ(Read("mission1.txt"),
            "MISSION: \"HOLD\" - CAFe...\r\nAT      NOON\r\nA & B\r\n" + std::string(80, 'W') + "\r\n");
  // Left as they were and reported: the character that has no ASCII form, and the long line.
  const std::vector<Finding> left = Problems(first, "mission1.txt");
  ASSERT_EQ(left.size(), 2u) << Describe(first);
  EXPECT_NE(left[0].Message.find("'&'"), std::string::npos);
  EXPECT_NE(left[1].Message.find("pixels wide"), std::string::npos);
  int fixes = 0;
  // rfind with position 0 can match only at the start, so this counts the messages that begin with
  // "fixed: ".
  for (const Finding& f : first.Items()) fixes += f.Message.rfind("fixed: ", 0) == 0;
  // The byte order mark, nbsp, two quotes, dash, e, ellipsis, tab, and the LFs in one.
  EXPECT_EQ(fixes, 9) << Describe(first);
  EXPECT_NE(Describe(first).find("1:1: note: fixed: the UTF-8 byte order mark removed"), std::string::npos)
      << Describe(first);

  const std::string once = Read("mission1.txt");
  // Running it again on the repaired text must leave the bytes as they are and report no repair,
  // though the two remaining problems may be reported again.
  const Findings second = Check(true);
  EXPECT_EQ(Read("mission1.txt"), once);
  for (const Finding& f : second.Items())
    EXPECT_EQ(f.Message.rfind("fixed: ", 0), std::string::npos) << f.Message;
}

// --fix reads and writes a MiB at a time: a character cut by a block's end is mended whole, and
// the repair past the first blocks is the same as at the start.
TEST_F(GameCheckTest, FixMendsALineOfMebibytesAcrossItsBlocks) {
  // One byte short of a MiB, so a three-byte character right after it has its first byte in the
  // first block and the other two in the second. Three of these and "AA" make 3 MiB less one byte,
  // which puts the dash across the end of the third block in the same way.
  const std::string a((1 << 20) - 1, 'A');
  // Exactly one MiB, so the LF that follows is the first byte of the second block.
  const std::string spaces(1 << 20, ' ');
  struct FixCase {
    const char* What;
    std::string Bytes, Fixed;
  };
  // In the dash case the tab opens a line, so it is replaced by eight spaces of 4 pixels, up to
  // the stop at 32.
  const FixCase cases[] = {
      {"a quote across the first block", a + "\xE2\x80\x9C\tB\n", a + "\" B\r\n"},
      {"a dash across the third block", a + a + a + "AA\xE2\x80\x94\n\tX\n",
       a + a + a + "AA-\r\n        X\r\n"},
      {"lone LFs after MiBs of spaces", spaces + "\n" + spaces + "\n", spaces + "\r\n" + spaces + "\r\n"},
  };
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.What);
    SetUp();
    Write("mission1.txt", c.Bytes);
    Check(true);
    const std::string fixed = Read("mission1.txt");
    EXPECT_EQ(fixed.size(), c.Fixed.size());
    // EXPECT_TRUE on the comparison keeps a failure from printing MiBs of text; it shows 40 bytes
    // from shortly before the first block's end. The min keeps the start within the string, as
    // substr throws when it lies past the end.
    EXPECT_TRUE(fixed == c.Fixed) << fixed.substr(std::min(fixed.size(), a.size() - 8), 40);
    TearDown();
  }
}

// A briefing from an older Windows editor: its curly quotes, dash and accents are Windows-1252
// bytes, which --fix turns into their ASCII forms as it does the UTF-8 ones.
TEST_F(GameCheckTest, FixMendsAWindows1252BriefingAsItMendsUtf8) {
  // The bytes 93 and 94 are the curly quotes, 97 the dash, E9 the accented e, 85 the ellipsis and
  // A0 the no-break space. The literal is split after \xA0 because the B would be read as another
  // hexadecimal digit.
  Write("mission1.txt",
        "MISSION: \x93HOLD\x94 \x97 CAF\xE9\x85\r\nA \xA0"
        "B\r\n");
  const Findings first = Check(true);
  EXPECT_EQ(Read("mission1.txt"), "MISSION: \"HOLD\" - CAFe...\r\nA  B\r\n");
  EXPECT_TRUE(Problems(first, "mission1.txt").empty()) << Describe(first);
  int fixes = 0;
  // A repair counts only if its message also names the encoding, so a repair that took the bytes
  // for something else would not make up the six.
  for (const Finding& f : first.Items())
    fixes += f.Message.rfind("fixed: ", 0) == 0 && f.Message.find("(Windows-1252)") != std::string::npos;
  EXPECT_EQ(fixes, 6) << Describe(first);  // two quotes, the dash, e, the ellipsis, the no-break space
}

// The encoding is the whole file's: a byte far down a long briefing counts as much as the first.
TEST_F(GameCheckTest, AWindows1252ByteAfterTheFirstMebibyteDecidesTheEncoding) {
  // Plain ASCII reads the same in both encodings and decides nothing. The loop stops at 349,527
  // lines of 3 bytes, 1,048,581 in all, so the byte E9 comes after the first MiB and is the one
  // clue to the encoding.
  std::string longBriefing;
  while (longBriefing.size() < (size_t{1} << 20) + 5) longBriefing += "A\r\n";
  Write("mission1.txt", longBriefing + "CAF\xE9\r\n");
  const Findings checked = Check();
  EXPECT_NE(Describe(checked).find("Windows-1252 byte E9"), std::string::npos) << Describe(checked);
  // The repair must arrive at the same encoding as the check did, and change nothing but that one
  // byte.
  Check(true);
  EXPECT_TRUE(Read("mission1.txt") == longBriefing + "CAFe\r\n");
}

// The guess over pieces is the guess over the whole, wherever the pieces are cut.
TEST(EncodingGuess, PiecesGuessAsTheWholeDoes) {
  struct Case {
    const char* What;
    std::vector<std::string> Pieces;
    check::Encoding Whole;
  };
  // The order of preference shows here: UTF-8 if the whole text is valid, else Windows-1252 if
  // each byte has a character there, else plain bytes. C3 alone at the end is an unfinished UTF-8
  // character but a letter in Windows-1252; 81 has no character in Windows-1252. One byte that is
  // not UTF-8 in a later piece overrules an earlier piece that was.
  const std::vector<Case> cases = {
      {"ASCII only", {"ABC", "DEF"}, check::Encoding::Utf8},
      {"a UTF-8 character cut between two pieces", {"CAF\xC3", "\xA9!"}, check::Encoding::Utf8},
      {"a four-byte character cut into all its bytes",
       {"\xF0", "\x9F", "\x98", "\x80"},
       check::Encoding::Utf8},
      {"UTF-8 cut short at the very end", {"CAF\xC3"}, check::Encoding::Windows1252},
      {"a Windows-1252 byte in the last piece", {"CAF\xC3\xA9 ", "\x93HI\x94"}, check::Encoding::Windows1252},
      {"a byte neither reads", {"A\x81"}, check::Encoding::Bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    check::EncodingGuess guess;
    std::string whole;
    for (const std::string& piece : c.Pieces) {
      // The guess has to carry an unfinished character from one piece to the next, and can settle
      // whether it stays unfinished only when Result is asked for.
      guess.Feed(piece);
      whole += piece;
    }
    EXPECT_EQ(guess.Result(), c.Whole);
    // The same text in one call must give the same answer, so both ways are held to the one
    // expected value.
    EXPECT_EQ(check::GuessEncoding(whole), c.Whole);
  }
}

TEST_F(GameCheckTest, FixNeverTouchesAPictureAndKeepsTheFileMode) {
  // Taken before the run, so that a picture rewritten with even one byte changed would show.
  const std::string picture = Read("main.pcx");
  Write("mission2.txt", "A\tB\n");
  ::chmod((Dir() / "mission2.txt").c_str(), 0640);
  Check(true);
  EXPECT_EQ(Read("main.pcx"), picture);
  EXPECT_EQ(Read("mission2.txt"), "A       B\r\n");  // A and its gap are 4 pixels: 7 spaces to the stop at 32
  struct stat st {};
  ASSERT_EQ(::stat((Dir() / "mission2.txt").c_str(), &st), 0);
  // The mask drops the bits for the file's type and leaves the permissions. 0640 must survive even
  // if the repair puts a new file in the old one's place.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  for (const auto& entry : fs::directory_iterator(Dir()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file left: " << entry.path();
}

TEST(GameCheckOutput, TextAndJsonCarryTheSameFields) {
  // Quotes within the message stay as they are in the text form and are escaped in JSON.
  const Finding f{"data/mission1.txt", 3, 7, Severity::Warning, "a \"quoted\" word", "write it plainly"};
  EXPECT_EQ(check::FormatText(f), "data/mission1.txt:3:7: warning: a \"quoted\" word; write it plainly");
  EXPECT_EQ(check::FormatJson(f),
            "{\"file\":\"data/mission1.txt\",\"line\":3,\"column\":7,\"severity\":\"warning\","
            "\"message\":\"a \\\"quoted\\\" word\",\"hint\":\"write it plainly\"}");
  // Line and column 0 and an empty hint mean that there is none: the text form leaves them out,
  // along with their colons and semicolon, while JSON keeps the keys and writes null, so that each
  // object has the same fields.
  const Finding whole{"data/main.pcx", 0, 0, Severity::Error, "missing", ""};
  EXPECT_EQ(check::FormatText(whole), "data/main.pcx: error: missing");
  EXPECT_EQ(check::FormatJson(whole),
            "{\"file\":\"data/main.pcx\",\"line\":null,\"column\":null,\"severity\":\"error\","
            "\"message\":\"missing\",\"hint\":null}");
}

}  // namespace
