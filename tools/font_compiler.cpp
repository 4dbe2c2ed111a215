// Placeholder until the glyph sheet compiler lands: an empty font block.
#include <fstream>
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::ofstream out(argv[2]);
  for (int i = 0; i < 3775; ++i) out << "0,";
  out << "\n";
  return 0;
}
