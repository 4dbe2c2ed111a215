/*
 * Decides after a run whether the program starts again: only a hand-off that asks to fly, with a
 * fly command set, reaches the flight, whose result gives the answer.
 */
#include "hosts/sdl/fly_again.h"

#include <optional>

#include "hosts/common/fly_loop.h"
#include "hosts/common/hand_off_report.h"
#include "hosts/sdl/desktop_boxes.h"

namespace window_host {

bool FlyAgain(const WindowStart& start, const std::filesystem::path& gameDir,
              const char* (*missionName)(const char* world), std::ostream& diagnostics, int& status) {
  const std::optional<hosts::HandOff> handOff = hosts::ReadHandOff(gameDir);
  if (!handOff || !handOff->fly) return false;
  if (start.flyCommand.empty()) {
    if (start.messageBoxes) ShowHandedOff(hosts::HandOffLine(gameDir, missionName));
    return false;
  }
  const hosts::AfterFlight after = hosts::Fly(start.flyCommand, *handOff, gameDir, diagnostics);
  // A flight that brings no status leaves the caller's value as it was.
  if (after.status) status = *after.status;
  return after.again;
}

}  // namespace window_host
