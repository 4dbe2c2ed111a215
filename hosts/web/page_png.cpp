// PNG files in the page, drawn by the browser's own encoder: a replay's shots and a problem
// report's screen. The browser writes square pixels, without the 5:6 hint of the native hosts.
#include "hosts/common/png_writer.h"
#include "hosts/web/page.h"

namespace pc {

bool WritePng(const std::string& path, const Frame& frame, bool aspect, hosts::ErrorText& error) {
  (void)aspect;
  if (web_page_png(frame.data(), kFrameWidth, kFrameHeight, path.c_str())) return true;
  error = path + ": the browser could not write the picture";
  return false;
}

}  // namespace pc
