#include "frontend/campaign_menus.h"

#include "frontend/briefing.h"
#include "frontend/main_menu.h"
#include "graphics/pcx_loader.h"
#include "graphics/screen_pages.h"
#include "input/mouse_driver.h"
#include "toolkit/buttons.h"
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

constexpr char kEsc = 27;

ButtonGroup CampaignGroup;
ButtonGroup SideGroup;
ButtonGroup JapanGroup;
ButtonGroup UnitedStatesGroup;
bool CampaignLeave = false;
bool SideLeave = false;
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
  static constexpr Entry kLeft[] = {{"PEARL HARBOR", 6},  {"|WAKE|", 40},   {"|PHILIPPINES|", 7},
                                    {"|JAVA SEA|", 41},   {"|CORAL SEA|", 8}, {"|MIDWAY|", 9},
                                    {"|GUADALCANAL|", 42}, {"|EASTERN SOLOMONS|", 43}, {"|SANTA CRUZ|", 11}};
  static constexpr Entry kRight[] = {{"|BOUGANVILLE|", 44},       {"|MARIANAS|", 12}, {"|PHILIPPINES|", 45},
                                     {"|PHILLIPINE SEA|", 46},    {"|IWO JIMA|", 47}, {"|OKINAWA|", 48},
                                     {"|JAPAN|", 13},             {"|INVASION OF JAPAN|", 49},
                                     {"|OPERATION ORANGE|", 14}};
  int16_t y = 25;
  for (const Entry& e : kLeft) AddEntry(CampaignGroup, 15, y, 80, e), y += 15;
  AddEntry(CampaignGroup, 60, 160, 80, {"QUIT TO MAIN", 15});
  y = 25;
  for (const Entry& e : kRight) AddEntry(CampaignGroup, 100, y, 80, e), y += 15;
}

// One side's list: ten buttons down the window; its flyable rows lead to their briefings.
void RunMissionMenu(ButtonGroup& group, const Entry (&entries)[10], const char* list, uint16_t cancelId) {
  HideMouse();
  OpenWindow(60, 35, 200, 160, true);
  group.Init();
  int16_t y = 40;
  for (const Entry& e : entries) AddEntry(group, 65, y, 190, e), y += 15;
  group.DrawAll();
  ShowMouse();
  MissionLeave = false;
  while (!MissionLeave) {
    group.ReadInput();
    const uint16_t id = group.Dispatch();
    if (id == 0) continue;
    for (const MissionRow& row : MissionTable) {
      if (row.Id == id && std::string_view(row.List) == list) ShowBriefing(row.Briefing, row.WorldNumber);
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
    ShowMouse();
    CampaignGroup.ReadInput();
    switch (CampaignGroup.Dispatch()) {
      case 6: SideMenu(); break;
      case 15: CampaignLeave = true; break;
      case 13: MessageBox("JAPAN CAMPAIGN NOT AVAILABLE", true); break;
      default: break;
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
  SideGroup.Add(new Button(65, 10, 90, 15, 36, kEsc, false, "JAPAN"));
  SideGroup.Add(new Button(160, 10, 90, 15, 37, kEsc, false, "UNITED STATES"));
  SideGroup.DrawAll();
  ShowMouse();
  SideLeave = false;
  while (!SideLeave) {
    SideGroup.ReadInput();
    switch (SideGroup.Dispatch()) {
      case 36:
        MissionMenuJapan();
        SideLeave = true;
        break;
      case 37:
        MissionMenuUnitedStates();
        SideLeave = true;
        break;
      default: break;
    }
  }
  HideMouse();
  CloseWindow();
  SideGroup.Done(false);
  CloseWindow();
  // The saved screen is back, still in the Pearl Harbor colours until the main palette returns.
  ApplyPalette(MainPalette);
}

void MissionMenuJapan() {
  static constexpr Entry kJapan[10] = {
      {"Attack Battleship Row (KATE)", 16},
      {"Dive Bomb Battleship Row (VAL)", 17},
      {"Attack Hickam Field (KATE)", 18},
      {"Strafe Wheeler Field (ZERO)", 19},
      {"Escort Raid On Ewa (ZERO)", 20},
      {"|(HYPOTH) Escort Raid On Pearl Harbor (ZERO)|", 22},
      {"|(HYPOTH) Intercept U.S. Bombers (ZERO)|", 23},
      {"|(HYPOTH) Escort Raid on U.S. Fleet (ZERO)|", 24},
      {"|(HYPOTH) Torpedo U.S. Carriers (KATE)|", 25},
      {"CANCEL", 26},
  };
  RunMissionMenu(JapanGroup, kJapan, "JAPAN", 26);
}

void MissionMenuUnitedStates() {
  static constexpr Entry kUnitedStates[10] = {
      {"Intercept Japanese Air Raid (F4F)", 26},
      {"Defend Ford Island (P-26)", 27},
      {"Patrol Over Wheeler (P-36)", 28},
      {"Intercept Raid On Ewa MCAS (P-40)", 29},
      {"|(HYPOTH) Intercept Japanese Air Raid (P-36)|", 30},
      {"|(HYPOTH) Level Bomb Japanese CVs (B-17)|", 31},
      {"|(HYPOTH) Escort USAAF / USMC Bombers (P-40)|", 32},
      {"|(HYPOTH) Fly CAP Over USN CVs (F4F)|", 33},
      {"|(HYPOTH) Dive Bomb Japanese CVs (SBD)|", 34},
      {"CANCEL", 35},
  };
  RunMissionMenu(UnitedStatesGroup, kUnitedStates, "UNITED STATES", 35);
}

void ResetCampaignMenuState() {
  CampaignLeave = SideLeave = MissionLeave = false;
}
