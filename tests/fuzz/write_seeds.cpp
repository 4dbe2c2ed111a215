// fuzz_seeds DIR: writes the seed inputs of every fuzz target into DIR/<target>/.
// scripts/fuzz.sh adds the demo game directory's pictures and briefings and the test scripts.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/fuzz_seeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 64;
  }
  for (const fuzz::Seed& seed : fuzz::Seeds()) {
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / seed.Target;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / seed.Name, std::ios::binary) << seed.Bytes;
  }
  return 0;
}
