#pragma once
// A recording played in a window or a page (the window host's --replay, the web page's replay):
// its steps reach the machine at their polls as in the scripted host, with its checks and its
// end, while the host shows the game and the player's input is dropped.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hosts/common/paced_host.h"
#include "hosts/common/script.h"
#include "hosts/common/text_out.h"

namespace hosts {

// A script read and checked before the game starts.
struct Replay {
  std::filesystem::path file;
  struct Close {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Close> in;  // at the script's start, for its steps
  headless::Script header;
};

// Reads and checks file; a script that cannot be read or has a bad line is one line on
// diagnostics, begun with who, and answers the exit status (66, 64), as vortellan-headless
// gives them.
std::optional<int> LoadReplay(const std::filesystem::path& file, Replay& replay, TextOut diagnostics,
                              const std::string& who = "vortellan");

// Plays replay into a machine of its own options in gameDirectory, through host, pollsPerFrame
// polls a frame period (0: the program's own rate). A game directory of other files than the
// recording's is one line on diagnostics, and the replay goes on; every line begins with who.
// Answers the exit status, vortellan-headless's for the same script: 65 for a check that found
// something else, 74 for a shot not written, 124 for a program still running after it, else
// the program's own. atEnd, when given, looks at the machine as the program left it, after the
// run-time error report has gone to diagnostics.
int RunReplayed(PacedHost& host, Replay& replay, const std::filesystem::path& gameDirectory,
                uint64_t pollsPerFrame, void (*entry)(), TextOut diagnostics,
                const std::string& who = "vortellan",
                const std::function<void(const pc::Machine&)>& atEnd = {});

}  // namespace hosts
