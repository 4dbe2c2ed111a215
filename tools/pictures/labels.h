#pragma once
// Labels in the program's own font, straight into a picture's 8-bit pixels, so they read
// exactly as the menus do.
#include <cstdlib>
#include <iostream>
#include <string>

#include "graphics/font.h"
#include "graphics/screen_pages.h"
#include "platform/machine.h"
#include "tools/pictures/palette.h"

namespace pictures {

// The font draws into the ActivePage of the emulated machine; here the page is the picture.
class Lettering {
 public:
  explicit Lettering(Picture& pic) : pic_(pic), scope_(machine_) {
    InitGraphics();
    InitFont();
    ActivePage.Number = 1;
    ActivePage.Address = pic_.pixels.data();
  }
  ~Lettering() { ActivePage.Address = nullptr; }

  static int Width(const std::string& text) { return TextWidth(CountedString(text)); }

  // Text with a one-pixel outline all round, so it reads over any ground. x < 0 centres it.
  void Label(int x, int y, const std::string& text, uint8_t ink, uint8_t outline = kInkDark) {
    const CountedString s(text);
    if (x < 0) x = kWidth / 2 - TextWidth(s) / 2;
    KeepOnPage(x - 1, y - 1, text);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dx != 0 || dy != 0)
          DrawText(static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy), outline, s);
    DrawText(static_cast<int16_t>(x), static_cast<int16_t>(y), ink, s);
  }
  // Text with a shadow below and to the right only.
  void Shadowed(int x, int y, const std::string& text, uint8_t ink, uint8_t shadow = kInkDark) {
    const CountedString s(text);
    if (x < 0) x = kWidth / 2 - TextWidth(s) / 2;
    KeepOnPage(x, y, text);
    DrawText(static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), shadow, s);
    DrawText(static_cast<int16_t>(x), static_cast<int16_t>(y), ink, s);
  }

 private:
  // The font does not clip, and a label cut at the edge would look like a mistake anyway: a
  // label whose ink, outline or shadow would leave the page stops the tool. The text's width
  // includes the gap after its last character, which the outline or shadow may fill.
  static void KeepOnPage(int left, int top, const std::string& text) {
    const int right = left + TextWidth(CountedString(text)) + 1, bottom = top + LineHeight + 1;
    if (left < 0 || top < 0 || right > kWidth || bottom > kHeight) {
      std::cerr << "label '" << text << "' leaves the page at " << left << "," << top << "\n";
      std::exit(1);
    }
  }

  Picture& pic_;
  pc::Machine machine_;
  pc::MachineScope scope_;
};

}  // namespace pictures
