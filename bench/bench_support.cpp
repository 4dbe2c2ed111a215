/*
 * Builds the common ground for the benchmark programs and for the checks on their results. The
 * first request for the game directory or an expected picture creates one temporary directory,
 * which takes a copy of the demo data and two encoded test pictures and lasts until the process
 * exits. The expected pixels stay in memory beside it, and Compare sets a decoder's output against
 * them. Emulated machines open on that same directory, while child processes run wherever their
 * caller says.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include "graphics/screen_pages.h"
#include "tools/pcx_encoder.h"

namespace bench {

namespace fs = std::filesystem;

int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

fs::path SourceDir() { return VORTELLAN_SOURCE_DIR; }
fs::path HeadlessHost() { return VORTELLAN_HEADLESS_HOST; }
fs::path NullProcess() { return VORTELLAN_NULL_PROCESS; }

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kPixels = kWidth * kHeight;

// A palette of 8-bit components with every index distinct, so a decoder that mixes up palette
// entries shows in the comparison.
std::vector<uint8_t> TestPalette() {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<uint8_t>(i);
    palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
    // Multiplying by the odd 7 gives blue 256 distinct values, and neighbours stay apart in 6-bit
    // components too: entries 4 to 7 share red 1, but their blues 28, 35, 42, 49 become 7, 8, 10,
    // 12.
    palette[3 * i + 2] = static_cast<uint8_t>((i * 7) & 255);
  }
  return palette;
}

// Sky over sea, an island and a few frames: long runs nearly everywhere, as a title screen
// of flat colour has.
std::vector<uint8_t> FlatPixels() {
  std::vector<uint8_t> p(kPixels);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t c = y < 120 ? 17 : 40;
      if (y >= 100 && y < 140 && x >= 60 && x < 200) c = 60;
      if ((y == 20 || y == 60) && x >= 30 && x < 290) c = 200;  // colours above 191 need a count byte
      // Single-pixel columns cut the sea rows 150 to 189 into runs of 250, 1, 49, 1 and 19.
      if (y >= 150 && y < 190 && (x == 250 || x == 300)) c = 15;
      p[static_cast<size_t>(y) * kWidth + x] = c;
    }
  return p;
}

// Uniform bytes from a fixed seed: two neighbours agree once in 256, so nearly every pixel is
// a literal and a quarter of them need a count byte of their own.
std::vector<uint8_t> NoisePixels() {
  std::vector<uint8_t> p(kPixels);
  std::mt19937 random(20241207);
  for (auto& b : p) b = static_cast<uint8_t>(random() >> 24);
  return p;
}

// The run-length walk of the format, written plainly: the expectation for the demo picture.
Decoded PlainDecode(const std::vector<uint8_t>& file) {
  Decoded d;
  // 128 header bytes, then at the end a marker byte and 768 palette bytes. A shorter or missing
  // file gives an empty result, which Compare reports as having no expected picture.
  if (file.size() < 128 + 769) return d;
  const size_t end = file.size() - 769;
  d.pixels.reserve(kPixels);
  for (size_t i = 128; i < end && d.pixels.size() < kPixels; ++i) {
    const uint8_t b = file[i];
    if (b >= 192) {
      // A count of 0 leaves nothing pending: the next byte is a code of its own.
      if (b == 192) continue;
      if (++i >= end) break;
      // The bytes 197, 200 give five pixels of colour 200. The run is clipped so that it can't
      // pass 64,000 pixels.
      d.pixels.insert(d.pixels.end(), std::min<size_t>(b - 192, kPixels - d.pixels.size()), file[i]);
    } else {
      d.pixels.push_back(b);
    }
  }
  if (file[end] == 12) d.palette.assign(file.end() - 768, file.end());
  return d;
}

struct Directory {
  fs::path path;
  Decoded flat, demo, noise;

  Directory() {
    std::string pattern = (fs::temp_directory_path() / "vortellan-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
    const fs::path data = SourceDir() / "data";
    if (fs::is_directory(data)) fs::copy(data, path, fs::copy_options::recursive);
    const auto palette = TestPalette();
    flat = {FlatPixels(), palette};
    noise = {NoisePixels(), palette};
    WriteFile(path / "flat.pcx", pcx::Encode(flat.pixels.data(), kWidth, kHeight, palette.data()));
    WriteFile(path / "noise.pcx", pcx::Encode(noise.pixels.data(), kWidth, kHeight, palette.data()));
    // Needs the copy above to be done; without main.pcx the result is empty and only the demo
    // picture's comparisons fail.
    demo = PlainDecode(ReadFile(path / "main.pcx"));
  }
  ~Directory() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

Directory& TheDirectory() {
  static Directory directory;
  return directory;
}

}  // namespace

const fs::path& GameDirectory() { return TheDirectory().path; }

const char* PictureLabel(Picture p) {
  switch (p) {
    case Picture::Flat:
      return "flat";
    case Picture::Demo:
      return "demo";
    case Picture::Noise:
      return "noise";
  }
  return "?";
}

const char* PictureFile(Picture p) {
  switch (p) {
    case Picture::Flat:
      return "flat.pcx";
    case Picture::Demo:
      return "main.pcx";
    case Picture::Noise:
      return "noise.pcx";
  }
  return "?";
}

fs::path PicturePath(Picture p) { return GameDirectory() / PictureFile(p); }

const Decoded& Expected(Picture p) {
  Directory& d = TheDirectory();
  switch (p) {
    case Picture::Flat:
      return d.flat;
    case Picture::Demo:
      return d.demo;
    case Picture::Noise:
      return d.noise;
  }
  return d.flat;
}

std::string Compare(const Decoded& got, const Decoded& want) {
  // Checked first so that a missing file isn't blamed on the decoder, and so that the loops below
  // stay within bounds on both sides.
  if (want.pixels.size() != kPixels || want.palette.size() != 768)
    return "no expected picture (missing file?)";
  if (got.pixels.size() != want.pixels.size())
    return "decoded " + std::to_string(got.pixels.size()) + " pixels, not " +
           std::to_string(want.pixels.size());
  for (size_t i = 0; i < want.pixels.size(); ++i)
    if (got.pixels[i] != want.pixels[i])
      return "pixel " + std::to_string(i % kWidth) + "," + std::to_string(i / kWidth) + " is " +
             std::to_string(got.pixels[i]) + ", not " + std::to_string(want.pixels[i]);
  if (got.palette.size() != 768) return "no palette";
  for (size_t i = 0; i < 768; ++i)
    if (got.palette[i] != want.palette[i]) return "palette byte " + std::to_string(i) + " differs";
  return {};
}

namespace {

pc::MachineOptions BenchOptions() {
  pc::MachineOptions options;
  options.directory = GameDirectory();
  return options;
}

}  // namespace

// machine is declared before scope_, so it is built before the scope refers to it and destroyed
// after the scope has ended.
Pc::Pc() : machine(BenchOptions()), scope_(machine) {}

// The Pc base is complete by now, so these calls find its machine current; EndGraphics in the
// destructor likewise runs before the base gives it up.
Screen::Screen() {
  ResetScreenPagesState();
  InitGraphics();
  StartGraphics(2);
  SelectPage(1);
}

Screen::~Screen() { EndGraphics(); }

ProcessResult RunProcess(const std::vector<std::string>& argv, const fs::path& directory) {
  ProcessResult result;
  int errPipe[2];
  // The child's copy on descriptor 2, made by dup2, loses the close-on-exec flag; both original
  // ends keep it and vanish at execv.
  if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Built before the fork, as growing a vector may allocate, which the child must not do. execv
  // wants a null pointer at the end.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    const int devnull = open("/dev/null", O_WRONLY);
    // _exit leaves static objects alone; a plain exit could run ~Directory in the child and delete
    // the directory the parent still uses. 126 means the setup failed, 127 that execv did.
    if (devnull < 0 || dup2(devnull, 1) < 0 || dup2(errPipe[1], 2) < 0 || chdir(directory.c_str()) != 0)
      _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  // With the parent's own write end open, read would never report the end of the stream.
  close(errPipe[1]);
  char buffer[4096];
  ssize_t n;
  // Drained before waiting: a child that filled the pipe would block in its write while the parent
  // waited for it to end.
  while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) result.stderrText.append(buffer, static_cast<size_t>(n));
  close(errPipe[0]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A child killed by signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  result.maxRssKiB = usage.ru_maxrss;  // Linux reports kilobytes
  return result;
}

}  // namespace bench
