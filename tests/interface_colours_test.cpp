// The eight interface colours are matched to whatever palette is in the DAC: the nearest entry
// to each target wins, a slot without one close enough keeps its index, and the one-pass rule
// the match uses gives the same slots as the tolerance scan it stands for.
#include "toolkit/interface_colours.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graphics/screen_pages.h"
#include "tests/support/toolkit_fixture.h"

namespace {

using Palette = std::array<uint8_t, kPaletteBytes>;

Palette Filled(uint8_t r, uint8_t g, uint8_t b) {
  Palette p;
  for (int i = 0; i < 256; ++i) {
    p[3 * i] = r;
    p[3 * i + 1] = g;
    p[3 * i + 2] = b;
  }
  return p;
}

void Put(Palette& p, int index, uint8_t r, uint8_t g, uint8_t b) {
  p[3 * index] = r;
  p[3 * index + 1] = g;
  p[3 * index + 2] = b;
}

class InterfaceColoursTest : public ToolkitTest {
 protected:
  // The palette goes to the DAC and the match reads it from there, as the program does.
  void Match(const Palette& p) {
    WritePalette(p.data());
    LoadTargetScheme();
    MatchInterfaceColours();
  }
  static std::array<uint8_t, 8> Slots() {
    std::array<uint8_t, 8> s;
    std::copy(InterfaceColours, InterfaceColours + 8, s.begin());
    return s;
  }
  // Indices a match would never give over the palettes used here, so a kept slot shows.
  static void MarkSlots() {
    for (int s = 0; s < 8; ++s) InterfaceColours[s] = static_cast<uint8_t>(240 + s);
  }
};

TEST_F(InterfaceColoursTest, TheSlotsHoldTheirLoadValuesUntilTheFirstMatch) {
  const uint8_t want[8] = {0, 23, 31, 8, 15, 8, 9, 28};
  for (int s = 0; s < 8; ++s) EXPECT_EQ(InterfaceColours[s], want[s]) << "slot " << s;
  ResetInterfaceColoursState();
  for (int s = 0; s < 8; ++s) EXPECT_EQ(InterfaceColours[s], want[s]) << "slot " << s;
  EXPECT_EQ(Black, 0);
  EXPECT_EQ(Accent, 7);
}

TEST_F(InterfaceColoursTest, TheSchemeHoldsTheEightTargetColours) {
  const uint8_t want[24] = {0,  0,  0,  35, 35, 35, 49, 49, 48, 21, 21, 21,
                            63, 63, 63, 21, 21, 21, 21, 21, 63, 53, 14, 14};
  for (int i = 0; i < 24; ++i) EXPECT_EQ(ColourScheme[i], want[i]) << "byte " << i;
  ResetInterfaceColoursState();
  EXPECT_FALSE(std::equal(TargetScheme, TargetScheme + 24, ColourScheme)) << "zero until loaded";
  LoadTargetScheme();
  EXPECT_TRUE(std::equal(TargetScheme, TargetScheme + 24, ColourScheme));
}

TEST_F(InterfaceColoursTest, WithinToleranceTestsEachComponentOnItsOwn) {
  struct Case {
    uint8_t entry[3], target[3];
    int16_t tolerance;
    bool want;
  } cases[] = {
      {{10, 20, 30}, {10, 20, 30}, 0, true}, {{11, 20, 30}, {10, 20, 30}, 0, false},
      {{11, 19, 31}, {10, 20, 30}, 1, true}, {{10, 20, 33}, {10, 20, 30}, 2, false},
      {{0, 0, 0}, {63, 63, 63}, 62, false},  {{0, 0, 0}, {63, 63, 63}, 63, true},
      {{63, 0, 0}, {0, 0, 0}, 50, false},    {{40, 20, 5}, {10, 20, 30}, 30, true},
      {{5, 20, 30}, {10, 20, 30}, 5, true},  {{5, 20, 30}, {10, 20, 30}, 4, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WithinTolerance(c.entry, c.target, c.tolerance), c.want)
        << int(c.entry[0]) << "," << int(c.entry[1]) << "," << int(c.entry[2]) << " t " << c.tolerance;
}

TEST_F(InterfaceColoursTest, AnAllBlackPaletteFindsTheDarkSlotsAndKeepsTheBrightOnes) {
  MarkSlots();
  Match(Filled(0, 0, 0));
  // Black at tolerance 0, Shadow and Spare at 21, Face at 35, Light at 49: all index 0. Text,
  // AltText (63 away) and Accent (53) find nothing.
  const std::array<uint8_t, 8> want = {0, 0, 0, 0, 244, 0, 246, 247};
  EXPECT_EQ(Slots(), want);
}

TEST_F(InterfaceColoursTest, AllIdenticalEntriesGiveIndexZeroToEverySlotWithin50) {
  struct Case {
    uint8_t r, g, b;
    std::array<uint8_t, 8> want;
  } cases[] = {
      {30, 30, 30, {0, 0, 0, 0, 0, 0, 0, 0}},
      // Black, Text and AltText are 63 away in one component.
      {63, 0, 0, {240, 0, 0, 0, 244, 0, 246, 0}},
      // Exactly 50 away: still index 0, the scan's last test; 51 away is too far.
      {50, 0, 0, {0, 0, 0, 0, 244, 0, 246, 0}},
      {51, 13, 13, {240, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
    MarkSlots();
    Match(Filled(c.r, c.g, c.b));
    EXPECT_EQ(Slots(), c.want);
  }
}

TEST_F(InterfaceColoursTest, AnExactColourWinsAndOfTwoTheLowerIndex) {
  Palette p = Filled(0, 0, 0);
  Put(p, 200, 35, 35, 35);  // Face
  Put(p, 120, 35, 35, 35);
  Put(p, 100, 35, 35, 36);  // one away, before both: not exact, loses
  Put(p, 7, 63, 63, 63);    // Text
  Put(p, 250, 63, 63, 63);
  Match(p);
  EXPECT_EQ(InterfaceColours[Face], 120);
  EXPECT_EQ(InterfaceColours[Text], 7);
  EXPECT_EQ(InterfaceColours[Black], 0);
}

TEST_F(InterfaceColoursTest, OnlyIndexZeroIsTakenAtExactly50Away) {
  struct Case {
    const char* name;
    int index;  // the one entry that is 50 away from Text; all others are further
    bool found;
  } cases[] = {{"index 0", 0, true}, {"index 1", 1, false}, {"index 255", 255, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Palette p = Filled(0, 0, 0);  // 63 from Text
    Put(p, c.index, 13, 13, 13);
    MarkSlots();
    Match(p);
    EXPECT_EQ(InterfaceColours[Text], c.found ? 0 : 244);
  }
}

TEST_F(InterfaceColoursTest, TheDefaultPaletteGivesTheLoadValuesForItsOwnGreys) {
  Match([] {
    Palette p;
    std::copy(DefaultPalette, DefaultPalette + kPaletteBytes, p.begin());
    return p;
  }());
  EXPECT_EQ(InterfaceColours[Black], 0);
  EXPECT_EQ(InterfaceColours[Face], 23);
  EXPECT_EQ(InterfaceColours[Shadow], 8);
  EXPECT_EQ(InterfaceColours[Text], 15);
  EXPECT_EQ(InterfaceColours[Spare], 8);
  EXPECT_EQ(InterfaceColours[AltText], 9);
}

TEST_F(InterfaceColoursTest, TheMatchReadsItsTargetsFromTheWorkingCopy) {
  Palette p = Filled(0, 0, 0);
  Put(p, 77, 10, 40, 20);
  WritePalette(p.data());
  LoadTargetScheme();
  TargetScheme[3 * Face] = 10;
  TargetScheme[3 * Face + 1] = 40;
  TargetScheme[3 * Face + 2] = 20;
  MatchInterfaceColours();
  EXPECT_EQ(InterfaceColours[Face], 77);
}

TEST_F(InterfaceColoursTest, AMatchReadsTheDacOnceAndTwiceGivesTheSameSlots) {
  std::mt19937 random(11);
  Palette p;
  for (auto& c : p) c = static_cast<uint8_t>(random() % 64);
  WritePalette(p.data());
  LoadTargetScheme();
  const uint32_t readsBefore = M().vga.dacReads;
  MatchInterfaceColours();
  EXPECT_EQ(M().vga.dacReads - readsBefore, static_cast<uint32_t>(kPaletteBytes));
  const auto first = Slots();
  MatchInterfaceColours();
  EXPECT_EQ(Slots(), first);
}

// The rule the match computes in one pass against the scan it stands for, over palettes chosen
// to hit every way the two could part: ties, the 50 boundary, index 0, and plain random ones.
TEST(NearestEntry, GivesTheSameIndexAsTheToleranceScan) {
  std::vector<std::pair<std::string, Palette>> palettes;
  palettes.push_back({"all black", Filled(0, 0, 0)});
  palettes.push_back({"all white", Filled(63, 63, 63)});
  for (uint8_t v : {13, 21, 35, 50, 51}) palettes.push_back({"all " + std::to_string(v), Filled(v, v, 0)});
  {
    Palette p;
    std::copy(DefaultPalette, DefaultPalette + kPaletteBytes, p.begin());
    palettes.push_back({"default", p});
  }
  {
    Palette p = Filled(0, 63, 0);
    for (int s = 0; s < 8; ++s) {  // every target twice, the later copy first in the list
      Put(p, 200 - s, ColourScheme[3 * s], ColourScheme[3 * s + 1], ColourScheme[3 * s + 2]);
      Put(p, 100 + s, ColourScheme[3 * s], ColourScheme[3 * s + 1], ColourScheme[3 * s + 2]);
    }
    palettes.push_back({"duplicate targets", p});
  }
  {
    Palette p;
    for (int i = 0; i < 256; ++i)
      Put(p, i, static_cast<uint8_t>(i / 4), static_cast<uint8_t>(63 - i / 4), 32);
    palettes.push_back({"ramp", p});
  }
  std::mt19937 random(1941);
  for (int n = 0; n < 300; ++n) {
    Palette p;
    // Narrow ranges make ties and near misses common; wide ones make far misses common.
    const int spread = 1 + static_cast<int>(random() % 64);
    const int base = static_cast<int>(random() % (65 - spread));
    for (auto& c : p) c = static_cast<uint8_t>(base + static_cast<int>(random() % spread));
    palettes.push_back({"random " + std::to_string(n), p});
  }

  std::vector<std::array<uint8_t, 3>> targets;
  for (int s = 0; s < 8; ++s)
    targets.push_back({ColourScheme[3 * s], ColourScheme[3 * s + 1], ColourScheme[3 * s + 2]});
  for (int n = 0; n < 24; ++n)
    targets.push_back({static_cast<uint8_t>(random() % 64), static_cast<uint8_t>(random() % 64),
                       static_cast<uint8_t>(random() % 64)});

  int found = 0, missed = 0;
  for (const auto& [name, p] : palettes)
    for (const auto& t : targets) {
      uint8_t scanned = 0xEE, direct = 0xEE;
      const bool scanFound = ScanNearestEntry(p.data(), t.data(), scanned);
      const bool directFound = NearestEntry(p.data(), t.data(), direct);
      ASSERT_EQ(directFound, scanFound)
          << name << " target " << int(t[0]) << "," << int(t[1]) << "," << int(t[2]);
      if (scanFound) {
        ASSERT_EQ(direct, scanned) << name << " target " << int(t[0]) << "," << int(t[1]) << "," << int(t[2]);
        ++found;
      } else {
        EXPECT_EQ(direct, 0xEE) << name << ": a miss leaves the index alone";
        ++missed;
      }
    }
  // Both outcomes must have been exercised for the comparison to mean anything.
  EXPECT_GT(found, 0);
  EXPECT_GT(missed, 0);
}

}  // namespace
