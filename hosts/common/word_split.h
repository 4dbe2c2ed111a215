#pragma once
// A command written in one line, cut into the words of a program's arguments the way a POSIX
// shell cuts it: blanks between words, single quotes keep everything, double quotes keep all
// but a backslash before $ ` " \ or a line end, and a backslash outside quotes keeps the next
// character. Nothing is expanded: $NAME, `...`, *, ? and ~ stay as they are written, since no
// shell runs. The characters a shell reads as its own operators (| & ; < > ( )), unquoted, are
// refused rather than passed on as words, as they would not do there what they do in a shell.
#include <string>
#include <string_view>
#include <vector>

namespace hosts {

struct WordSplit {
  std::vector<std::string> words;
  std::string problem;  // empty when the text is a command
};

WordSplit SplitWords(std::string_view text);

}  // namespace hosts
