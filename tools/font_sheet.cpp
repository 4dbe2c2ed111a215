// Draws the built-in font with the font module itself (every glyph on its measured advance,
// then lines of the menus' and briefings' texts) and writes it as a PNG at four times the size,
// for a person to read: font_sheet OUTPUT.PNG
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/screen_pages.h"
#include "hosts/common/png_writer.h"
#include "platform/machine.h"

namespace {

constexpr int kScale = 4;
constexpr uint8_t kBackground = 0;
constexpr uint8_t kAdvance = 1;  // the measured width behind each glyph of the table
constexpr uint8_t kInk = 2;
constexpr uint8_t kAlternate = 3;  // caption text between bars
constexpr uint8_t kNote = 4;
constexpr uint8_t kColours[][3] = {
    {22, 26, 38}, {44, 52, 72}, {255, 255, 255}, {150, 158, 176}, {120, 200, 255}};

// Captions mark text between '|' bars with a second colour; the bars are neither drawn nor
// measured.
void DrawCaption(int x, int y, const std::string& text) {
  PenX = static_cast<int16_t>(x);
  bool alternate = false;
  for (char c : text) {
    if (c == '|') {
      alternate = !alternate;
      continue;
    }
    DrawText(PenX, static_cast<int16_t>(y), alternate ? kAlternate : kInk, CountedString(std::string(1, c)));
  }
}

// Answers the first line below the table.
int DrawGlyphTable(uint8_t* page, int top) {
  std::vector<int> codes;
  for (int c = 1; c <= 255; ++c)
    if (GlyphMap[c] != 0) codes.push_back(c);
  constexpr int kPerRow = 16;
  constexpr int kPitch = 10;
  constexpr int kLeft = 28;
  for (size_t i = 0; i < codes.size(); ++i) {
    const int row = static_cast<int>(i) / kPerRow;
    const int x = kLeft + static_cast<int>(i % kPerRow) * kPitch;
    const int y = top + row * (LineHeight + 4);
    if (i % kPerRow == 0)
      DrawText(2, static_cast<int16_t>(y), kNote, CountedString(std::to_string(codes[i])));
    for (int dy = 0; dy < LineHeight; ++dy)
      for (int dx = 0; dx < CharWidth[codes[i]]; ++dx) page[kScreenWidth * (y + dy) + x + dx] = kAdvance;
    DrawText(static_cast<int16_t>(x), static_cast<int16_t>(y), kInk,
             CountedString(std::string(1, static_cast<char>(codes[i]))));
  }
  const int rows = (static_cast<int>(codes.size()) + kPerRow - 1) / kPerRow;
  return top + rows * (LineHeight + 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: font_sheet OUTPUT.PNG\n";
    return 2;
  }
  pc::Machine machine;
  const pc::MachineScope scope(machine);
  InitGraphics();
  InitFont();
  std::vector<uint8_t> page(kPageBytes, kBackground);
  ActivePage.Address = page.data();

  DrawText(2, 2, kNote,
           CountedString("BUILT-IN FONT  LeftTrim " + std::to_string(LeftTrim) + "  TopTrim " +
                         std::to_string(TopTrim) + "  LineHeight " + std::to_string(LineHeight) +
                         "  MaxCharWidth " + std::to_string(MaxCharWidth)));
  int y = DrawGlyphTable(page.data(), 12) + 4;

  const char* lines[] = {
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ  abcdefghijklmnopqrstuvwxyz",
      "0123456789  !\"#$%'()*+,-./:;<=>?@[\\]^_`",
      "0O 1I 5S 8B 2Z 6G 9g Oo Cc Ss Ww Xx Kk Vv Uu",
      "HISTORICAL MISSION   |MISSION BUILDER|",
      "PEARL HARBOR   UNITED STATES   FLY MISSION",
      "Exit VORTELLAN?     Mouse not installed",
      "Attack Battleship Row (KATE)",
      "(HYPOTH) Escort USAAF / USMC Bombers (P-40)",
      "Intercept Raid On Ewa MCAS (P-40)",
      "Defend Ford Island (P-26)",
      "TAKE-OFF 0740, 7 DEC 1941: CLIMB TO 12,000 FT.",
      "Fuel 75%; ammo: 1,200 rds. \"Maru\" #3 at 21-30N/158-00W?",
      "The quick brown fox jumps over the lazy dog.",
  };
  for (const char* line : lines) {
    DrawCaption(2, y, line);
    y += LineHeight + 2;
  }

  std::vector<uint8_t> rgb(static_cast<size_t>(kPageBytes) * kScale * kScale * 3);
  const int width = kScreenWidth * kScale;
  for (int py = 0; py < kScreenHeight * kScale; ++py)
    for (int px = 0; px < width; ++px) {
      const uint8_t* colour = kColours[page[kScreenWidth * (py / kScale) + px / kScale]];
      uint8_t* out = &rgb[(static_cast<size_t>(py) * width + px) * 3];
      out[0] = colour[0];
      out[1] = colour[1];
      out[2] = colour[2];
    }
  std::string error;
  if (!pc::WritePngRgb(argv[1], rgb.data(), width, kScreenHeight * kScale, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}
