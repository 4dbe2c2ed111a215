/*
 * Builds the picture a player sees from video memory and the DAC. The 256 DAC colours are first
 * turned into entries of the wanted pixel format, then Compose gets a small function that stores
 * one entry at one pixel. Compose does the work the formats share, the picture and then the cursor
 * over it, so they differ only in that table and that store. The overloads taking a Machine read
 * its memory, DAC and mouse and change none of it.
 */
#include "hosts/common/present.h"

#include <cstring>

#include "platform/machine.h"

namespace pc {

const uint16_t kCursorScreenMask[16] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
                                        0x003F, 0x001F, 0x01FF, 0x00FF, 0x30FF, 0xF87F, 0xF87F, 0xFCFF};
const uint16_t kCursorCursorMask[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                                        0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};

namespace {

// Page 1 through a table of the 256 colours, then the cursor over it; put(pixel, index) writes
// one pixel of the frame in its own format.
template <class Put>
void Compose(const uint8_t* video, bool cursorShown, int cursorX, int cursorY, Put put) {
  for (int p = 0; p < kFrameWidth * kFrameHeight; ++p) put(p, video[p]);
  if (!cursorShown) return;
  for (int row = 0; row < 16; ++row) {
    const int y = cursorY + row;
    // Rows and columns off the picture are skipped one by one, so a cursor at x 310 shows only its
    // first 10 columns.
    if (y < 0 || y >= kFrameHeight) continue;
    for (int col = 0; col < 16; ++col) {
      const int x = cursorX + col;
      if (x < 0 || x >= kFrameWidth) continue;
      const uint16_t bit = static_cast<uint16_t>(0x8000 >> col);
      const uint8_t under = video[y * kFrameWidth + x];
      // Row 1 has the masks 1FFFh and 4000h: columns 0 and 2 come out as colour 0, column 1 as
      // colour 15, and from column 3 on the pixel below stays.
      const uint8_t index = static_cast<uint8_t>(((kCursorScreenMask[row] & bit) ? under : 0) ^
                                                 ((kCursorCursorMask[row] & bit) ? 0x0F : 0));
      put(y * kFrameWidth + x, index);
    }
  }
}

// Compose takes a byte a pixel at 320 x 200, as mode 13h lays it out; in other modes no cursor is
// drawn, whatever the driver says.
bool CursorOnScreen(const Machine& machine) {
  return machine.vga.Mode() == 0x13 && machine.mouse.CursorShown();
}

// The machine as it stands now, through the compose of the frame's own format.
template <class Format>
void ComposeMachine(const Machine& machine, Format& frame) {
  ComposeFrame(machine.vga.memory.data(), machine.vga.dac.data(), CursorOnScreen(machine),
               MouseDriverEmu::PixelFromUnits(machine.mouse.X()), machine.mouse.Y(), frame);
}

}  // namespace

void ComposeFrame(const uint8_t* video, const uint8_t* dac, bool cursorShown, int cursorX, int cursorY,
                  Frame& frame) {
  uint8_t rgb[256][3];
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) rgb[i][c] = ExpandComponent(dac[i * 3 + c]);
  Compose(video, cursorShown, cursorX, cursorY, [&](int p, uint8_t index) {
    frame[p * 3 + 0] = rgb[index][0];
    frame[p * 3 + 1] = rgb[index][1];
    frame[p * 3 + 2] = rgb[index][2];
  });
}

void ComposeFrame(const uint8_t* video, const uint8_t* dac, bool cursorShown, int cursorX, int cursorY,
                  FrameRgba& frame) {
  // Each colour's four bytes as one word, so that a pixel is one store.
  uint32_t rgba[256];
  for (int i = 0; i < 256; ++i) {
    const uint8_t bytes[4] = {ExpandComponent(dac[i * 3]), ExpandComponent(dac[i * 3 + 1]),
                              ExpandComponent(dac[i * 3 + 2]), 255};
    // Copying the bytes keeps red first in memory whatever the machine's byte order.
    std::memcpy(&rgba[i], bytes, 4);
  }
  Compose(video, cursorShown, cursorX, cursorY,
          [&](int p, uint8_t index) { std::memcpy(frame.data() + p * 4, &rgba[index], 4); });
}

void ComposeFrame(const Machine& machine, FrameRgba& frame) { ComposeMachine(machine, frame); }

void ComposeFrame(const Machine& machine, FrameXrgb& frame) {
  // Here the value of the word counts, not its bytes in memory: a DAC entry of 63, 0, 0 becomes
  // 00FF0000h, with the top byte left 0.
  uint32_t xrgb[256];
  const uint8_t* dac = machine.vga.dac.data();
  for (int i = 0; i < 256; ++i)
    xrgb[i] = static_cast<uint32_t>(ExpandComponent(dac[i * 3]) << 16 | ExpandComponent(dac[i * 3 + 1]) << 8 |
                                    ExpandComponent(dac[i * 3 + 2]));
  Compose(machine.vga.memory.data(), CursorOnScreen(machine),
          MouseDriverEmu::PixelFromUnits(machine.mouse.X()), machine.mouse.Y(),
          [&](int p, uint8_t index) { frame[p] = xrgb[index]; });
}

void ComposeFrame(const Machine& machine, Frame& frame) { ComposeMachine(machine, frame); }

}  // namespace pc
