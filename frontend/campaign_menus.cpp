/*
 * Runs a chain of nested menus: the campaign list, the choice of side, one mission list per side,
 * and from there the briefings. Each menu opens a window, fills its own button group, then reads
 * input and acts on the dispatched id until a leave flag ends its loop and the window is closed.
 * The menus call each other directly, so an outer loop stands still, its window and buttons still
 * set up, until the inner menu returns. Both mission lists share one loop, which takes its flyable
 * rows from MissionTable.
 */
#include "frontend/campaign_menus.h"

#include "frontend/briefing.h"
#include "frontend/main_menu.h"
#include "graphics/pcx_loader.h"
#include "graphics/screen_pages.h"
#include "input/mouse_driver.h"
#include "toolkit/buttons.h"
#include "toolkit/input_state.h"
#include "toolkit/interface_colours.h"
#include "toolkit/message_boxes.h"
#include "toolkit/window_stack.h"

// The briefing files run 1-4 and 6-9 while the world numbers run 1 to 8.
const MissionRow MissionTable[8] = {
    {"JAPAN", 16, "Attack Battleship Row (KATE)", "mission1.txt", "1"},
    {"JAPAN", 17, "Dive Bomb Battleship Row (VAL)", "mission2.txt", "2"},
    {"JAPAN", 18, "Attack Hickam Field (KATE)", "mission3.txt", "3"},
    {"JAPAN", 19, "Strafe Wheeler Field (ZERO)", "mission4.txt", "4"},
    {"UNITED STATES", 26, "Intercept Japanese Air Raid (F4F)", "mission6.txt", "5"},
    {"UNITED STATES", 27, "Defend Ford Island (P-26)", "mission7.txt", "6"},
    {"UNITED STATES", 28, "Patrol Over Wheeler (P-36)", "mission8.txt", "7"},
    {"UNITED STATES", 29, "Intercept Raid On Ewa MCAS (P-40)", "mission9.txt", "8"},
};

namespace {

// The ids the menus act on; every other entry's id stands only in its list.
constexpr uint16_t kPearlHarbor = 6;
constexpr uint16_t kJapanCampaign = 13;
constexpr uint16_t kQuitToMain = 15;
constexpr uint16_t kJapanSide = 36;
constexpr uint16_t kUnitedStatesSide = 37;
// The F4F row of MissionTable also has id 26. The two don't collide because RunMissionMenu acts on
// a row only if it belongs to the open list.
constexpr uint16_t kJapanCancel = 26;
constexpr uint16_t kUnitedStatesCancel = 35;

// Up to three of these are in use at once, since an outer menu keeps its buttons while an inner
// one runs. That is why the menus can't share a single group.
ButtonGroup CampaignGroup;
ButtonGroup SideGroup;
ButtonGroup JapanGroup;
ButtonGroup UnitedStatesGroup;
bool CampaignLeave = false;
bool SideLeave = false;
// One flag serves both mission lists, because SideMenu opens only one of them at a time.
bool MissionLeave = false;

struct Entry {
  const char* Caption;
  uint16_t Id;
};

// Every menu button answers Esc, so Esc chooses the last button of each list.
void AddEntry(ButtonGroup& group, int16_t x, int16_t y, int16_t width, const Entry& entry) {
  group.Add(new Button(x, y, width, 15, entry.Id, kEsc, false, entry.Caption));
}

void AddCampaigns() {
  static constexpr Entry kLeft[] = {{"PEARL HARBOR", kPearlHarbor},
                                    {"|WAKE|", 40},
                                    {"|PHILIPPINES|", 7},
                                    {"|JAVA SEA|", 41},
                                    {"|CORAL SEA|", 8},
                                    {"|MIDWAY|", 9},
                                    {"|GUADALCANAL|", 42},
                                    {"|EASTERN SOLOMONS|", 43},
                                    {"|SANTA CRUZ|", 11}};
  static constexpr Entry kRight[] = {
      {"|BOUGANVILLE|", 44},       {"|MARIANAS|", 12},          {"|PHILIPPINES|", 45},
      {"|PHILLIPINE SEA|", 46},    {"|IWO JIMA|", 47},          {"|OKINAWA|", 48},
      {"|JAPAN|", kJapanCampaign}, {"|INVASION OF JAPAN|", 49}, {"|OPERATION ORANGE|", 14}};
  int16_t y = 25;
  // The step equals the button height of 15, so the buttons touch. Nine entries from y 25 end at
  // 160, exactly where QUIT TO MAIN begins; a tenth would run into it.
  for (const Entry& e : kLeft) AddEntry(CampaignGroup, 15, y, 80, e), y += 15;
  AddEntry(CampaignGroup, 60, 160, 80, {"QUIT TO MAIN", kQuitToMain});
  y = 25;
  for (const Entry& e : kRight) AddEntry(CampaignGroup, 100, y, 80, e), y += 15;
}

// Going through string_view compares the characters; comparing two char pointers would only
// compare addresses.
bool InList(const MissionRow& row, const char* list) { return std::string_view(row.List) == list; }

// One side's list: ten buttons down the window, its flyable missions from the MissionTable first
// and then the rest; the flyable ones lead to their briefings.
void RunMissionMenu(ButtonGroup& group, const char* list, const Entry (&rest)[6], uint16_t cancelId) {
  HideMouse();
  OpenWindow(60, 35, 200, 160, true);
  group.Init();
  int16_t y = 40;
  for (const MissionRow& row : MissionTable)
    if (InList(row, list)) AddEntry(group, 65, y, 190, {row.Mission, row.Id}), y += 15;
  // Four table rows and six of these make ten buttons from y 40 to 190, inside a window that ends
  // at 195. Another row in either place would overrun it.
  for (const Entry& e : rest) AddEntry(group, 65, y, 190, e), y += 15;
  group.DrawAll();
  ShowMouse();
  // Still true from the last list that was left, so it must be cleared before the loop.
  MissionLeave = false;
  while (!MissionLeave) {
    group.ReadInput();
    const uint16_t id = group.Dispatch();
    if (id == 0) continue;
    for (const MissionRow& row : MissionTable) {
      // With id 26 in the Japanese list, the F4F row matches by id but fails InList, so no
      // briefing opens and the cancel test below ends the menu. After a briefing is cancelled, the
      // loop goes on with this list.
      if (row.Id == id && InList(row, list)) ShowBriefing(row.Briefing, row.WorldNumber);
    }
    if (id == cancelId) MissionLeave = true;
  }
  HideMouse();
  CloseWindow();
  group.Done(false);
}

void ApplyPalette(const uint8_t* palette) {
  WritePalette(palette);
  LoadTargetScheme();
  MatchInterfaceColours();
}

}  // namespace

