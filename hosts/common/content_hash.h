#pragma once
// SHA-256 digests of what a game is judged by: the screen as the player sees it, a file, and the
// game directory the program played in. A recording carries them so that a replay can tell
// where it went another way, and so that it can be told which directory it was made in.
//
// The screen's digest is over the frame as presented (hosts/common/present.h): 320 x 200 pixels
// row by row from the top left, each as red, green and blue bytes, 192,000 bytes in all. It is
// the palette and the page as they look, the driver's cursor included, so two pages that look
// the same have the same digest whatever their palettes; a shot's PNG holds the same pixels.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/present.h"

namespace pc {
class Machine;
}

namespace hosts {

// 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);
std::string ScreenHash(const pc::Frame& frame);
std::string ScreenHash(const pc::Machine& machine);
// The digest of a file's bytes; nothing when it cannot be read.
std::optional<std::string> FileHash(const std::filesystem::path& file);

// One file of a game directory as its listing shows it.
struct ListedFile {
  std::string Name;
  uintmax_t Bytes = 0;
  std::string Hash;
};

// The files a game is played from, by name: every regular file of the directory whose name ends
// in .pcx or .txt in any case (its pictures and briefings; not what a game leaves there, such as
// mission.bat, screenshots and recordings), hidden ones left out.
std::vector<ListedFile> GameDirectoryListing(const std::filesystem::path& dir);
// Every regular file that is not hidden, or (playedFrom) only those the game is played from.
std::vector<ListedFile> DirectoryListing(const std::filesystem::path& dir, bool playedFrom);
// The listing as lines "NAME BYTES SHA256", and the game directory's digest: that of the lines.
std::string ListingText(const std::vector<ListedFile>& files);
std::string GameDirectoryHash(const std::filesystem::path& dir);

}  // namespace hosts
