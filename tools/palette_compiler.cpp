// Turns graphics/default_palette.txt (16 rows of 16 "r,g,b" entries, components 0-63) into the
// 768 bytes of the default palette, as a C++ initialiser list.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: palette_compiler TABLE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot open\n";
    return 1;
  }
  std::vector<int> bytes;
  std::string line;
  int lineNo = 0, rows = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    const auto colon = line.find(':');
    if (line.rfind("row", 0) != 0 || colon == std::string::npos) {
      std::cerr << argv[1] << ":" << lineNo << ": expected 'row N: r,g,b ...'\n";
      return 1;
    }
    if (std::stoi(line.substr(3, colon - 3)) != rows) {
      std::cerr << argv[1] << ":" << lineNo << ": rows must run 0 to 15 in order\n";
      return 1;
    }
    std::string rest = line.substr(colon + 1);
    for (char& c : rest)
      if (c == ',') c = ' ';
    std::istringstream values(rest);
    int v, count = 0;
    while (values >> v) {
      if (v < 0 || v > 63) {
        std::cerr << argv[1] << ":" << lineNo << ": component " << v << " is outside 0-63\n";
        return 1;
      }
      bytes.push_back(v);
      ++count;
    }
    if (count != 48) {
      std::cerr << argv[1] << ":" << lineNo << ": a row holds 16 entries of 3 components, found " << count
                << " components\n";
      return 1;
    }
    ++rows;
  }
  if (rows != 16) {
    std::cerr << argv[1] << ": expected 16 rows, found " << rows << "\n";
    return 1;
  }
  std::ofstream out(argv[2]);
  out << "// Generated from default_palette.txt by palette_compiler. Do not edit.\n";
  for (size_t i = 0; i < bytes.size(); ++i) out << bytes[i] << ((i % 48 == 47) ? ",\n" : ",");
  return out ? 0 : 1;
}