void CampaignMenu() {
  OpenWindow(10, 5, 180, 175, true);
  CampaignGroup.Init();
  AddCampaigns();
  CampaignGroup.DrawAll();
  ShowMouse();
  CampaignLeave = false;
  while (!CampaignLeave) {
    // SideMenu returns with the mouse hidden, so it is shown again on each pass before input is
    // read.
    ShowMouse();
    CampaignGroup.ReadInput();
    switch (CampaignGroup.Dispatch()) {
      case kPearlHarbor:
        SideMenu();
        break;
      case kQuitToMain:
        CampaignLeave = true;
        break;
      case kJapanCampaign:
        MessageBox("JAPAN CAMPAIGN NOT AVAILABLE", true);
        break;
      default:
        break;
    }
  }
  HideMouse();
  CloseWindow();
  CampaignGroup.Done(false);
}

void SideMenu() {
  HideMouse();
  // The whole screen is saved, so leaving puts the main picture and its menus back.
  OpenWindow(0, 0, 320, 200, true);
  LoadPcx(kPearlPicture);
  ApplyPalette(PicturePalette);
  OpenWindow(60, 5, 200, 25, true);
  SideGroup.Init();
  SideGroup.Add(new Button(65, 10, 90, 15, kJapanSide, kEsc, false, "JAPAN"));
  SideGroup.Add(new Button(160, 10, 90, 15, kUnitedStatesSide, kEsc, false, "UNITED STATES"));
  SideGroup.DrawAll();
  ShowMouse();
  SideLeave = false;
  while (!SideLeave) {
    SideGroup.ReadInput();
    switch (SideGroup.Dispatch()) {
      case kJapanSide:
        MissionMenuJapan();
        // Leaving the mission list leaves this menu too, so CANCEL there leads back to the
        // campaign list, not to the choice of side.
        SideLeave = true;
        break;
      case kUnitedStatesSide:
        MissionMenuUnitedStates();
        SideLeave = true;
        break;
      default:
        break;
    }
  }
  HideMouse();
  CloseWindow();
  SideGroup.Done(false);
  // The second close matches the full-screen window opened first; the one above took down the
  // small button window.
  CloseWindow();
  // The saved screen is back, still in the Pearl Harbor colours until the main palette returns.
  ApplyPalette(MainPalette);
}

void MissionMenuJapan() {
  // None of these ids is in MissionTable, so choosing one other than CANCEL opens no briefing and
  // the list stays up.
  static constexpr Entry kJapan[6] = {
      {"Escort Raid On Ewa (ZERO)", 20},
      {"|(HYPOTH) Escort Raid On Pearl Harbor (ZERO)|", 22},
      {"|(HYPOTH) Intercept U.S. Bombers (ZERO)|", 23},
      {"|(HYPOTH) Escort Raid on U.S. Fleet (ZERO)|", 24},
      {"|(HYPOTH) Torpedo U.S. Carriers (KATE)|", 25},
      {"CANCEL", kJapanCancel},
  };
  RunMissionMenu(JapanGroup, "JAPAN", kJapan, kJapanCancel);
}

void MissionMenuUnitedStates() {
  static constexpr Entry kUnitedStates[6] = {
      {"|(HYPOTH) Intercept Japanese Air Raid (P-36)|", 30},
      {"|(HYPOTH) Level Bomb Japanese CVs (B-17)|", 31},
      {"|(HYPOTH) Escort USAAF / USMC Bombers (P-40)|", 32},
      {"|(HYPOTH) Fly CAP Over USN CVs (F4F)|", 33},
      {"|(HYPOTH) Dive Bomb Japanese CVs (SBD)|", 34},
      {"CANCEL", kUnitedStatesCancel},
  };
  RunMissionMenu(UnitedStatesGroup, "UNITED STATES", kUnitedStates, kUnitedStatesCancel);
}

void ResetCampaignMenuState() {
  for (ButtonGroup* group : {&CampaignGroup, &SideGroup, &JapanGroup, &UnitedStatesGroup}) ResetGroup(*group);
  CampaignLeave = SideLeave = MissionLeave = false;
}
