#include "frontend/program_entry.h"

#include "frontend/briefing.h"
#include "frontend/campaign_menus.h"
#include "frontend/hand_off.h"
#include "frontend/main_menu.h"
#include "graphics/font.h"
#include "graphics/pcx_loader.h"
#include "graphics/screen_pages.h"
#include "graphics/scroll_layer.h"
#include "input/keyboard_handler.h"
#include "input/mouse_driver.h"
#include "platform/pc.h"
#include "support/exit_chain.h"
#include "toolkit/buttons.h"
#include "toolkit/interface_colours.h"
#include "toolkit/window_stack.h"

namespace {

// The host stops the player's game with a Ctrl-Break (the window closed, a stop signal, the end
// of a script): that is the player's quit, from wherever the program is. The quit form has been
// in place since the start, so it is written again only if the file no longer holds it.
void QuitOnCtrlBreak() {
  EndGraphics();
  PlaceQuitForm();
  pc::Halt(0);
}

}  // namespace

void ZeroProgramData() {
  ResetExitChainState();
  ResetScreenPagesState();
  ResetFontState();
  ResetPcxLoaderState();
  ResetKeyboardHandlerState();
  ResetScrollLayerState();
  ResetMouseDriverState();
  ResetInterfaceColoursState();
  ResetWindowStackState();
  ResetButtonsState();
  ResetMenuState();
  ResetCampaignMenuState();
  ResetBriefingState();
}

void InitModules() {
  // The runtime's own data, heap and console come with the machine.
  InitExitChain();
  InitGraphics();
  InitFont();
  InitKeyboardHandler();
  InitScrollLayer();
  InitMouseDriver();
  InitToolkit();
}

void ProgramEntry() {
  ZeroProgramData();
  pc::SetIntVec(pc::kCtrlBreakVector, &QuitOnCtrlBreak);
  // The safe state first: from here on, any end but FLY MISSION leaves the quit form.
  PlaceQuitForm();
  InitModules();
  StartGraphics(2);
  MainMenu();
}

void PlaceQuitFormEntry() {
  ZeroProgramData();
  PlaceQuitForm();
}

const char* MissionFlyingWorld(const char* world) {
  for (const MissionRow& row : MissionTable)
    if (row.WorldNumber.View() == world) return row.Mission;
  return "";
}
