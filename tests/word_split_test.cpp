// A command line cut into words as a POSIX shell cuts it, and nothing expanded.
#include "hosts/common/word_split.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace hosts {
namespace {

// One accepted command line. The name only labels the row in test output; text goes to SplitWords,
// and words must match its result in number and order.
struct Case {
  std::string name, text;
  std::vector<std::string> words;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be shown as raw bytes instead of its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SplitWordsTest : public ::testing::TestWithParam<Case> {};

TEST_P(SplitWordsTest, Words) {
  const WordSplit split = SplitWords(GetParam().text);
  // An empty problem is how SplitWords reports success; checking it first puts the reason for a
  // refusal beside the mismatch in words.
  EXPECT_EQ(split.problem, "");
  EXPECT_EQ(split.words, GetParam().words);
}

// Only a blank outside quotes ends a word: a'b c'"d e"f loses its quotes and stays one word, ab cd
// ef. Most rows are raw strings, so their backslashes reach SplitWords as typed; the joined-lines
// row needs an ordinary literal for its real line end.
INSTANTIATE_TEST_SUITE_P(
    Commands, SplitWordsTest,
    ::testing::Values(
        Case{"blanks of every kind between words", " fly\t-w6 \n x ", {"fly", "-w6", "x"}},
        Case{"nothing at all", "  \t ", {}},
        Case{
            "the worked example",
            R"(dosbox -c "mount c {game_dir}" -c "c:" -c "fly -wworld{world}.fst" -c exit)",
            {"dosbox", "-c", "mount c {game_dir}", "-c", "c:", "-c", "fly -wworld{world}.fst", "-c", "exit"}},
        Case{"single quotes keep backslashes and double quotes", R"('a\ "b"' c)", {R"(a\ "b")", "c"}},
        Case{"double quotes keep single quotes", R"("it's")", {"it's"}},
        Case{"a backslash in double quotes before \\ \" $ `", R"("\\ \" \$ \`")", {R"(\ " $ `)"}},
        Case{"other backslashes in double quotes stay", R"("C:\GAMES\fly")", {R"(C:\GAMES\fly)"}},
        Case{"a backslash outside quotes keeps the next character",
             R"(my\ game \'x\' \\)",
             {"my game", "'x'", "\\"}},
        Case{"a backslash before a line end joins the lines", "fly \\\n-w6", {"fly", "-w6"}},
        Case{"quoted parts and plain ones make one word", R"(a'b c'"d e"f)", {"ab cd ef"}},
        Case{"empty quotes are an empty word", R"(x '' "" y)", {"x", "", "", "y"}},
        Case{"nothing is expanded",
             R"($HOME `date` *.fst ? ~ ${PATH} {world})",
             {"$HOME", "`date`", "*.fst", "?", "~", "${PATH}", "{world}"}},
        Case{"operators quoted are plain characters", R"('a|b' "c;d" e\&f)", {"a|b", "c;d", "e&f"}}));

// One refused command line. The problem is compared as a whole, so rewording a message in
// SplitWords means changing its rows here.
struct Refused {
  std::string name, text, problem;
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class RefusedWordsTest : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedWordsTest, Problem) {
  const WordSplit split = SplitWords(GetParam().text);
  EXPECT_EQ(split.problem, GetParam().problem);
  // A refusal hands back no partial result: in "fly | tee log" the word fly is complete before the
  // pipe, yet words must be empty.
  EXPECT_TRUE(split.words.empty());
}

// Positions count from 1 and name the opening quote or the operator. In a "b\" the escaped quote
// closes nothing, so the one at 3 is reported; in $(id) the dollar passes as plain text and the
// parenthesis at 2 is refused.
INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedWordsTest,
    ::testing::Values(
        Refused{"an open single quote", "fly 'world", "the single quote at character 5 is never closed"},
        Refused{"an open double quote", "a \"b\\\"", "the double quote at character 3 is never closed"},
        Refused{"a backslash at the very end", "fly \\",
                "it ends in a backslash with nothing after it to keep"},
        Refused{"a pipe", "fly | tee log",
                "'|' at character 5 works only in a shell: quote it, or write the command as sh -c '...'"},
        Refused{"a command list", "a;b",
                "';' at character 2 works only in a shell: quote it, or write the command as sh -c '...'"},
        Refused{"a redirection", "fly >log",
                "'>' at character 5 works only in a shell: quote it, or write the command as sh -c '...'"},
        Refused{"a background job", "fly &",
                "'&' at character 5 works only in a shell: quote it, or write the command as sh -c '...'"},
        Refused{"a subshell's parenthesis", "$(id)",
                "'(' at character 2 works only in a shell: quote it, or write the command as sh -c '...'"}));

}  // namespace
}  // namespace hosts
