// The whole program as a process in the scripted host: its CPU time (user + system, from the
// kernel's accounting of the child) and its peak resident memory, against a process that
// starts and returns at once, measured in the same run.
#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

namespace fs = std::filesystem;

// Esc opens the exit question, Y answers it: the quit form of the hand-off.
constexpr const char* kQuitScript =
    "key esc\n"
    "key y\n";

// The typical run, clicked at the middle of each button: HISTORICAL MISSION, PEARL HARBOR,
// UNITED STATES, "Defend Ford Island (P-26)", FLY MISSION.
constexpr const char* kTypicalScript =
    "click 55 17\n"
    "click 55 32\n"
    "click 205 17\n"
    "click 160 62\n"
    "click 110 182\n";

// Into the campaign menu and back (QUIT TO MAIN) times n, then the quit: a long game, whose
// memory must not grow with its length.
std::string RoundTrips(int n) {
  std::string script;
  for (int i = 0; i < n; ++i) script += "click 55 17\nclick 130 165\n";
  return script + kQuitScript;
}
const std::string kRoundTrips10 = RoundTrips(10);
const std::string kRoundTrips10000 = RoundTrips(10000);

struct Run {
  const char* script;
  const char* scriptFile;
  // What the hand-off file must say afterwards.
  const char* expect;
  const char* refuse;
};
constexpr Run kQuit{kQuitScript, "bench-quit.script", "exit", "fly"};
constexpr Run kTypical{kTypicalScript, "bench-typical.script", "fly -wworld6.fst", "\nexit"};
const Run kTrips10{kRoundTrips10.c_str(), "bench-trips-10.script", "exit", "fly"};
const Run kTrips10000{kRoundTrips10000.c_str(), "bench-trips-10000.script", "exit", "fly"};

std::string HandOffText() {
  const auto bytes = bench::ReadFile(bench::GameDirectory() / "mission.bat");
  return {bytes.begin(), bytes.end()};
}

void Measure(benchmark::State& state, const std::vector<std::string>& argv, const Run* run) {
  const fs::path dir = bench::GameDirectory();
  if (run) {
    std::vector<uint8_t> text(run->script, run->script + std::char_traits<char>::length(run->script));
    bench::WriteFile(dir / run->scriptFile, text);
  }
  long peakKiB = 0;
  double cpu = 0;
  for (auto _ : state) {
    if (run) fs::remove(dir / "mission.bat");
    const bench::ProcessResult r = bench::RunProcess(argv, dir);
    if (r.status != 0) {
      state.SkipWithError(("exit status " + std::to_string(r.status) + ": " + r.stderrText).c_str());
      break;
    }
    if (run) {
      const std::string handOff = HandOffText();
      if (handOff.find(run->expect) == std::string::npos || handOff.find(run->refuse) != std::string::npos) {
        state.SkipWithError(("mission.bat holds \"" + handOff + "\"").c_str());
        break;
      }
    }
    state.SetIterationTime(r.cpuSeconds);
    cpu += r.cpuSeconds;
    peakKiB = std::max(peakKiB, r.maxRssKiB);
  }
  if (state.iterations() > 0) {
    state.counters["cpu_ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
    state.counters["peak_rss_kib"] = static_cast<double>(peakKiB);
  }
}

void BM_Program(benchmark::State& state, const Run* run) {
  Measure(state, {bench::HeadlessHost().string(), (bench::GameDirectory() / run->scriptFile).string()}, run);
}

void BM_NullProcess(benchmark::State& state) { Measure(state, {bench::NullProcess().string()}, nullptr); }

}  // namespace

int main(int argc, char** argv) {
  // The kernel's CPU accounting is the measure, so the benchmark's clock is the child's.
  benchmark::RegisterBenchmark("Program/menu_quit", BM_Program, &kQuit)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Program/typical_run", BM_Program, &kTypical)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Program/round_trips_10", BM_Program, &kTrips10)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Program/round_trips_10000", BM_Program, &kTrips10000)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("NullProcess", BM_NullProcess)->UseManualTime()->Unit(benchmark::kMillisecond);
  return bench::RunBenchmarks(argc, argv);
}
