// Matching the eight interface colours to the palette in the DAC, over the costliest palette
// there is and over the demo picture's palette. The reference reads the DAC the same way and
// picks each slot by the closed form of the search: the entry whose largest component
// difference is smallest, the lowest index among equals.
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "graphics/screen_pages.h"
#include "toolkit/interface_colours.h"

namespace {

// Every entry (0, 63, 0): Black, Text, AltText and Accent find nothing within 50 and keep
// their slots, and Face (35), Light (49), Shadow and Spare (42) are found only at the largest
// tolerance a 6-bit component allows them. No palette makes the scan longer.
std::vector<uint8_t> WorstPalette() {
  std::vector<uint8_t> palette(kPaletteBytes);
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = 0;
    palette[3 * i + 1] = 63;
    palette[3 * i + 2] = 0;
  }
  return palette;
}

std::vector<uint8_t> DemoPalette() {
  auto palette = bench::Expected(bench::Picture::Demo).palette;
  for (auto& c : palette) c = static_cast<uint8_t>(c >> 2);
  return palette;
}

int Distance(const uint8_t* entry, const uint8_t* target) {
  int d = 0;
  for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(entry[c] - target[c]));
  return d;
}

void ClosedFormMatch(uint8_t* slots) {
  uint8_t palette[kPaletteBytes];
  ReadPalette(palette);
  for (int s = 0; s < 8; ++s) {
    const uint8_t* target = TargetScheme + 3 * s;
    int best = 256, bestIndex = 0;
    for (int k = 0; k < 256; ++k) {
      const int d = Distance(palette + 3 * k, target);
      if (d < best) {
        best = d;
        bestIndex = k;
      }
    }
    if (best < 50)
      slots[s] = static_cast<uint8_t>(bestIndex);
    else if (Distance(palette, target) == 50)
      slots[s] = 0;
  }
}

struct ColourScreen : bench::Screen {
  ColourScreen() {
    ResetInterfaceColoursState();
    LoadTargetScheme();
  }
};

void BM_MatchInterfaceColours(benchmark::State& state, bool worst) {
  ColourScreen screen;
  const auto palette = worst ? WorstPalette() : DemoPalette();
  if (palette.size() != kPaletteBytes) {
    state.SkipWithError("demo picture missing");
    return;
  }
  WritePalette(palette.data());
  uint8_t want[8];
  for (int s = 0; s < 8; ++s) want[s] = InterfaceColours[s];
  ClosedFormMatch(want);
  MatchInterfaceColours();
  for (int s = 0; s < 8; ++s)
    if (InterfaceColours[s] != want[s]) {
      state.SkipWithError(("slot " + std::to_string(s) + " is " + std::to_string(InterfaceColours[s]) +
                           ", not " + std::to_string(want[s]))
                              .c_str());
      return;
    }
  for (auto _ : state) {
    MatchInterfaceColours();
    benchmark::ClobberMemory();
  }
}

void BM_ClosedFormMatch(benchmark::State& state, bool worst) {
  ColourScreen screen;
  const auto palette = worst ? WorstPalette() : DemoPalette();
  if (palette.size() != kPaletteBytes) {
    state.SkipWithError("demo picture missing");
    return;
  }
  WritePalette(palette.data());
  uint8_t slots[8] = {};
  for (auto _ : state) {
    ClosedFormMatch(slots);
    benchmark::DoNotOptimize(slots);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("MatchInterfaceColours/worst", BM_MatchInterfaceColours, true);
  benchmark::RegisterBenchmark("MatchInterfaceColours/demo", BM_MatchInterfaceColours, false);
  benchmark::RegisterBenchmark("ClosedFormMatch/worst", BM_ClosedFormMatch, true);
  benchmark::RegisterBenchmark("ClosedFormMatch/demo", BM_ClosedFormMatch, false);
  return bench::RunBenchmarks(argc, argv);
}
