// Whole-screen work: page copies, restoring a saved full-screen block, filling the screen and
// the lines of a full-screen panel, each against the C library's memcpy / memset of the same
// bytes between the same addresses.
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "graphics/drawing.h"
#include "graphics/screen_pages.h"
#include "support/far_blocks.h"

namespace {

// ProcessorClass 6 (an 80486 under a memory manager) moves 32 bits at a time, class 3 (an
// 80386 in real mode) 16 bits.
constexpr uint8_t kWideClass = 6;
constexpr uint8_t kNarrowClass = 3;

void Pattern(uint8_t* page, int seed) {
  for (int i = 0; i < kPageBytes; ++i) page[i] = static_cast<uint8_t>(i * 7 + i / 320 * 13 + seed);
}

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// ---- CopyPage -------------------------------------------------------------------------------

void BM_CopyPage(benchmark::State& state, uint8_t processorClass) {
  bench::Screen screen;
  ProcessorClass = processorClass;
  Pattern(PageTable[2], 1);
  Pattern(PageTable[1], 2);
  CopyPage(2, 1);
  if (!SameBytes(PageTable[1], PageTable[2], kPageBytes)) {
    state.SkipWithError("CopyPage did not copy the page");
    return;
  }
  for (auto _ : state) {
    CopyPage(2, 1);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
}

void BM_MemcpyPage(benchmark::State& state) {
  bench::Screen screen;
  Pattern(PageTable[2], 1);
  for (auto _ : state) {
    std::memcpy(PageTable[1], PageTable[2], kPageBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
}

// ---- RestoreBlock of the whole screen -------------------------------------------------------

// The block lives where a window's saved screen lives: in a FarBlock on the program's heap.
struct FullScreenBlock {
  PixelBlock* block = nullptr;
  FullScreenBlock() {
    block = static_cast<PixelBlock*>(AllocFarBlock(BlockSize(kScreenWidth, kScreenHeight)));
    if (block) SaveBlock(0, 0, kScreenWidth - 1, kScreenHeight - 1, block);
  }
  ~FullScreenBlock() { FreeFarBlock(block); }
};

void BM_RestoreBlock(benchmark::State& state, uint8_t processorClass) {
  bench::Screen screen;
  ProcessorClass = processorClass;
  Pattern(ActivePage.Address, 3);
  FullScreenBlock saved;
  if (!saved.block) {
    state.SkipWithError("no memory for the block");
    return;
  }
  std::vector<uint8_t> want(ActivePage.Address, ActivePage.Address + kPageBytes);
  Pattern(ActivePage.Address, 4);
  RestoreBlock(0, 0, saved.block, false);
  if (!SameBytes(ActivePage.Address, want.data(), kPageBytes)) {
    state.SkipWithError("RestoreBlock did not put the screen back");
    return;
  }
  for (auto _ : state) {
    RestoreBlock(0, 0, saved.block, false);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
}

void BM_MemcpyBlock(benchmark::State& state) {
  bench::Screen screen;
  Pattern(ActivePage.Address, 3);
  FullScreenBlock saved;
  if (!saved.block) {
    state.SkipWithError("no memory for the block");
    return;
  }
  for (auto _ : state) {
    std::memcpy(ActivePage.Address, saved.block->Pixels(), kPageBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
}

// ---- FillRect of the whole screen -----------------------------------------------------------

void BM_FillRect(benchmark::State& state) {
  bench::Screen screen;
  uint8_t colour = 1;
  FillRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, 23);
  for (int i = 0; i < kPageBytes; ++i)
    if (ActivePage.Address[i] != 23) {
      state.SkipWithError("FillRect missed a pixel");
      return;
    }
  for (auto _ : state) {
    FillRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, colour);
    colour = static_cast<uint8_t>(colour + 1);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
}

void BM_MemsetPage(benchmark::State& state) {
  bench::Screen screen;
  uint8_t colour = 1;
  for (auto _ : state) {
    std::memset(ActivePage.Address, colour, kPageBytes);
    colour = static_cast<uint8_t>(colour + 1);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
}

// ---- The lines of a full-screen panel -------------------------------------------------------

// The inner groove and the raised edge of the briefing page's panel, as the toolkit draws
// them: four horizontal and four vertical lines.
struct Line {
  int16_t x1, y1, x2, y2;
  uint8_t colour;
};
constexpr int16_t kL = 0, kT = 0, kR = kScreenWidth - 1, kB = kScreenHeight - 1;
constexpr Line kPanelLines[] = {
    {kL + 2, kT + 2, kR - 2, kT + 2, 8},
    {kL + 2, kT + 2, kL + 2, kB - 2, 8},
    {kR - 2, kT + 3, kR - 2, kB - 2, 31},
    {kL + 3, kB - 2, kR - 2, kB - 2, 31},
    {kL, kT, kR, kT, 31},
    {kL, kT, kL, kB, 31},
    {kR, kT + 1, kR, kB, 8},
    {kL + 1, kB, kR, kB, 8},
};

void DrawPanelLines() {
  for (const Line& l : kPanelLines) DrawLine(l.x1, l.y1, l.x2, l.y2, l.colour);
}

// The same pixels at their least cost: a memset per horizontal line, a store per row of a
// vertical one.
void StorePanelLines(uint8_t* page) {
  for (const Line& l : kPanelLines) {
    if (l.y1 == l.y2) {
      std::memset(page + l.y1 * kScreenWidth + l.x1, l.colour, static_cast<size_t>(l.x2 - l.x1 + 1));
    } else {
      uint8_t* p = page + l.y1 * kScreenWidth + l.x1;
      for (int y = l.y1; y <= l.y2; ++y, p += kScreenWidth) *p = l.colour;
    }
  }
}

void BM_DrawLines(benchmark::State& state) {
  bench::Screen screen;
  std::vector<uint8_t> want(kPageBytes, 23);
  StorePanelLines(want.data());
  std::memset(ActivePage.Address, 23, kPageBytes);
  DrawPanelLines();
  if (!SameBytes(ActivePage.Address, want.data(), kPageBytes)) {
    state.SkipWithError("DrawLine drew other pixels than the panel's edges");
    return;
  }
  for (auto _ : state) {
    DrawPanelLines();
    benchmark::ClobberMemory();
  }
}

void BM_StoreLines(benchmark::State& state) {
  bench::Screen screen;
  for (auto _ : state) {
    StorePanelLines(ActivePage.Address);
    benchmark::ClobberMemory();
  }
}

void Register() {
  benchmark::RegisterBenchmark("CopyPage/wide", BM_CopyPage, kWideClass);
  benchmark::RegisterBenchmark("CopyPage/narrow", BM_CopyPage, kNarrowClass);
  benchmark::RegisterBenchmark("MemcpyPage", BM_MemcpyPage);
  benchmark::RegisterBenchmark("RestoreBlock/wide", BM_RestoreBlock, kWideClass);
  benchmark::RegisterBenchmark("RestoreBlock/narrow", BM_RestoreBlock, kNarrowClass);
  benchmark::RegisterBenchmark("MemcpyBlock", BM_MemcpyBlock);
  benchmark::RegisterBenchmark("FillRect", BM_FillRect);
  benchmark::RegisterBenchmark("MemsetPage", BM_MemsetPage);
  benchmark::RegisterBenchmark("DrawLines", BM_DrawLines);
  benchmark::RegisterBenchmark("StoreLines", BM_StoreLines);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return bench::RunBenchmarks(argc, argv);
}
