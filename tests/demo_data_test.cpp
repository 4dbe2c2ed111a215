// The demo game directory a new user runs the program in: its two pictures load as full pages
// whose palettes suit the cursor, the briefing text and the toolkit's colours, and its eight
// briefings are DOS text files that fit the briefing page. The pictures are made by a tool, and
// the tool makes exactly the files that are checked in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/pcx_loader.h"
#include "graphics/screen_pages.h"
#include "hosts/common/present.h"
#include "tests/support/graphics_fixture.h"
#include "tests/support/temp_dir.h"
#include "toolkit/interface_colours.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path kData = fs::path(VORTELLAN_SOURCE_DIR) / "data";
const char* const kPictures[] = {"main.pcx", "pearl.pcx"};
const char* const kBriefings[] = {"mission1.txt", "mission2.txt", "mission3.txt", "mission4.txt",
                                  "mission6.txt", "mission7.txt", "mission8.txt", "mission9.txt"};

Bytes ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
int Word(const Bytes& b, int at) { return b[at] | (b[at + 1] << 8); }

// Our own reading of the run-length stream, line by line as the format defines it, so a
// picture whose runs spill over a line end or that decodes to the wrong size is caught here
// even where the loader's one continuous stream would hide it.
bool DecodeLines(const Bytes& file, Bytes& pixels, std::string& why) {
  const int width = Word(file, 8) - Word(file, 4) + 1, height = Word(file, 10) - Word(file, 6) + 1;
  const int bytesPerLine = Word(file, 66);
  const size_t end = file.size() - 769;
  size_t at = 128;
  pixels.clear();
  for (int y = 0; y < height; ++y) {
    Bytes line;
    while (static_cast<int>(line.size()) < bytesPerLine) {
      if (at >= end) return why = "data ends in line " + std::to_string(y), false;
      const uint8_t b = file[at++];
      if (b < 0xC0) {
        line.push_back(b);
        continue;
      }
      if (at >= end) return why = "a count byte ends the data", false;
      line.insert(line.end(), b - 0xC0, file[at++]);
    }
    if (static_cast<int>(line.size()) != bytesPerLine)
      return why = "a run crosses the end of line " + std::to_string(y), false;
    pixels.insert(pixels.end(), line.begin(), line.begin() + width);
  }
  if (at != end) return why = std::to_string(end - at) + " bytes left before the palette", false;
  return true;
}

class DemoDataTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    for (const auto& entry : fs::directory_iterator(kData))
      fs::copy(entry.path(), Dir() / entry.path().filename());
  }
  // The picture loaded into page 1 over a background that tells every pixel apart.
  int16_t Load(const char* name, int seed) {
    Pattern(ActivePage.Address, seed);
    return LoadPcx(CountedString(name));
  }
};

TEST_F(DemoDataTest, TheDirectoryHoldsBothPicturesAndTheEightBriefingsAndNoFifth) {
  for (const char* name : kPictures) EXPECT_TRUE(fs::is_regular_file(kData / name)) << name;
  for (const char* name : kBriefings) EXPECT_TRUE(fs::is_regular_file(kData / name)) << name;
  EXPECT_FALSE(fs::exists(kData / "mission5.txt"));
  EXPECT_FALSE(fs::exists(kData / "mission.bat")) << "a hand-off file left from a run";
}

TEST_F(DemoDataTest, EachPictureIsAVersion5PcxOf320By200In256Colours) {
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    const Bytes file = ReadBytes(kData / name);
    ASSERT_GT(file.size(), 128u + 769u);
    EXPECT_EQ(file[0], 10);  // manufacturer
    EXPECT_EQ(file[1], 5);   // version
    EXPECT_EQ(file[2], 1);   // run-length encoded
    EXPECT_EQ(file[3], 8);   // bits per pixel
    EXPECT_EQ(Word(file, 4), 0);
    EXPECT_EQ(Word(file, 6), 0);
    EXPECT_EQ(Word(file, 8), 319);
    EXPECT_EQ(Word(file, 10), 199);
    EXPECT_EQ(file[65], 1);  // one plane
    EXPECT_EQ(Word(file, 66), 320);
    EXPECT_EQ(file[file.size() - 769], 12);  // the 256-colour palette follows
    Bytes pixels;
    std::string why;
    EXPECT_TRUE(DecodeLines(file, pixels, why)) << why;
    EXPECT_EQ(pixels.size(), static_cast<size_t>(kPageBytes));
  }
}

TEST_F(DemoDataTest, TheLoaderFillsTheWholePageWithThePictureAndTakesItsPalette) {
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    const Bytes file = ReadBytes(kData / name);
    Bytes expected;
    std::string why;
    ASSERT_TRUE(DecodeLines(file, expected, why)) << why;
    // Over two different backgrounds: a pixel the loader left alone would differ between them.
    for (int seed : {0, 101}) {
      ASSERT_EQ(Load(name, seed), 0);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), ActivePage.Address)) << "background " << seed;
    }
    for (int i = 0; i < kPaletteBytes; ++i)
      ASSERT_EQ(PicturePalette[i], file[file.size() - 768 + i] >> 2) << "palette byte " << i;
  }
}

TEST_F(DemoDataTest, PalettesKeepBlackAtIndex0AndWhiteAt15ForTheCursorAndTheBriefingText) {
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Load(name, 0), 0);
    EXPECT_EQ((std::array<int, 3>{PicturePalette[0], PicturePalette[1], PicturePalette[2]}),
              (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{PicturePalette[45], PicturePalette[46], PicturePalette[47]}),
              (std::array<int, 3>{63, 63, 63}));
  }
}

