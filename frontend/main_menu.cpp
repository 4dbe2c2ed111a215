#include "frontend/main_menu.h"

#include "frontend/briefing.h"
#include "frontend/campaign_menus.h"
#include "frontend/hand_off.h"
#include "graphics/pcx_loader.h"
#include "graphics/screen_pages.h"
#include "graphics/scroll_layer.h"
#include "input/mouse_driver.h"
#include "platform/pc.h"
#include "toolkit/buttons.h"
#include "toolkit/interface_colours.h"
#include "toolkit/message_boxes.h"
#include "toolkit/window_stack.h"

uint8_t MainPalette[768];
BackdropLayer* Backdrop = nullptr;

namespace {

ButtonGroup MainGroup;
bool QuitFlag = false;

constexpr char kSpace = 32;
constexpr char kEsc = 27;

// The main picture goes to the off-screen page first and reaches the screen in one copy,
// already in its own colours.
void StartScreen() {
  SelectPage(2);
  LoadPcx(kMainPicture);
  WritePalette(PicturePalette);
  pc::Move(PicturePalette, MainPalette, sizeof MainPalette);
  Backdrop = new BackdropLayer(50, 0);
  Backdrop->Render(2, 1, 1);
  SelectPage(1);
  LoadTargetScheme();
  MatchInterfaceColours();
  if (DetectMouse() != 0)
    SetMouseXDivisor();
  else
    MessageBox("Mouse not installed", true);
}

}  // namespace

void MainMenu() {
  StartScreen();

  MainGroup.Init();
  MainGroup.Add(new Button(15, 10, 80, 15, 1, kSpace, false, "HISTORICAL MISSION"));
  MainGroup.Add(new Button(15, 25, 80, 15, 2, kEsc, false, "|MISSION BUILDER|"));
  MainGroup.Add(new Button(15, 40, 80, 15, 3, kEsc, false, "|ENCYCLOPEDIA|"));
  MainGroup.Add(new Button(15, 70, 80, 15, 5, kEsc, false, "QUIT"));
  // Opened once and never closed here: every later screen opens over it.
  OpenWindow(10, 5, 90, 85, true);
  MainGroup.DrawAll();

  QuitFlag = false;
  while (!QuitFlag) {
    ShowMouse();  // a sub-menu may have hidden it
    MainGroup.ReadInput();
    switch (MainGroup.Dispatch()) {
      case 1:
        HideMouse();
        CampaignMenu();
        break;
      case 2: MessageBox("FOR FUTURE EXPANSION", true); break;
      case 3: MessageBox("ENCYCLOPEDIA NOT AVAILABLE", true); break;
      case 5: QuitFlag = ConfirmBox("Exit VORTELLAN?"); break;
      default: break;
    }
  }
  HideMouse();
  MainGroup.Done(false);
  HandOffQuit();
}

void ResetMenuState() {
  pc::FillChar(MainPalette, sizeof MainPalette, 0);
  Backdrop = nullptr;
  QuitFlag = false;
  ResetCampaignMenuState();
  ResetBriefingState();
}
