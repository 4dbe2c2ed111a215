#pragma once
// The loop a batch file ran around the program under DOS: the program, then the flight its
// hand-off file names, then the program again, until it hands off the quit form. On a desktop
// the flight is a command the player names (the settings' fly_command, or --fly-command): a DOS
// emulator that runs the simulator, say. The host runs it with no shell, in the game directory.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/common/hand_off_report.h"

namespace hosts {

// The command's words with {world} (the world number), {mission_bat} (the hand-off file's
// path) and {game_dir} (the game directory) put in, each where it stands in its word: a
// directory with blanks in its name stays one word.
std::vector<std::string> FlyCommandWords(const std::vector<std::string>& command, const HandOff& handOff,
                                         const std::filesystem::path& gameDir);

// What the loop does after the flight.
struct AfterFlight {
  bool again = false;         // start the program again on a fresh PC
  std::optional<int> status;  // the status to end with instead of the program's
};

// Runs the command for the fly form handOff left in gameDir and waits for it. The program starts
// again when it succeeded. A command that cannot start, fails or is killed is one line on
// diagnostics and ends the loop, the hand-off file as it is (a fly form, so a batch loop around
// the host would still fly it); so does a stop request (SIGINT, SIGTERM, SIGHUP) taken while it
// ran, with that request's status.
AfterFlight Fly(const std::vector<std::string>& command, const HandOff& handOff,
                const std::filesystem::path& gameDir, std::ostream& diagnostics);

}  // namespace hosts
