#pragma once
// What the benchmarks share: a scratch game directory with the test pictures, an emulated PC
// made current with its screen started, and whole-process runs measured by the kernel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace bench {

// Google Benchmark's own main, after the caller has registered its benchmarks.
int RunBenchmarks(int argc, char** argv);

// ---- Files ----------------------------------------------------------------------------------

std::vector<uint8_t> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The source tree, for the demo game directory (data/).
std::filesystem::path SourceDir();
// A private copy of the demo game directory plus the generated pictures, made on first use and
// removed when the process ends. Every measured run reads from here, never from the tree.
const std::filesystem::path& GameDirectory();

// ---- Pictures -------------------------------------------------------------------------------

// The three 320 x 200 pictures the decoders are compared on.
enum class Picture { Flat, Demo, Noise };
constexpr Picture kPictures[] = {Picture::Flat, Picture::Demo, Picture::Noise};
const char* PictureLabel(Picture p);  // "flat", "demo", "noise"
const char* PictureFile(Picture p);   // the DOS name in GameDirectory()
std::filesystem::path PicturePath(Picture p);

// What a correct decoder must produce: 64,000 pixel bytes and 768 bytes of 8-bit components.
struct Decoded {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;
};
// The generated pictures are known from their source; the demo picture is decoded by a
// plain run-length walk over its file, independent of every decoder measured.
const Decoded& Expected(Picture p);

// Empty when pixels and palette match, otherwise what differs.
std::string Compare(const Decoded& got, const Decoded& want);

// ---- The emulated PC ------------------------------------------------------------------------

// A fresh machine working in GameDirectory(), current for the object's lifetime.
class Pc {
 public:
  Pc();
  pc::Machine machine;

 private:
  pc::MachineScope scope_;
};

// The graphics module started as the program starts it: two pages, page 1 active.
class Screen : public Pc {
 public:
  Screen();
  ~Screen();
};

// ---- Processes ------------------------------------------------------------------------------

struct ProcessResult {
  int status = -1;        // exit status, or 128 + signal
  double cpuSeconds = 0;  // user + system time of the child
  double wallSeconds = 0;
  long maxRssKiB = 0;
  std::string stderrText;
};

// Runs argv[0] with the given arguments in directory, waits for it and takes its resource use
// from the kernel (wait4). Standard output is discarded; standard error is kept.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& directory);

// Paths of the built programs, set by the build.
std::filesystem::path HeadlessHost();
std::filesystem::path NullProcess();

}  // namespace bench
