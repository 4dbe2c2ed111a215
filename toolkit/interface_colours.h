#pragma once
// The toolkit's eight logical colours, matched to whatever palette is in the DAC.
#include <cstdint>

enum ColourSlot : uint8_t { Black, Face, Light, Shadow, Text, Spare, AltText, Accent };

// Palette index of each slot; written only by MatchInterfaceColours.
extern uint8_t InterfaceColours[8];
// The built-in target colours, eight RGB triples of 6-bit components.
extern const uint8_t ColourScheme[24];
// The working copy the match reads its targets from.
extern uint8_t TargetScheme[24];

bool WithinTolerance(const uint8_t* entry, const uint8_t* target, int16_t tolerance);
void MatchInterfaceColours();
// Loads TargetScheme from ColourScheme, as every caller does before a match.
void LoadTargetScheme();

void ResetInterfaceColoursState();
