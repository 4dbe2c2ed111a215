#pragma once
// Another program run to its end, as a batch file runs one: in a directory of its own, with the
// host's standard input and output, and no shell between (the words are its arguments as they
// stand).
#include <filesystem>
#include <string>
#include <vector>

namespace pc::os {

struct CommandEnd {
  std::string problem;  // why it could not be started (the system's words), else empty
  int status = 0;       // its exit status, when it exited
  int signal = 0;       // the signal that ended it, else 0
  bool Succeeded() const { return problem.empty() && status == 0 && signal == 0; }
};

// Runs words[0] (looked up in PATH when it has no slash) with the words as its arguments, in
// directory, and waits for it.
CommandEnd RunCommand(const std::vector<std::string>& words, const std::filesystem::path& directory);

}  // namespace pc::os
