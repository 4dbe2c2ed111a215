// vortellan-check [OPTIONS] [GAME_DIR]: reports every problem the program would have with a
// game directory, in the form compilers use.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "hosts/common/command_line.h"
#include "platform/os/files.h"
#include "tools/check/checker.h"
#include "tools/check/findings.h"
#include "tools/check/screen_walk.h"

// Sets up the options, checks the one directory operand, runs the checks and then the optional
// screen walk, and prints what both gathered in one Findings. The options are filled in by
// handlers that capture these locals by reference, so their values count only after Parse has run.
int main(int argc, char** argv) {
  // Files opened later must not take the numbers of closed standard streams.
  pc::os::FillClosedStandardStreams();
  command_line::Parser parser(
      "vortellan-check", "[GAME_DIR]",
      "Checks a game directory (by default the current one) as VORTELLAN reads it, and\n"
      "reports every problem as FILE[:LINE[:COLUMN]]: error|warning|note: message.");
  bool werror = false, fix = false, verbose = false;
  check::Format format = check::Format::Text;
  std::string shots;
  parser.Flag("werror", "treat warnings as errors", [&] { werror = true; });
  parser.Flag("verbose", "report the notes too: what was measured and found right", [&] { verbose = true; });
  parser.Value("format", "FORMAT", "text (the default), or json for one JSON object a line",
               [&](const std::string& value) -> command_line::Problem {
                 // The match is exact, so "JSON" is refused; an empty Problem means the value was
                 // accepted.
                 if (value == "json")
                   format = check::Format::Json;
                 else if (value == "text")
                   format = check::Format::Text;
                 else
                   return "'" + value + "' is not text or json";
                 return {};
               });
  parser.Flag("fix", "repair the briefings' mechanical faults in place, saying each", [&] { fix = true; });
  parser.Value("shots", "DIR", "write a PNG of every screen of the walk into DIR",
               [&](const std::string& value) -> command_line::Problem {
                 // An empty shots means that no screens were asked for, so an empty value has to
                 // be refused here rather than quietly ignored.
                 if (value.empty()) return "an empty directory name";
                 shots = value;
                 return {};
               });
  parser.Operands(0, 1, "");
  parser.Epilogue(
      "Exit status: 0 when there are no errors (warnings allowed), 1 when there are errors,\n"
      "64 for a wrong command line. See vortellan-check(6) for every check.\n");
  std::vector<std::string> operands;
  // When Parse answers a status the run ends with it, before any file is looked at.
  if (const auto status = parser.Parse(argc, argv, operands, std::cout, std::cerr)) return *status;
  const std::string directory = operands.empty() ? "." : operands[0];
  // With an error code the test answers false instead of throwing, so a path that does not exist
  // gets the same message as a plain file.
  std::error_code ec;
  if (!std::filesystem::is_directory(directory, ec))
    return parser.Fail(std::cerr, "'" + directory + "' is not a directory");

  check::Findings findings;
  const int files = check::CheckGameDirectory(directory, fix, findings);
  int leftOut = 0;
  // The walk comes after the check, so with --fix it sees the repaired briefings. It gets the same
  // findings, and must come before Print for anything it adds to be shown.
  const int written = shots.empty() ? 0 : check::TakeShots(directory, shots, findings, leftOut);
  check::Print(findings, format, werror, verbose, std::cout);
  // A person reading the text learns what was done even when nothing was wrong; JSON lines stay
  // findings only, for the programs that read them.
  if (format == check::Format::Text) {
    std::cout << check::Summary(findings, files, werror);
    if (!shots.empty()) {
      std::cout << "; " << written << " shots written to " << shots;
      if (leftOut > 0)
        std::cout << " (" << leftOut << (leftOut == 1 ? " briefing" : " briefings")
                  << " left out: the program cannot read " << (leftOut == 1 ? "it" : "them") << ")";
    }
    std::cout << "\n";
  }
  // Print, Summary and ExitStatus all take the same werror, so a lone warning under --werror is
  // printed as an error, counted as one and gives status 1.
  return check::ExitStatus(findings, werror);
}
