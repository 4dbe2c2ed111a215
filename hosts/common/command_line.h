#pragma once
// The command line of every VORTELLAN program: the hosts and the tools. Each program lists its
// options and operands once; the parser prints --help from that list, answers --version from
// the build, and turns every mistake into one line on standard error that names it and points
// to --help, with exit status 64, before the program does anything else.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 64;  // EX_USAGE, as sysexits.h numbers it

// What a value option's handler answers: empty when it took the value, else what is wrong
// with it ("'0' is not a whole number from 1 to 10").
using Problem = std::string;

class Parser {
 public:
  // program: the name in messages and --version; operands: the synopsis after [OPTIONS]
  // ("SCRIPT [GAME_DIR]"); summary: one sentence on what the program does.
  Parser(std::string program, std::string operands, std::string summary);

  // --name, no value.
  void Flag(std::string name, std::string help, std::function<void()> set);
  // --name VALUE or --name=VALUE.
  void Value(std::string name, std::string valueName, std::string help,
             std::function<Problem(const std::string&)> take);
  // How many operands the program takes; more or fewer is a usage error.
  void Operands(size_t least, size_t most, std::string missing);
  // Text printed after the option list by --help: operands, files, exit statuses.
  void Epilogue(std::string text);

  // Parses argv. Answers the status to exit with when the program should stop here (after
  // --help, --version or a mistake, with the text already printed), or nothing when it should
  // go on with the operands collected in order.
  std::optional<int> Parse(int argc, const char* const* argv, std::vector<std::string>& operands,
                           std::ostream& out, std::ostream& err) const;

  // A mistake the program itself finds in its arguments after parsing, in the same form as the
  // parser's own: prints the line and answers kExitUsage.
  int Fail(std::ostream& err, std::string_view problem) const;

  std::string Usage() const;
  std::string VersionLine() const;
  const std::string& Program() const { return program_; }

 private:
  struct Option {
    std::string name;  // without the leading dashes
    std::string valueName;
    std::string help;
    std::function<void()> set;
    std::function<Problem(const std::string&)> take;
  };
  const Option* Find(std::string_view name) const;

  std::string program_;
  std::string operands_;
  std::string summary_;
  std::string epilogue_;
  std::vector<Option> options_;
  size_t leastOperands_ = 0;
  size_t mostOperands_ = 0;
  std::string missing_;
};

// A whole number from least to most, for value options: the problem when it is not one.
Problem ParseWholeNumber(const std::string& text, int least, int most, int& value);

}  // namespace command_line
