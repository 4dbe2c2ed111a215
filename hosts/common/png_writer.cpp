/*
 * Encodes 8-bit RGB pixels as PNG through libpng, from a fixed-size frame or a buffer with its own
 * width and height. Calls given a path open the file first; both kinds end in the one function
 * that encodes and closes it. Failure returns false, with the path or given name in error.
 */
#include "hosts/common/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace pc {

namespace {

// Closes file on success and failure alike, so a caller that passes its own FILE must not use or
// close it afterwards.
bool Write(FILE* file, const std::string& path, const uint8_t* rgb, int width, int height, bool aspect,
           hosts::ErrorText& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A libpng error in a later call jumps back here with a nonzero value, so this branch also
  // handles failures midway through the image.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    error = path + ": cannot write PNG";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A 320 x 200 picture filled a 4:3 monitor: each pixel is 5 units wide and 6 high. pHYs
  // counts pixels per unit, so the narrower pixel has the larger count: 6 across, 5 down.
  if (aspect) png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  // Rows are packed without padding: at width 320, row 1 starts at byte 960.
  for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may be written only at the close, so a full disk can first show here.
  const bool ok = std::fclose(file) == 0;
  if (!ok) error = path + ": cannot write";
  return ok;
}

bool Write(const std::string& path, const uint8_t* rgb, int width, int height, bool aspect,
           hosts::ErrorText& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": cannot create";
    return false;
  }
  return Write(file, path, rgb, width, height, aspect, error);
}

}  // namespace

bool WritePng(const std::string& path, const Frame& frame, bool aspect, hosts::ErrorText& error) {
  return Write(path, frame.data(), kFrameWidth, kFrameHeight, aspect, error);
}

bool WritePng(std::FILE* file, const std::string& name, const Frame& frame, bool aspect,
              hosts::ErrorText& error) {
  return Write(file, name, frame.data(), kFrameWidth, kFrameHeight, aspect, error);
}

// Needs width * height * 3 bytes at rgb; no pHYs is written, so no pixel shape is recorded.
bool WritePngRgb(const std::string& path, const uint8_t* rgb, int width, int height,
                 hosts::ErrorText& error) {
  return Write(path, rgb, width, height, false, error);
}

bool WritePngRgb(std::FILE* file, const std::string& name, const uint8_t* rgb, int width, int height,
                 hosts::ErrorText& error) {
  return Write(file, name, rgb, width, height, false, error);
}

}  // namespace pc
