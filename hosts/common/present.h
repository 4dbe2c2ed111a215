#pragma once
// What the player sees: page 1 through the DAC, with the mouse driver's cursor drawn over it
// when the driver shows it. Every host presents frames through this one piece of code.
#include <array>
#include <cstdint>

namespace pc {

class Machine;

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;

// A presented frame: 320 x 200 pixels of red, green, blue, 8 bits each.
using Frame = std::array<uint8_t, kFrameWidth * kFrameHeight * 3>;

// A DAC component (6 bits) as 8 bits, rounded as careful emulators do: 0 -> 0, 63 -> 255.
constexpr uint8_t ExpandComponent(uint8_t c) { return static_cast<uint8_t>(((c & 63) * 255 + 31) / 63); }

// The standard driver's default graphics cursor: a 16 x 16 arrow, hot spot at its tip (0, 0).
extern const uint16_t kCursorScreenMask[16];
extern const uint16_t kCursorCursorMask[16];

// Compose a frame from video memory and the DAC, the cursor at screen pixel (cursorX, cursorY)
// when shown: each cursor pixel is (screen bit ? pixel : 0) XOR (cursor bit ? 0Fh : 0), shown
// through the DAC. Nothing is written to video memory.
void ComposeFrame(const uint8_t* video, const uint8_t* dac, bool cursorShown, int cursorX, int cursorY,
                  Frame& frame);
// The same for a machine as it stands now (the driver's cursor at its position, x in driver
// units halved to pixels).
void ComposeFrame(const Machine& machine, Frame& frame);

// A frame as a page's canvas takes it (its ImageData): 320 x 200 pixels of red, green, blue and
// an opaque alpha, a byte each in that order.
using FrameRgba = std::array<uint8_t, kFrameWidth * kFrameHeight * 4>;
void ComposeFrame(const uint8_t* video, const uint8_t* dac, bool cursorShown, int cursorX, int cursorY,
                  FrameRgba& frame);
void ComposeFrame(const Machine& machine, FrameRgba& frame);

// A frame as a window's texture takes it: 320 x 200 pixels of 00RRGGBB (SDL's XRGB8888).
using FrameXrgb = std::array<uint32_t, kFrameWidth * kFrameHeight>;
void ComposeFrame(const Machine& machine, FrameXrgb& frame);

}  // namespace pc
