#pragma once
// Writing a presented frame as a PNG file.
#include <cstdio>
#include <string>

#include "hosts/common/error_text.h"
#include "hosts/common/present.h"

namespace pc {

// 320 x 200 RGB. With aspect set, a pHYs chunk of 5:6 tells viewers to show the pixels as a
// VGA monitor did (4:3 for the whole picture). Answers false, with a message, on failure.
bool WritePng(const std::string& path, const Frame& frame, bool aspect, hosts::ErrorText& error);
// The same into a file already opened for writing, which it closes; name is for the message.
bool WritePng(std::FILE* file, const std::string& name, const Frame& frame, bool aspect,
              hosts::ErrorText& error);
// Any RGB image, for tools and tests.
bool WritePngRgb(const std::string& path, const uint8_t* rgb, int width, int height, hosts::ErrorText& error);
// Any RGB image of square pixels into a file already opened for writing, which it closes.
bool WritePngRgb(std::FILE* file, const std::string& name, const uint8_t* rgb, int width, int height,
                 hosts::ErrorText& error);

}  // namespace pc
