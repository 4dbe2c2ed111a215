#pragma once
// The menu levels between the main menu and a briefing: the campaigns, the Pearl Harbor side
// choice over its own picture, and each side's mission list.
#include <cstdint>

#include "support/counted_string.h"

// A flyable mission: its list's button id, its briefing file and the world number it flies.
struct MissionRow {
  const char* List;
  uint16_t Id;
  const char* Mission;
  CountedString Briefing;
  CountedString WorldNumber;
};
extern const MissionRow MissionTable[8];

// The picture behind the side menu, the mission lists and the briefings.
constexpr const char* kPearlPicture = "pearl.pcx";

void CampaignMenu();
void SideMenu();
void MissionMenuJapan();
void MissionMenuUnitedStates();

void ResetCampaignMenuState();
