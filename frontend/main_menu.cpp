/*
 * Puts up the first picture and runs the menu loop from which the campaign screens are entered.
 * MainMenu builds the screen, then repeats reading input and acting on the button id that Dispatch
 * returns; a campaign is a nested call that comes back into the same loop. Only a confirmed QUIT
 * sets QuitFlag and lets control reach HandOffQuit, which ends the program.
 */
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
#include "toolkit/input_state.h"
#include "toolkit/interface_colours.h"
#include "toolkit/message_boxes.h"
#include "toolkit/window_stack.h"

uint8_t MainPalette[768];
BackdropLayer* Backdrop = nullptr;

namespace {

ButtonGroup MainGroup;
bool QuitFlag = false;

constexpr char kSpace = 32;

// Button ids, matched against Dispatch's result. Id 4 is unused, as is its place at 55 in the
// column of buttons 15 apart.
constexpr uint16_t kHistoricalMission = 1;
constexpr uint16_t kMissionBuilder = 2;
constexpr uint16_t kEncyclopedia = 3;
constexpr uint16_t kQuit = 5;

// The main picture goes to the off-screen page first and reaches the screen in one copy,
// already in its own colours.
void StartScreen() {
  SelectPage(2);
  LoadPcx(kMainPicture);
  WritePalette(PicturePalette);
  pc::Move(PicturePalette, MainPalette, sizeof MainPalette);
  Backdrop = new BackdropLayer(50, 0);
  Backdrop->Render(2, 1, 1);
  // Page 1 must be active again before the message box or menu draws, or they would land on the
  // off-screen page.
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
  MainGroup.Add(new Button(15, 10, 80, 15, kHistoricalMission, kSpace, false, "HISTORICAL MISSION"));
  MainGroup.Add(new Button(15, 25, 80, 15, kMissionBuilder, kEsc, false, "|MISSION BUILDER|"));
  MainGroup.Add(new Button(15, 40, 80, 15, kEncyclopedia, kEsc, false, "|ENCYCLOPEDIA|"));
  MainGroup.Add(new Button(15, 70, 80, 15, kQuit, kEsc, false, "QUIT"));
  // Opened once and never closed here: every later screen opens over it.
  OpenWindow(10, 5, 90, 85, true);
  MainGroup.DrawAll();

  QuitFlag = false;
  while (!QuitFlag) {
    ShowMouse();  // a sub-menu may have hidden it
    MainGroup.ReadInput();
    switch (MainGroup.Dispatch()) {
      case kHistoricalMission:
        HideMouse();
        CampaignMenu();
        break;
      case kMissionBuilder:
        MessageBox("FOR FUTURE EXPANSION", true);
        break;
      case kEncyclopedia:
        MessageBox("ENCYCLOPEDIA NOT AVAILABLE", true);
        break;
      case kQuit:
        // A refusal gives false and the loop goes on.
        QuitFlag = ConfirmBox("Exit VORTELLAN?");
        break;
      default:
        break;
    }
  }
  HideMouse();
  MainGroup.Done(false);
  // Never returns, so the group is released before it.
  HandOffQuit();
}

// Frees nothing: it runs at program start, before StartScreen creates the layer.
void ResetMenuState() {
  pc::FillChar(MainPalette, sizeof MainPalette, 0);
  Backdrop = nullptr;
  QuitFlag = false;
  ResetGroup(MainGroup);
}
