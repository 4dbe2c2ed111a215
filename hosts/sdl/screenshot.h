#pragma once
// F12's pictures: vortellan-0001.png, vortellan-0002.png and so on in the game directory. Each
// is created afresh: a name that exists already, as a file or as a link (even one pointing
// nowhere), is passed over for the next number, so nothing is ever written through a link or
// over another picture.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/common/present.h"

namespace window_host {

// Saves frame, the exact 320 x 200 screen with its 5:6 pixels noted, under the first free name;
// answers that name, or an empty one with the reason.
std::string SaveScreenshot(const std::filesystem::path& directory, const pc::Frame& frame,
                           std::string& error);
// The same for the picture as the window shows it: width x height RGB of square pixels.
std::string SaveScreenshot(const std::filesystem::path& directory, const std::vector<uint8_t>& rgb, int width,
                           int height, std::string& error);

}  // namespace window_host
