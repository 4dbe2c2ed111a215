// vortellan-headless SCRIPT: the program on the emulated PC with no window, in the current
// directory, driven by a script ("-" reads it from standard input).
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "frontend/program_entry.h"
#include "platform/headless/script.h"
#include "platform/headless/scripted_host.h"

// Loads a complete script into memory, parses it, and only then starts the program, so a syntax
// error is reported with its line before anything runs. The result of RunScript becomes the exit
// code; a wrong argument count shares its code with a script that fails to parse, while an
// unreadable file has its own.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vortellan-headless SCRIPT   (- reads the script from standard input)\n";
    return headless::kExitBadScript;
  }
  const std::string path = argv[1];
  const std::string name = path == "-" ? "standard input" : path;
  std::string text;
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    // Binary mode hands the parser the file's bytes as they are, without line-end translation.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::cerr << "vortellan-headless: " << name << ": cannot read the script\n";
      return headless::kExitNoScript;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  headless::Script script;
  if (const auto error = headless::ParseScript(text, script)) {
    std::cerr << "vortellan-headless: " << name << ":" << error->Line << ": " << error->Message << "\n";
    return headless::kExitBadScript;
  }
  return headless::RunScript(script, &ProgramEntry, std::cerr);
}
