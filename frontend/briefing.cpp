#include "frontend/briefing.h"

#include "frontend/hand_off.h"
#include "graphics/font.h"
#include "graphics/screen_pages.h"
#include "input/mouse_driver.h"
#include "platform/pc.h"
#include "support/io_check.h"
#include "toolkit/buttons.h"
#include "toolkit/input_state.h"
#include "toolkit/window_stack.h"

namespace {

ButtonGroup BriefingGroup;
bool BriefingLeave = false;

// A briefing that cannot be read ends the program, and the quit form put in place at the start
// stays. Each line is painted once onto the panel, in palette index 15 of whatever palette is
// shown.
void PrintBriefing(const CountedString& name) {
  pc::TextFile file;
  pc::Reset(file, name.View());
  CheckIOResult(name.View());
  int16_t y = kBriefingTop;
  CountedString line;
  // Lines that would start below the last screen row could never be seen: stop reading there.
  while (y < kScreenHeight && !pc::Eof(file)) {
    CheckIOResult(name.View());
    pc::ReadLn(file, line);
    CheckIOResult(name.View());
    DrawText(kBriefingX, y, kBriefingColour, line);
    y = static_cast<int16_t>(y + kBriefingLineStep);
  }
  CheckIOResult(name.View());
  pc::Close(file);
  CheckIOResult(name.View());
}

}  // namespace

void ShowBriefing(const CountedString& briefingFile, const CountedString& worldNumber) {
  const CountedString file = briefingFile;
  const CountedString world = worldNumber;
  HideMouse();
  OpenWindow(0, 0, 320, 200, true);
  BriefingGroup.Init();
  BriefingGroup.Add(
      new Button(65, kBriefingButtonTop, 90, kBriefingButtonHeight, 38, kEsc, false, "FLY MISSION"));
  BriefingGroup.Add(
      new Button(160, kBriefingButtonTop, 90, kBriefingButtonHeight, 39, kEsc, false, "CANCEL"));
  BriefingGroup.DrawAll();  // the buttons first, then the text over the panel
  BriefingLeave = false;
  PrintBriefing(file);
  ShowMouse();
  while (!BriefingLeave) {
    BriefingGroup.ReadInput();
    switch (BriefingGroup.Dispatch()) {
      case 38:
        HandOffFly(world);
        break;
      case 39:
        BriefingLeave = true;
        break;
      default:
        break;
    }
  }
  HideMouse();
  BriefingGroup.Done(false);
  CloseWindow();
  ShowMouse();
}

void ResetBriefingState() {
  ResetGroup(BriefingGroup);
  BriefingLeave = false;
}
