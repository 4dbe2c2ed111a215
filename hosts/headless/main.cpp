// vortellan-headless [OPTIONS] SCRIPT [GAME_DIR]: the program on the emulated PC with no
// window, in the game directory (by default the current one), driven by a script ("-" reads it
// from standard input).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/program_entry.h"
#include "hosts/common/command_line.h"
#include "hosts/headless/script.h"
#include "hosts/headless/scripted_host.h"
#include "platform/os/files.h"

int main(int argc, char** argv) {
  // Files opened later must not take the numbers of closed standard streams.
  pc::os::FillClosedStandardStreams();
  command_line::Parser parser(
      "vortellan-headless", "SCRIPT [GAME_DIR]",
      "Runs VORTELLAN with no window, driven by the steps of SCRIPT (- reads standard input),\n"
      "in GAME_DIR (by default the current directory).");
  parser.Operands(1, 2, "no SCRIPT named");
  parser.Epilogue(
      "Exit status: the program's own (0 after a hand-off, else its run-time error number);\n"
      "64 for a wrong command line or script line, 66 when SCRIPT cannot be read, 74 when a shot\n"
      "cannot be written, 124 when the script ended and the program kept running.\n"
      "See vortellan-headless(6) for the script's lines.\n");
  std::vector<std::string> operands;
  if (const auto status = parser.Parse(argc, argv, operands, std::cout, std::cerr)) return *status;
  namespace fs = std::filesystem;
  fs::path gameDirectory = ".";
  if (operands.size() == 2) {
    std::error_code ec;
    if (!fs::is_directory(operands[1], ec))
      return parser.Fail(std::cerr, "'" + operands[1] + "' is not a directory");
    gameDirectory = operands[1];
  }

  const std::string path = operands[0];
  const std::string name = path == "-" ? "standard input" : path;
  std::string text;
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::cerr << "vortellan-headless: " << name << ": cannot read the script\n";
      return headless::kExitNoScript;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  headless::Script script;
  headless::ScriptError error;
  if (!headless::ParseScript(text, script, error)) {
    std::cerr << "vortellan-headless: " << name << ":" << error.Line << ": " << error.Message << "\n";
    return headless::kExitBadScript;
  }
  // Shots are named from where the host was started, not from the game directory.
  std::error_code ec;
  for (headless::Step& step : script.Steps)
    if (step.Kind == headless::StepKind::Shot) step.File = fs::absolute(step.File, ec).string();
  return headless::RunScript(script, &ProgramEntry, std::cerr, gameDirectory);
}
