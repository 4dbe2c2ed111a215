/*
 * Sets up the 256-colour screen and its off-screen pages, and moves page and palette bytes.
 * InitGraphics comes first, because CopyPage picks its unit size from the processor class found
 * there. StartGraphics then fills PageTable from entry 1, and SelectPage and CopyPage look
 * addresses up in it by number without a check, so callers must pass a page that was started.
 * EndGraphics frees the off-screen pages and restores the earlier video mode.
 */
#include "graphics/screen_pages.h"

#include <string>

#include "platform/pc.h"
#include "support/far_blocks.h"

uint8_t* PageTable[kMaxPages + 1];
uint8_t PageCount;
ActivePageRef ActivePage;
uint8_t SavedVideoMode;
uint8_t ProcessorClass;
uint16_t RowOffsetTable[kScreenHeight];
uint8_t PicturePalette[kPaletteBytes];

const uint8_t DefaultPalette[kPaletteBytes] = {
#include "default_palette.inc"
};

namespace {

constexpr uint8_t kMode13h = 0x13;

}  // namespace

void ResetScreenPagesState() {
  for (auto& entry : PageTable) entry = nullptr;
  PageCount = 0;
  ActivePage = {};
  SavedVideoMode = 0;
  ProcessorClass = 0;
  for (auto& offset : RowOffsetTable) offset = 0;
  for (auto& b : PicturePalette) b = 0;
}

uint8_t DetectProcessor() { return pc::IdentifyProcessor(); }

uint8_t ClassOfProcessor(uint8_t result) {
  // 8086/8088 and 80186/80188 share class 0; each later result is one class higher.
  static constexpr uint8_t kClass[8] = {0, 0, 1, 2, 3, 4, 5, 6};
  // The mask keeps the index inside the eight entries. Result 5 gives class 4, the lowest for
  // which WideMoves holds.
  return kClass[result & 7];
}

void InitGraphics() {
  ProcessorClass = ClassOfProcessor(DetectProcessor());
  for (int y = 0; y < kScreenHeight; ++y) RowOffsetTable[y] = static_cast<uint16_t>(kScreenWidth * y);
  for (auto& entry : PageTable) entry = nullptr;
}

void StartGraphics(uint8_t pageCount) {
  for (auto& entry : PageTable) entry = nullptr;
  PageTable[1] = pc::VideoMemory();
  ActivePage.Address = PageTable[1];
  for (int p = 2; p <= pageCount; ++p) {
    PageTable[p] = static_cast<uint8_t*>(AllocFarBlock(kPageBytes));
    // A page that cannot be had is reported before the screen changes mode, rather than
    // leaving a page that later drawing and copies would write through.
    if (PageTable[p] == nullptr)
      pc::RunError(pc::kHeapOverflow, "not enough memory for screen page " + std::to_string(p));
  }
  PageCount = pageCount;
  // Read before the mode is set, since this BIOS byte holds the current mode and EndGraphics needs
  // the earlier one.
  SavedVideoMode = pc::BiosDataByte(0x49);
  pc::Int10SetMode(kMode13h);
  pc::Int10SetDacBlock(0, 256, DefaultPalette);
  ActivePage.Number = 1;
  for (int p = 2; p <= pageCount; ++p) CopyPage(1, static_cast<uint8_t>(p));
}

void EndGraphics() {
  if (PageCount >= 2) {
    // Starts at 2 because page 1 is video memory, not an allocated block.
    for (int p = 2; p <= PageCount; ++p)
      if (PageTable[p] != nullptr) FreeFarBlock(PageTable[p]);
  }
  PageCount = 1;
  pc::Int10SetMode(SavedVideoMode);
}

void SelectPage(uint8_t page) {
  ActivePage.Number = page;
  ActivePage.Address = PageTable[page];
}

void CopyPage(uint8_t source, uint8_t dest) {
  // One block move either way; the unit size follows the processor class.
  if (WideMoves())
    MoveUnits<uint32_t>(PageTable[source], PageTable[dest], kPageBytes);
  else
    MoveUnits<uint16_t>(PageTable[source], PageTable[dest], kPageBytes);
}

void ReadPalette(uint8_t* buffer) {
  // The DAC moves to the next colour after three reads, so one index write serves all 768 bytes.
  pc::PortOut(0x3C7, 0);
  for (int i = 0; i < kPaletteBytes; ++i) buffer[i] = pc::PortIn(0x3C9);
}

void WritePalette(const uint8_t* buffer) {
  pc::PortOut(0x3C8, 0);
  for (int i = 0; i < kPaletteBytes; ++i) pc::PortOut(0x3C9, buffer[i]);
}
