// vortellan-check [OPTIONS] [GAME_DIR]: reports every problem the program would have with a
// game directory, in the form compilers use.
#include <iostream>
#include <string>
#include <vector>

#include "tools/check/checker.h"
#include "tools/check/findings.h"
#include "tools/check/screen_walk.h"

namespace {

constexpr int kExitUsage = 64;

const char* const kUsage =
    "Usage: vortellan-check [OPTIONS] [GAME_DIR]\n"
    "Checks a game directory (default: the current directory) as the program reads it.\n"
    "\n"
    "  --werror         treat warnings as errors\n"
    "  --format FORMAT  text (the default) or json (one JSON object a line)\n"
    "  --fix            repair the briefings' mechanical faults in place, saying each\n"
    "  --shots DIR      write a PNG of every screen of the walk into DIR\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status: 0 no errors (warnings allowed), 1 errors found, 64 bad usage.\n";

int Usage(const std::string& problem) {
  std::cerr << "vortellan-check: " << problem << " (see vortellan-check --help)\n";
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  bool werror = false, fix = false;
  check::Format format = check::Format::Text;
  std::string shots;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    const bool hasValue = arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos;
    if (hasValue) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
    }
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "vortellan-check 1.0.0\n";
      return 0;
    } else if (arg == "--werror" && !hasValue) {
      werror = true;
    } else if (arg == "--fix" && !hasValue) {
      fix = true;
    } else if (arg == "--format") {
      if (!takeValue()) return Usage("--format needs a value");
      if (value == "json")
        format = check::Format::Json;
      else if (value != "text")
        return Usage("--format takes text or json, not '" + value + "'");
    } else if (arg == "--shots") {
      if (!takeValue() || value.empty()) return Usage("--shots needs a directory");
      shots = value;
    } else if (arg == "--") {
      for (++i; i < argc; ++i) operands.push_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option '" + std::string(argv[i]) + "'");
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() > 1) return Usage("one game directory at most");
  const std::string directory = operands.empty() ? "." : operands[0];

  check::Findings findings;
  check::CheckGameDirectory(directory, fix, findings);
  if (!shots.empty()) check::TakeShots(directory, shots, findings);
  check::Print(findings, format, werror, std::cout);
  return check::ExitStatus(findings, werror);
}
