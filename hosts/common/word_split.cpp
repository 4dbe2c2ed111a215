/*
 * Cuts a command into words in one pass, gathering each in a buffer that a blank or the end of the
 * text closes. Quoted and bare pieces that touch join into one word: a'b c'd gives the single word
 * ab cd. The first error drops the words found so far and returns only the problem.
 */
#include "hosts/common/word_split.h"

namespace hosts {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool Operator(char c) {
  return c == '|' || c == '&' || c == ';' || c == '<' || c == '>' || c == '(' || c == ')';
}

}  // namespace

WordSplit SplitWords(std::string_view text) {
  WordSplit split;
  std::string word;
  bool inWord = false;  // a word has begun, even if it is empty so far ('' is a word)
  auto fail = [&](std::string problem) {
    split.words.clear();
    split.problem = std::move(problem);
    return split;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (Blank(c)) {
      if (inWord) split.words.push_back(std::move(word));
      // A moved-from string holds an unspecified value, so it must be emptied before the next
      // word.
      word.clear();
      inWord = false;
    } else if (c == '\\') {
      if (i + 1 == text.size()) return fail("it ends in a backslash with nothing after it to keep");
      ++i;
      // A backslash before a line end joins the lines, as in a shell.
      if (text[i] == '\n') continue;
      word += text[i];
      inWord = true;
    } else if (c == '\'') {
      const size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos)
        return fail("the single quote at character " + std::to_string(i + 1) + " is never closed");
      word.append(text.substr(i + 1, close - i - 1));
      i = close;
      inWord = true;
    } else if (c == '"') {
      const size_t open = i;
      for (++i;; ++i) {
        if (i == text.size())
          return fail("the double quote at character " + std::to_string(open + 1) + " is never closed");
        if (text[i] == '"') break;
        if (text[i] == '\\' && i + 1 < text.size()) {
          const char next = text[i + 1];
          if (next == '\n') {
            ++i;
            continue;
          }
          if (next == '$' || next == '`' || next == '"' || next == '\\') {
            word += next;
            ++i;
            continue;
          }
        }
        word += text[i];
      }
      inWord = true;
    } else if (Operator(c)) {
      // Positions in messages count from 1, so a|b names character 2.
      return fail(std::string("'") + c + "' at character " + std::to_string(i + 1) +
                  " works only in a shell: quote it, or write the command as sh -c '...'");
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) split.words.push_back(std::move(word));
  return split;
}

}  // namespace hosts
