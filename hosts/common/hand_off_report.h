#pragma once
// What the program left for the batch loop around it, told to a player who has no batch loop:
// the window closes after FLY MISSION, and from a desktop menu that would look like a crash.
#include <filesystem>
#include <optional>
#include <string>

namespace hosts {

// The hand-off file's name, as the program's DOS calls spell it.
inline constexpr char kHandOffFileName[] = "mission.bat";
// The hand-off file in gameDir as the batch loop reads it: its quit form, or its fly form with
// the world to fly.
struct HandOff {
  bool fly = false;
  std::string world;           // the fly form's world number, as written ("6")
  std::filesystem::path file;  // the file, by the name it has in gameDir
};
// Nothing when gameDir holds no hand-off file of either form.
std::optional<HandOff> ReadHandOff(const std::filesystem::path& gameDir);

// The line for the hand-off file in gameDir: "handed off: fly world 6 (Defend Ford Island
// (P-26)); mission.bat is in DIR" for a fly form (missionName names the mission of a world
// number, "" when none), "quit" for the quit form, empty when there is no hand-off file of
// either form.
std::string HandOffLine(const std::filesystem::path& gameDir, const char* (*missionName)(const char* world));

}  // namespace hosts
