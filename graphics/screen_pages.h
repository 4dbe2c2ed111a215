#pragma once
// The screen in mode 13h: up to eight pages of 320 x 200 bytes (page 1 is video memory, the
// others off-screen FarBlocks), the page that drawing targets, page copies and the DAC palette.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/pc.h"

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kPageBytes = kScreenWidth * kScreenHeight;
constexpr int kPaletteBytes = 768;
constexpr int kMaxPages = 8;

// Entries 1 to 8 (entry 0 is never used): a page's address, or null.
extern uint8_t* PageTable[kMaxPages + 1];
extern uint8_t PageCount;
struct ActivePageRef {
  uint8_t Number = 0;
  uint8_t* Address = nullptr;
};
extern ActivePageRef ActivePage;
extern uint8_t SavedVideoMode;
extern uint8_t ProcessorClass;
extern uint16_t RowOffsetTable[kScreenHeight];
extern uint8_t PicturePalette[kPaletteBytes];
extern const uint8_t DefaultPalette[kPaletteBytes];

// Module initialisation: processor class, row offsets, an empty page table.
void InitGraphics();
// The identification tests' result, 0 to 7.
uint8_t DetectProcessor();
// ProcessorClass for a result of DetectProcessor.
uint8_t ClassOfProcessor(uint8_t result);
void StartGraphics(uint8_t pageCount);
void EndGraphics();
void SelectPage(uint8_t page);
void CopyPage(uint8_t source, uint8_t dest);
void ReadPalette(uint8_t* buffer);
void WritePalette(const uint8_t* buffer);
// Whole-page and block copies move 32 bits at a time from this class on.
inline bool WideMoves() { return ProcessorClass >= 4; }
// A block move in units of 2 or 4 bytes, lowest address first; bytes is a multiple of the unit.
template <typename Unit>
inline void MoveUnits(const uint8_t* from, uint8_t* to, size_t bytes) {
  // When the two ranges are apart the order of the units cannot show, and the runtime's block
  // move is the fastest copy there is: the unit loop runs at half its speed.
  const auto source = reinterpret_cast<uintptr_t>(from);
  const auto dest = reinterpret_cast<uintptr_t>(to);
  if (dest + bytes <= source || source + bytes <= dest) {
    pc::Move(from, to, bytes);
    return;
  }
  for (size_t i = 0; i < bytes; i += sizeof(Unit)) {
    Unit u;
    std::memcpy(&u, from + i, sizeof u);
    std::memcpy(to + i, &u, sizeof u);
  }
}

void ResetScreenPagesState();
