// The backdrop layer drawing one full-screen frame from page 2 onto page 1, in its three
// drawing modes, against one memcpy of the page.
#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "graphics/screen_pages.h"
#include "graphics/scroll_layer.h"
#include "input/keyboard_handler.h"

namespace {

void Pattern(uint8_t* page) {
  for (int i = 0; i < kPageBytes; ++i) page[i] = static_cast<uint8_t>(i * 7 + i / 320 * 13);
}

// What page 1 must hold after a frame drawn with these settings at this phase.
std::string CheckFrame(const ScrollLayer& layer, uint8_t mode, uint16_t phase) {
  const uint8_t* source = PageTable[2];
  const uint8_t* dest = PageTable[1];
  for (int y = 0; y < kScreenHeight; ++y) {
    int shift = 0;
    if (mode == 1) shift = layer.HorizontalOffset;
    if (mode == 2)
      shift = layer.WrapShift(
          static_cast<int16_t>(layer.WaveTable[(y + phase) % layer.WaveCount] + layer.HorizontalOffset));
    for (int x = 0; x < kScreenWidth; ++x)
      if (dest[y * kScreenWidth + x] != source[y * kScreenWidth + (x + shift) % kScreenWidth])
        return "mode " + std::to_string(mode) + ": pixel " + std::to_string(x) + "," + std::to_string(y) +
               " is wrong";
  }
  return {};
}

void BM_BackdropRender(benchmark::State& state, uint8_t mode) {
  bench::Screen screen;
  ResetKeyboardHandlerState();  // no keypad key held: the offsets stay as set
  ResetScrollLayerState();
  InitScrollLayer();
  BackdropLayer* layer = new BackdropLayer(50, 0);
  if (mode == 1) layer->HorizontalOffset = 100;  // two block moves per row
  if (mode == 2) layer->SetWave(50, 20);
  Pattern(PageTable[2]);
  const uint16_t phase = static_cast<uint16_t>((layer->Phase + 1) % layer->WaveCount);
  layer->Render(2, 1, mode);
  if (auto error = CheckFrame(*layer, mode, phase); !error.empty()) {
    state.SkipWithError(error.c_str());
  } else {
    for (auto _ : state) {
      layer->Render(2, 1, mode);
      benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
  }
  layer->Done(true);
}

void BM_MemcpyFrame(benchmark::State& state) {
  bench::Screen screen;
  Pattern(PageTable[2]);
  for (auto _ : state) {
    std::memcpy(PageTable[1], PageTable[2], kPageBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("BackdropRender/mode0", BM_BackdropRender, 0);
  benchmark::RegisterBenchmark("BackdropRender/mode1", BM_BackdropRender, 1);
  benchmark::RegisterBenchmark("BackdropRender/mode2", BM_BackdropRender, 2);
  benchmark::RegisterBenchmark("MemcpyFrame", BM_MemcpyFrame);
  return bench::RunBenchmarks(argc, argv);
}
