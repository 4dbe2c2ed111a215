/*
 * Matches the words of a command line against a list of options registered beforehand. Flag and
 * Value each append an entry with its handler, and Parse and Usage both work from that list, so
 * the help shows the same options that are accepted. Parse runs the handlers as it meets their
 * options and collects the other words as operands, whose number it checks at the end.
 * Registration must therefore be complete before Parse; if Operands was not called, both limits
 * are zero and any operand is an error.
 */
#include "hosts/common/command_line.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <utility>

#include "version.h"

namespace command_line {

namespace {

// Width of the option column in --help, so that the help texts line up.
constexpr size_t kOptionColumn = 24;

}  // namespace

Parser::Parser(std::string program, std::string operands, std::string summary)
    : program_(std::move(program)), operands_(std::move(operands)), summary_(std::move(summary)) {}

void Parser::Flag(std::string name, std::string help, std::function<void()> set) {
  options_.push_back({std::move(name), {}, std::move(help), std::move(set), {}});
}

void Parser::Value(std::string name, std::string valueName, std::string help,
                   std::function<Problem(const std::string&)> take) {
  options_.push_back({std::move(name), std::move(valueName), std::move(help), {}, std::move(take)});
}

void Parser::Operands(size_t least, size_t most, std::string missing) {
  leastOperands_ = least;
  mostOperands_ = most;
  missing_ = std::move(missing);
}

void Parser::Epilogue(std::string text) { epilogue_ = std::move(text); }

// The first entry wins if a name was registered twice. The pointer leads into options_, so it
// holds only until another option is added.
const Parser::Option* Parser::Find(std::string_view name) const {
  for (const Option& option : options_)
    if (option.name == name) return &option;
  return nullptr;
}

int Parser::Fail(std::ostream& err, std::string_view problem) const {
  err << program_ << ": " << problem << " (see '" << program_ << " --help')\n";
  return kExitUsage;
}

std::string Parser::VersionLine() const { return program_ + " " + vortellan::kVersion + "\n"; }

std::string Parser::Usage() const {
  std::ostringstream text;
  text << "Usage: " << program_ << " [OPTIONS]" << (operands_.empty() ? "" : " ") << operands_ << "\n"
       << summary_ << "\n\nOptions:\n";
  // Pads the left part to the help column: "-h, --help" is 10 characters, so 2 + 10 + 12 spaces
  // make 24. A left part of 22 characters or more gets its help on the next line instead.
  auto line = [&text](const std::string& left, const std::string& help) {
    text << "  " << left;
    if (left.size() + 2 < kOptionColumn)
      text << std::string(kOptionColumn - 2 - left.size(), ' ');
    else
      text << "\n" << std::string(kOptionColumn, ' ');
    text << help << "\n";
  };
  line("-h, --help", "show this help and exit");
  line("    --version", "show the name and version and exit");
  for (const Option& option : options_)
    line("    --" + option.name + (option.valueName.empty() ? "" : " " + option.valueName), option.help);
  if (!epilogue_.empty()) text << "\n" << epilogue_;
  return text.str();
}

std::optional<int> Parser::Parse(int argc, const char* const* argv, std::vector<std::string>& operands,
                                 std::ostream& out, std::ostream& err) const {
  operands.clear();
  bool optionsOver = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" is an operand (standard input), as are all words after "--".
    if (optionsOver || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsOver = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      out << Usage();
      return kExitOk;
    }
    if (arg == "--version") {
      out << VersionLine();
      return kExitOk;
    }
    if (arg[1] != '-') return Fail(err, "unknown option '" + arg + "'");
    // Splits at the first equals sign, so "--name=a=b" has the value "a=b". The word starts with
    // two dashes, so equals is at least 2 and the length cannot wrap.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const Option* option = Find(name);
    if (!option) return Fail(err, "unknown option '--" + name + "'");
    // Flag fills set and Value fills take; which one is present tells the two kinds apart.
    if (option->set) {
      if (equals != std::string::npos) return Fail(err, "--" + name + " takes no value");
      option->set();
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      // The next word is taken whatever it looks like, even with a leading dash, and the loop then
      // skips it.
      value = argv[++i];
    } else {
      return Fail(err, "--" + name + " needs a value (" + option->valueName + ")");
    }
    if (const Problem problem = option->take(value); !problem.empty())
      return Fail(err, "--" + name + ": " + problem);
  }
  // Counted after the loop, so --help and --version answer even when operands are missing.
  if (operands.size() < leastOperands_) return Fail(err, missing_);
  if (operands.size() > mostOperands_)
    return Fail(err, "unexpected argument '" + operands[mostOperands_] + "'");
  return std::nullopt;
}

Problem ParseWholeNumber(const std::string& text, int least, int most, int& value) {
  int parsed = 0;
  const char* end = text.data() + text.size();
  // from_chars accepts no leading space or plus sign and reports overflow as an error; comparing
  // stop with end turns away "12x". On failure the caller's value is left untouched.
  const auto [stop, error] = std::from_chars(text.data(), end, parsed);
  if (text.empty() || error != std::errc() || stop != end || parsed < least || parsed > most)
    return "'" + text + "' is not a whole number from " + std::to_string(least) + " to " +
           std::to_string(most);
  value = parsed;
  return {};
}

}  // namespace command_line
