// The authors' tools as processes: vortellan-check on the demo game directory, and
// vortellan-pcx on a photograph-sized picture, their CPU time (user + system, from the
// kernel's accounting of the child) against a process that starts and returns at once.
#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "hosts/common/png_writer.h"

namespace {

namespace fs = std::filesystem;

// 1920 x 1080, like a photograph: smooth gradients with fine noise in them, so that neither
// the scaling nor the palette has an easy time.
fs::path PhotographPng() {
  const fs::path path = bench::GameDirectory() / "photograph-1080p.png";
  if (fs::exists(path)) return path;
  constexpr int kWidth = 1920, kHeight = 1080;
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  uint32_t seed = 2718281;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 28);
      uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
      p[0] = static_cast<uint8_t>(std::min(255, 40 + x * 180 / kWidth + noise));
      p[1] = static_cast<uint8_t>(std::min(255, 60 + static_cast<int>(80 * std::sin(y * 0.01)) + 80 + noise));
      p[2] = static_cast<uint8_t>(std::min(255, 200 - y * 150 / kHeight + noise));
    }
  std::string error;
  if (!pc::WritePngRgb(path.string(), rgb.data(), kWidth, kHeight, error)) return {};
  return path;
}

void Measure(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& made) {
  double cpu = 0;
  for (auto _ : state) {
    if (!made.empty()) fs::remove(made);
    const bench::ProcessResult r = bench::RunProcess(argv, bench::GameDirectory());
    if (r.status != 0) {
      state.SkipWithError(("exit status " + std::to_string(r.status) + ": " + r.stderrText).c_str());
      break;
    }
    if (!made.empty() && fs::file_size(made) < 897) {
      state.SkipWithError("no picture was written");
      break;
    }
    state.SetIterationTime(r.cpuSeconds);
    cpu += r.cpuSeconds;
  }
  if (state.iterations() > 0) state.counters["cpu_ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
}

void BM_CheckDemo(benchmark::State& state) {
  // --werror: the demo directory must pass as it stands, or the figure means nothing.
  Measure(state, {VORTELLAN_CHECK, "--werror", bench::GameDirectory().string()}, {});
}

void BM_PcxPhotograph(benchmark::State& state) {
  const fs::path input = PhotographPng();
  if (input.empty()) {
    state.SkipWithError("cannot write the test picture");
    return;
  }
  const fs::path output = bench::GameDirectory() / "converted.pcx";
  Measure(state, {VORTELLAN_PCX, input.string(), output.string()}, output);
}

void BM_NullProcess(benchmark::State& state) { Measure(state, {bench::NullProcess().string()}, {}); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Tools/check_demo", BM_CheckDemo)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Tools/pcx_1080p", BM_PcxPhotograph)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("NullProcess", BM_NullProcess)->UseManualTime()->Unit(benchmark::kMillisecond);
  return bench::RunBenchmarks(argc, argv);
}
