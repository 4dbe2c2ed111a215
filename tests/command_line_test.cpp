// The shared command-line parser: help and version, values in both spellings, and the one-line
// form of every mistake.
#include "hosts/common/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "version.h"

namespace {

// What one Parse call leaves behind. An empty status means the program should go on; a number is
// the exit status to end with. flag and number keep false and 0 unless their option's handler
// runs.
struct Outcome {
  std::optional<int> status;
  std::string out, err;
  std::vector<std::string> operands;
  bool flag = false;
  int number = 0;
};

// Runs a fresh parser with one flag, one ranged value and one or two operands. args holds only
// what follows the program name.
Outcome ParseWith(std::vector<const char*> args) {
  Outcome o;
  command_line::Parser parser("prog", "FILE [DIR]", "Does a thing.");
  // Both handlers write into o by reference, so an option's effect shows up in the returned
  // Outcome.
  parser.Flag("flag", "sets the flag", [&] { o.flag = true; });
  parser.Value("number", "N", "a number from 1 to 10",
               [&](const std::string& v) { return command_line::ParseWholeNumber(v, 1, 10, o.number); });
  parser.Operands(1, 2, "no FILE named");
  // Parse expects argv[0] first, and the insertion may move the vector's storage, so it comes
  // before size() and data() are taken.
  args.insert(args.begin(), "prog");
  std::ostringstream out, err;
  o.status = parser.Parse(static_cast<int>(args.size()), args.data(), o.operands, out, err);
  o.out = out.str();
  o.err = err.str();
  return o;
}

TEST(CommandLine, HelpAndVersionPrintOnStandardOutputAndEndWithZero) {
  for (const char* arg : {"-h", "--help"}) {
    // The unknown option after the help switch would be a mistake by itself; status 0 and an empty
    // err show that help wins.
    const Outcome o = ParseWith({"a", arg, "--bogus"});
    EXPECT_EQ(o.status, 0) << arg;
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find("Usage: prog [OPTIONS] FILE [DIR]\nDoes a thing.\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("--number N"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("--flag"), std::string::npos) << o.out;
  }
  const Outcome v = ParseWith({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, std::string("prog ") + vortellan::kVersion + "\n");
  EXPECT_STREQ(vortellan::kVersion, "1.0.0");
}

TEST(CommandLine, GoodArgumentsGoOn) {
  const Outcome a = ParseWith({"--flag", "--number", "3", "file", "dir"});
  EXPECT_EQ(a.status, std::nullopt) << a.err;
  EXPECT_TRUE(a.flag);
  EXPECT_EQ(a.number, 3);
  EXPECT_EQ(a.operands, (std::vector<std::string>{"file", "dir"}));
  // A lone "-" is an operand, an option may follow an operand, and the upper bound 10 is itself
  // accepted.
  const Outcome b = ParseWith({"-", "--number=10"});
  EXPECT_EQ(b.status, std::nullopt) << b.err;
  EXPECT_EQ(b.number, 10);
  EXPECT_EQ(b.operands, std::vector<std::string>{"-"});
  // "--" ends the options and is dropped, so "--flag" arrives as an operand and its handler never
  // runs.
  const Outcome c = ParseWith({"--", "--flag"});
  EXPECT_EQ(c.status, std::nullopt) << c.err;
  EXPECT_FALSE(c.flag);
  EXPECT_EQ(c.operands, std::vector<std::string>{"--flag"});
}

TEST(CommandLine, EachMistakeIsOneLineNamingItAndEndsWith64) {
  // 0 and 11 sit just outside the range 1 to 10. "--number=" gives an empty value, which fails as
  // a number, while a final "--number" has no value at all.
  const struct {
    std::vector<const char*> args;
    std::string line;
  } cases[] = {
      {{"--bogus", "f"}, "prog: unknown option '--bogus' (see 'prog --help')\n"},
      {{"-x", "f"}, "prog: unknown option '-x' (see 'prog --help')\n"},
      {{"--bogus=1", "f"}, "prog: unknown option '--bogus' (see 'prog --help')\n"},
      {{"f", "--number", "0"},
       "prog: --number: '0' is not a whole number from 1 to 10 (see 'prog --help')\n"},
      {{"f", "--number=11"}, "prog: --number: '11' is not a whole number from 1 to 10 (see 'prog --help')\n"},
      {{"f", "--number", "2x"},
       "prog: --number: '2x' is not a whole number from 1 to 10 (see 'prog --help')\n"},
      {{"f", "--number="}, "prog: --number: '' is not a whole number from 1 to 10 (see 'prog --help')\n"},
      {{"f", "--number"}, "prog: --number needs a value (N) (see 'prog --help')\n"},
      {{"f", "--flag=yes"}, "prog: --flag takes no value (see 'prog --help')\n"},
      {{}, "prog: no FILE named (see 'prog --help')\n"},
      {{"a", "b", "c"}, "prog: unexpected argument 'c' (see 'prog --help')\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = ParseWith(c.args);
    EXPECT_EQ(o.status, command_line::kExitUsage) << c.line;
    // Comparing the whole text also rules out a second message.
    EXPECT_EQ(o.err, c.line);
    EXPECT_EQ(o.out, "");
  }
}

}  // namespace
