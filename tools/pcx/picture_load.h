#pragma once
// An author's picture read safely: a regular file, its kind and size read from its header and
// held to a pixel budget before any decoder sees it, a PNG's chunks whole and their checksums
// right, and the decoding itself done in a child process with a memory and a time limit, so
// that a decoder's fault on a hostile file ends the tool with one line, never a crash or a hang.
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/pcx/picture_fit.h"

namespace picture_tool {

// The largest picture taken: a side of 16384 pixels, and 64 megapixels in all.
constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = 64 * 1024 * 1024;

// What is wrong with the file's first bytes as a PNG, GIF or BMP header, or its size against
// the budget; empty when nothing is (other kinds are left to the decoder, in its child).
std::string CheckHeader(std::string_view bytes);

// The picture as 0xAARRGGBB words, laid over black where it is transparent; false with the
// reason when it cannot be read.
bool LoadPicture(const std::string& path, Image& image, std::string& error);

}  // namespace picture_tool
