#include "toolkit/message_boxes.h"

#include <cstdint>

#include "graphics/font.h"
#include "input/mouse_driver.h"
#include "toolkit/buttons.h"
#include "toolkit/interface_colours.h"
#include "toolkit/window_stack.h"

namespace {

// Negative x centres a caption on the screen (DrawCaption); one step further places the shadow
// one pixel to the right of it.
constexpr int16_t kCentred = -1;
constexpr int16_t kCentredShadow = -2;

constexpr char kEnter = 13;
constexpr uint16_t kOkId = 1;
constexpr uint16_t kYesId = 255;
constexpr uint16_t kNoId = 254;

constexpr int16_t kMessageY = 76;
constexpr int16_t kMessageModalHeight = 35;
constexpr int16_t kConfirmY = 80;
constexpr int16_t kConfirmHeight = 40;
constexpr int16_t kConfirmMinWidth = 100;

// A box as wide as its text would be at the widest character, with a margin on either side.
int16_t BoxWidth(const CountedString& text) { return static_cast<int16_t>(MaxCharWidth * text.Length + 11); }

int16_t CentredX(int16_t width) { return static_cast<int16_t>(160 - width / 2); }

}  // namespace

void MessageBox(const CountedString& text, bool modal) {
  const CountedString message = text;
  // Whether the cursor was up: only a hide done by this box may be undone by it. A hide left
  // pending by earlier code must not bring the cursor back over a screen that had it hidden.
  const bool wasShown = MouseShown;

  ButtonGroup group;
  group.Init();
  group.Add(new Button(145, 90, 31, 13, kOkId, kEnter, false, "|OK|"));

  const int16_t width = BoxWidth(message);
  const int16_t height = modal ? kMessageModalHeight : static_cast<int16_t>(LineHeight + 13);

  HideMouse();
  OpenWindow(CentredX(width), kMessageY, width, height, true);
  // The shadow of a part between bars is Face, so that part shows no shadow at all.
  DrawCaption(kCentredShadow, kMessageY + 7, message, InterfaceColours[Shadow], InterfaceColours[Face]);
  DrawCaption(kCentred, kMessageY + 6, message, InterfaceColours[Text], InterfaceColours[Accent]);

  if (modal) {
    group.DrawAll();
    // The key or click that opened the box must not also close it.
    group.FlushInput();
    ShowMouse();
    do group.ReadInput();
    while (group.Dispatch() == 0);
    HideMouse();
    // Nor may the one that closed it reach the screen below.
    group.FlushInput();
    CloseWindow();
  }

  group.Done(false);
  if (wasShown) ReshowMouse();
}

bool ConfirmBox(const CountedString& question) {
  const CountedString text = question;
  const bool wasShown = MouseShown;

  int16_t width = BoxWidth(text);
  if (width < kConfirmMinWidth) width = kConfirmMinWidth;

  HideMouse();
  OpenWindow(CentredX(width), kConfirmY, width, kConfirmHeight, true);
  DrawCaption(kCentredShadow, kConfirmY + 7, text, InterfaceColours[Shadow], InterfaceColours[Shadow]);
  DrawCaption(kCentred, kConfirmY + 6, text, InterfaceColours[Text], InterfaceColours[Accent]);

  ButtonGroup group;
  group.Init();
  // Placed about the screen's centre line, whatever the width of the box.
  group.Add(new Button(115, 98, 41, 15, kYesId, 'Y', false, "|Y|es"));
  group.Add(new Button(165, 98, 41, 15, kNoId, 'N', false, "|N|o"));
  group.DrawAll();
  group.FlushInput();
  ShowMouse();

  uint16_t id = 0;
  do {
    group.ReadInput();
    id = group.Dispatch();
  } while (id != kYesId && id != kNoId);

  HideMouse();
  CloseWindow();
  const bool yes = id == kYesId;
  group.FlushInput();
  group.Done(false);
  if (wasShown) ShowMouse();
  return yes;
}
