#pragma once
// A Windows GUI program has no console of its own, so its messages would be lost: they go to a
// log file (replaced at each start) and, when the program was started from a console or with
// its output redirected, there as well. Elsewhere the terminal or the desktop's journal has them,
// and nothing here changes.
#include <filesystem>

namespace pc::os {

// From here on std::cerr writes to the log file at path and to the console or the redirected
// standard error; std::cout to the console or the redirected standard output. Messages before a
// failed open of the file still reach the console.
// Does nothing but on Windows.
void SendMessagesToLog(const std::filesystem::path& path);

}  // namespace pc::os
