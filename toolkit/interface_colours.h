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
// The largest of the three component differences: the smallest tolerance at which the entry
// passes WithinTolerance, and what the match ranks entries by.
int ColourDifference(const uint8_t* entry, const uint8_t* target);

// The tolerance at which the search for a slot's colour gives up.
constexpr int16_t kMatchGiveUp = 50;
// The palette index for one target over a 768-byte palette; false when none is close enough.
// The scan tries tolerance 0, 1, 2, ... over the whole palette from index 0, and at the last
// tolerance index 0 alone. NearestEntry reaches the same index in one pass and is what the
// match uses; the scan is kept as the reference it is checked against.
bool ScanNearestEntry(const uint8_t* palette, const uint8_t* target, uint8_t& index);
bool NearestEntry(const uint8_t* palette, const uint8_t* target, uint8_t& index);
void MatchInterfaceColours();
// Loads TargetScheme from ColourScheme, as every caller does before a match.
void LoadTargetScheme();

void ResetInterfaceColoursState();
