#pragma once
// Briefings as the briefing page shows them: read line by line with the DOS text-file calls the
// page uses, measured with the program's own font, placed where the page draws them.
#include <string>

#include "tools/check/findings.h"
#include "tools/check/game_directory.h"

namespace check {

// The widest line the page holds: drawn from x 10, the same margin stays on the right.
int16_t BriefingWidthLimit();
// How many lines stand clear above the FLY MISSION and CANCEL buttons (23).
int BriefingLinesAboveButtons();

void CheckBriefing(GameDirectory& game, const std::string& dosName, Findings& findings);

// The mechanical repairs an author would make by hand, in place and atomically: lone LFs become
// CR LF, UTF-8 punctuation and spaces become ASCII, letters with accents their base letters,
// tabs spaces to the next tab stop at the font's widths. Each repair is reported as a note.
// Nothing else is changed: no line is cut, no other character touched. Answers whether the
// file changed.
bool FixBriefing(GameDirectory& game, const std::string& dosName, Findings& findings);

}  // namespace check
