#pragma once
// Which directory the program plays in. A game directory holds the pictures and briefings the
// program reads and receives the mission.bat it writes. Installed data is read-only, so the
// window host started outside any game directory (as a desktop entry starts it) plays a
// per-user copy of the installed demo. The scripted host never chooses: it runs where it is told.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pc {

// Whether dir holds main.pcx, in any letter case, as DOS would find it.
bool HasMainPicture(const std::filesystem::path& dir);

// The one line said before the window opens when the game directory has no start picture.
std::string NoMainPictureLine(const std::filesystem::path& dir);

// Where an installed demo game directory may be: beside the program's own installed place
// (PREFIX/games/../share/vortellan/demo), then the source tree it was built from.
std::vector<std::filesystem::path> DemoPlaces();

// Makes or brings up to date the per-user copy of the demo: every file of installed that the
// copy lacks, or has with other bytes than the installed one, is copied whole (a temporary file
// renamed over the name, so a link planted there is replaced, never written through), writable.
// A copied file the player has changed since (its size and hash no longer those recorded in the
// copy's ".demo-copy") stays, and so do the player's own files (mission.bat, screenshots). The
// copy must be a directory, made here when missing: a link or any other file there is an error.
bool RefreshDemoCopy(const std::filesystem::path& installed, const std::filesystem::path& copy,
                     std::string& error);

// The window host's game directory: the one named on the command line (the per-user copy when
// it is an installed demo, which cannot take mission.bat); else the current directory when it
// is a game directory; else the per-user copy of the first demo found under
// dataHome/vortellan/demo; else (no demo installed) the current directory after all. What the
// player should know (a missing start picture, the copy played) goes to diagnostics as lines.
// Nothing, after one line, for a named directory the program cannot write mission.bat into, and
// for a demo copy that cannot be made or brought up to date: the program would only end with a
// run-time error there, or write mission.bat where it was started (kStatusCannotWrite).
std::optional<std::filesystem::path> ChooseGameDirectory(const std::optional<std::filesystem::path>& named,
                                                         const std::filesystem::path& current,
                                                         const std::vector<std::filesystem::path>& demos,
                                                         const std::filesystem::path& dataHome,
                                                         std::ostream& diagnostics);

// EX_CANTCREAT, as sysexits.h numbers it: the game directory cannot take mission.bat.
constexpr int kStatusCannotWrite = 73;

// Where the screenshot key saves: the game directory when it can be written, else
// dataHome/vortellan/screenshots (made when missing).
std::filesystem::path ScreenshotDirectory(const std::filesystem::path& gameDir,
                                          const std::filesystem::path& dataHome);

}  // namespace pc
