/*
 * Fetches the I/O result once: zero returns quietly, anything else goes to RunError with its text
 * and file.
 */
#include "support/io_check.h"

#include <string>

#include "platform/pc.h"

void CheckIOResult(std::string_view file, std::string_view step) {
  const int result = pc::IOResult();
  if (result == 0) return;
  std::string what = std::string(pc::ErrorText(result)) + ": " + std::string(file);
  if (!step.empty()) what += " (" + std::string(step) + ")";
  pc::RunError(result, what);
}
