// vortellan-headless [OPTIONS] SCRIPT [GAME_DIR]: the program on the emulated PC with no
// window, in the game directory (by default the current one), driven by a script ("-" reads it
// from standard input).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "frontend/program_entry.h"
#include "hosts/common/command_line.h"
#include "hosts/common/content_hash.h"
#include "hosts/common/script.h"
#include "hosts/headless/scripted_host.h"
#include "platform/os/files.h"

namespace {

namespace fs = std::filesystem;

// Standard input is read twice, once to check it and once to play it, so it is kept in a
// temporary file, whose name goes as soon as it is open again (and the file with the process).
bool SpoolStandardInput(std::ifstream& in) {
  std::error_code ec;
  const fs::path directory = fs::temp_directory_path(ec);
  std::random_device random;
  fs::path name;
  FILE* out = nullptr;
  for (int tries = 0; !out && tries < 100; ++tries) {
    name = directory / ("vortellan-headless-" + std::to_string(random()) + ".script");
    pc::os::Error error;
    out = pc::os::CreateNewStream(name, 0666, error);  // never one that is there already
  }
  if (!out) return false;
  char buffer[65536];
  bool good = true;
  while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
    const size_t got = static_cast<size_t>(std::cin.gcount());
    good &= std::fwrite(buffer, 1, got, out) == got;
  }
  good &= std::fclose(out) == 0;
  if (good) in.open(name, std::ios::binary);
  if (!fs::remove(name, ec) && ec) {
    // Windows removes no file open without its leave: the name goes at the program's end.
    static fs::path spooled;
    spooled = name;
    std::atexit([] {
      std::error_code ignored;
      fs::remove(spooled, ignored);
    });
  }
  return good && in.is_open();
}

}  // namespace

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
      "64 for a wrong command line or script line, 65 when an expect-screen or expect-file line\n"
      "finds something else, 66 when SCRIPT cannot be read, 74 when a shot cannot be written,\n"
      "124 when the script ended and the program kept running.\n"
      "See vortellan-headless(6) for the script's lines.\n");
  std::vector<std::string> operands;
  if (const auto status = parser.Parse(argc, argv, operands, std::cout, std::cerr)) return *status;
  fs::path gameDirectory = ".";
  if (operands.size() == 2) {
    std::error_code ec;
    if (!fs::is_directory(operands[1], ec))
      return parser.Fail(std::cerr, "'" + operands[1] + "' is not a directory");
    gameDirectory = operands[1];
  }

  const std::string path = operands[0];
  const std::string name = path == "-" ? "standard input" : path;
  std::ifstream in;
  if (path == "-" ? !SpoolStandardInput(in) : (in.open(path, std::ios::binary), !in.is_open())) {
    std::cerr << "vortellan-headless: " << name << ": cannot read the script\n";
    return headless::kExitNoScript;
  }
  // Every line is checked before anything runs; then the steps are read again as they are
  // played, so that memory does not grow with the script's length.
  headless::Script header;
  headless::ScriptError error;
  if (!headless::CheckScript(in, header, error)) {
    std::cerr << "vortellan-headless: " << name << ":" << error.Line << ": " << error.Message << "\n";
    return headless::kExitBadScript;
  }
  if (in.bad()) {
    std::cerr << "vortellan-headless: " << name << ": cannot read the script\n";
    return headless::kExitNoScript;
  }
  in.clear();
  in.seekg(0);
  if (!header.GameDirectoryHash.empty()) {
    const std::string here = hosts::GameDirectoryHash(gameDirectory);
    if (here != header.GameDirectoryHash)
      std::cerr << "vortellan-headless: " << name
                << " was recorded in a game directory of other files (its digest " << header.GameDirectoryHash
                << ", this one's " << here << "); playing it all the same\n";
  }
  headless::StreamedSteps streamed(in);
  headless::ShotsFromHere steps(streamed);
  return headless::RunScript(header, steps, &ProgramEntry, std::cerr, gameDirectory);
}
