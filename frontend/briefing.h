#pragma once
// The mission's briefing page: its text file printed over a full-screen panel, with FLY MISSION
// and CANCEL.
#include "support/counted_string.h"

// Returns only on CANCEL; FLY MISSION ends the program through the fly hand-off.
void ShowBriefing(const CountedString& briefingFile, const CountedString& worldNumber);

// Where line k of a briefing is drawn.
constexpr int16_t kBriefingX = 10;
constexpr int16_t kBriefingTop = 10;
constexpr int16_t kBriefingLineStep = 7;
constexpr uint8_t kBriefingColour = 15;
// FLY MISSION and CANCEL stand in one row from this y down; text of the lines that reach it is
// drawn over them.
constexpr int16_t kBriefingButtonTop = 175;
constexpr int16_t kBriefingButtonHeight = 15;

void ResetBriefingState();
