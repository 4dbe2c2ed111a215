// Text: a full briefing page of 23 lines drawn with DrawText, and TextWidth over the same
// lines. The references do the least work with the same result: storing exactly the page's ink
// pixels from a list, and summing character widths from the table.
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "graphics/font.h"
#include "graphics/screen_pages.h"

namespace {

// A briefing as long as the page takes, lines as wide as a briefing's.
constexpr const char* kBriefing[23] = {
    "MISSION: DEFEND FORD ISLAND",
    "AIRCRAFT: BOEING P-26A PEASHOOTER, 1 FLIGHT OF 3",
    "BASE: WHEELER FIELD, OAHU, TERRITORY OF HAWAII",
    "",
    "At 0755 this morning Japanese carrier aircraft struck",
    "the Fleet at its moorings and the Army airfields.",
    "Battleship Row along the east side of Ford Island is",
    "burning. Enemy dive bombers and torpedo planes are",
    "still over the harbour in strength.",
    "",
    "Your flight will take off from the auxiliary strip",
    "and climb south to 8,000 feet. Patrol over Ford",
    "Island and the Navy Yard and break up any attack on",
    "the ships. Do not pursue the enemy out to sea.",
    "",
    "The enemy fighter is fast and turns inside anything",
    "we have. Fight in pairs, keep your speed, and do not",
    "try to turn with him.",
    "",
    "Weather: scattered cloud at 3,500 feet, visibility",
    "good, wind from the east at 10 knots.",
    "Expect heavy fire from our own ships over the harbour.",
    "Good luck.",
};
constexpr int16_t kLeft = 10;
constexpr int16_t kTop = 10;
constexpr int16_t kLineStep = 7;
constexpr uint8_t kInk = 15;
constexpr uint8_t kPaper = 23;

std::vector<CountedString> Lines() {
  std::vector<CountedString> lines;
  for (const char* s : kBriefing) lines.emplace_back(s);
  return lines;
}

void DrawPage(const std::vector<CountedString>& lines) {
  int16_t y = kTop;
  for (const auto& line : lines) {
    DrawText(kLeft, y, kInk, line);
    y = static_cast<int16_t>(y + kLineStep);
  }
}

struct FontScreen : bench::Screen {
  FontScreen() {
    ResetFontState();
    InitFont();
  }
};

// The offsets of the page's ink, found by drawing it once onto a clean panel.
std::vector<uint16_t> InkOffsets(const std::vector<CountedString>& lines) {
  std::memset(ActivePage.Address, kPaper, kPageBytes);
  DrawPage(lines);
  std::vector<uint16_t> ink;
  for (int i = 0; i < kPageBytes; ++i)
    if (ActivePage.Address[i] == kInk) ink.push_back(static_cast<uint16_t>(i));
  return ink;
}

void BM_DrawText(benchmark::State& state) {
  FontScreen screen;
  const auto lines = Lines();
  const auto ink = InkOffsets(lines);
  // A page of this text has thousands of ink pixels; far fewer means the font drew nothing.
  if (ink.size() < 2000) {
    state.SkipWithError(("the page has only " + std::to_string(ink.size()) + " ink pixels").c_str());
    return;
  }
  for (int i = 0; i < kPageBytes; ++i)
    if (ActivePage.Address[i] != kPaper && ActivePage.Address[i] != kInk) {
      state.SkipWithError("DrawText wrote another colour");
      return;
    }
  for (auto _ : state) {
    DrawPage(lines);
    benchmark::ClobberMemory();
  }
  state.counters["ink_pixels"] = static_cast<double>(ink.size());
}

void BM_StoreInk(benchmark::State& state) {
  FontScreen screen;
  const auto ink = InkOffsets(Lines());
  uint8_t* const page = ActivePage.Address;
  for (auto _ : state) {
    for (const uint16_t at : ink) page[at] = kInk;
    benchmark::ClobberMemory();
  }
  state.counters["ink_pixels"] = static_cast<double>(ink.size());
}

int TableWidth(const CountedString& s) {
  int w = 0;
  for (int i = 0; i < s.Length; ++i) w += CharWidth[s.Code(i)] + 1;
  return w;
}

void BM_TextWidth(benchmark::State& state) {
  FontScreen screen;
  const auto lines = Lines();
  for (const auto& line : lines)
    if (TextWidth(line) != TableWidth(line) || (line.Length > 0 && TextWidth(line) < line.Length * 2)) {
      state.SkipWithError(("TextWidth is wrong for \"" + std::string(line.View()) + "\"").c_str());
      return;
    }
  for (auto _ : state) {
    int total = 0;
    for (const auto& line : lines) total += TextWidth(line);
    benchmark::DoNotOptimize(total);
  }
}

void BM_SumWidths(benchmark::State& state) {
  FontScreen screen;
  const auto lines = Lines();
  for (auto _ : state) {
    int total = 0;
    for (const auto& line : lines) total += TableWidth(line);
    benchmark::DoNotOptimize(total);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("DrawText/page", BM_DrawText);
  benchmark::RegisterBenchmark("StoreInk/page", BM_StoreInk);
  benchmark::RegisterBenchmark("TextWidth/page", BM_TextWidth);
  benchmark::RegisterBenchmark("SumWidths/page", BM_SumWidths);
  return bench::RunBenchmarks(argc, argv);
}