// The file's 8-bit colours are the screen's own expansion of the 6-bit values, so a picture
// viewer shows the file exactly as the program does, and the loader still gets the 6 bits back.
TEST_F(DemoDataTest, PaletteBytesAreTheColoursTheScreenShows) {
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    const Bytes file = ReadBytes(kData / name);
    for (size_t i = file.size() - 768; i < file.size(); ++i)
      ASSERT_EQ(file[i], pc::ExpandComponent(file[i] >> 2)) << "palette byte " << i - (file.size() - 768);
  }
}

// Every target colour has its own entry, exact or within one step of the DAC, and no entry
// of the picture's own colours lies nearer: the panels look the same over both pictures.
TEST_F(DemoDataTest, TheInterfaceColoursFindTheirOwnEntriesInBothPalettes) {
  struct Slot {
    ColourSlot slot;
    uint8_t index;
  };
  const Slot intended[] = {{Black, 0}, {Face, 1},  {Light, 2},   {Shadow, 3},
                           {Text, 15}, {Spare, 3}, {AltText, 4}, {Accent, 5}};
  for (const char* name : kPictures) {
    SCOPED_TRACE(name);
    ResetInterfaceColoursState();
    ASSERT_EQ(Load(name, 0), 0);
    WritePalette(PicturePalette);
    LoadTargetScheme();
    MatchInterfaceColours();
    for (const Slot& s : intended) {
      SCOPED_TRACE(static_cast<int>(s.slot));
      EXPECT_EQ(InterfaceColours[s.slot], s.index);
      const uint8_t* entry = PicturePalette + 3 * InterfaceColours[s.slot];
      EXPECT_TRUE(WithinTolerance(entry, ColourScheme + 3 * s.slot, 1));
    }
  }
}

// The lines as the briefing page reads them, through the same DOS text-file calls.
std::vector<CountedString> PageLines(const char* name) {
  std::vector<CountedString> lines;
  pc::TextFile f;
  pc::Reset(f, name);
  EXPECT_EQ(pc::IOResult(), 0) << name;
  while (!pc::Eof(f)) {
    CountedString line;
    pc::ReadLn(f, line);
    lines.push_back(line);
  }
  pc::Close(f);
  return lines;
}

TEST_F(DemoDataTest, BriefingsAreDosTextWithCrLfLineEndsOnly) {
  for (const char* name : kBriefings) {
    SCOPED_TRACE(name);
    const Bytes text = ReadBytes(kData / name);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text[text.size() - 2], '\r');
    EXPECT_EQ(text.back(), '\n');
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a CR alone at " << i;
      }
      if (text[i] == '\n') {
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "an LF alone at " << i;
      }
      EXPECT_NE(text[i], 26) << "a Ctrl-Z hides the rest of the text, at " << i;
    }
  }
}

TEST_F(DemoDataTest, BriefingsStayAboveTheButtonsAndInsideThePage) {
  ResetFontState();
  InitFont();
  for (const char* name : kBriefings) {
    SCOPED_TRACE(name);
    const std::vector<CountedString> lines = PageLines(name);
    // Line 23 would start at y 171, over the buttons at y 175.
    EXPECT_LE(lines.size(), 23u);
    EXPECT_GE(lines.size(), 10u) << "a briefing worth the name";
    for (size_t k = 0; k < lines.size(); ++k) {
      const CountedString& line = lines[k];
      // Drawn from x 10: 300 pixels leave the same margin on the right.
      EXPECT_LE(TextWidth(line), 300) << "line " << k + 1 << ": " << line.View();
      EXPECT_LT(line.Length, 255) << "line " << k + 1 << " would be cut";
      for (int i = 0; i < line.Length; ++i) {
        const uint8_t c = line.Code(i);
        EXPECT_TRUE(c == ' ' || GlyphMap[c] != 0)
            << "line " << k + 1 << " has '" << static_cast<char>(c) << "', which the font cannot draw";
      }
    }
  }
}

TEST_F(DemoDataTest, EveryBriefingNamesItsMissionsAircraftAndTheSectionsAPilotNeeds) {
  struct Case {
    const char* name;
    const char* aircraft;
    const char* place;
  };
  const Case cases[] = {
      {"mission1.txt", "B5N2", "BATTLESHIP ROW"}, {"mission2.txt", "D3A1", "BATTLESHIP ROW"},
      {"mission3.txt", "B5N2", "HICKAM FIELD"},   {"mission4.txt", "A6M2", "WHEELER FIELD"},
      {"mission6.txt", "F4F-3", "AIR RAID"},      {"mission7.txt", "P-26A", "FORD ISLAND"},
      {"mission8.txt", "P-36A", "WHEELER FIELD"}, {"mission9.txt", "P-40B", "EWA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CountedString> lines = PageLines(c.name);
    std::string all;
    for (const CountedString& line : lines) all += std::string(line.View()) + "\n";
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(std::string(lines[1].View()).find(c.place), std::string::npos)
        << "the mission line names the target";
    EXPECT_NE(all.find(c.aircraft), std::string::npos);
    for (const char* section : {"AIRCRAFT:", "TAKE-OFF:", "WEATHER:", "EXPECT:"})
      EXPECT_NE(all.find(section), std::string::npos) << section;
  }
}

// The checked-in pictures are what the tool draws now: nobody has changed one by hand or
// changed the drawing without regenerating them.
TEST(DemoPictures, TheToolRedrawsTheCheckedInPicturesExactly) {
  const fs::path tool = fs::path(VORTELLAN_BINARY_DIR) / "make_pictures";
  if (!fs::exists(tool)) GTEST_SKIP() << "make_pictures is not built";
  const fs::path out = MakeTempDir("vortellan-pictures");
  const std::string command = "\"" + tool.string() + "\" \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : kPictures) EXPECT_TRUE(ReadBytes(out / name) == ReadBytes(kData / name)) << name;
  fs::remove_all(out);
}

}  // namespace
