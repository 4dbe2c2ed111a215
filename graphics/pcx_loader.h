#pragma once
// Full-screen 256-colour PCX pictures, decoded into the ActivePage with the palette into
// PicturePalette.
#include <cstdint>

#include "support/counted_string.h"

// 0 loaded; 2 opened but refused; 3 cannot be opened.
int16_t LoadPcx(const CountedString& name);

constexpr uint16_t kPcxReadBuffer = 32767;
// The file's frame around the pixel data: a 128-byte header in front, the marker 12 and 768
// palette bytes behind; versions below 5 are refused.
constexpr int32_t kPcxHeaderBytes = 128;
constexpr int32_t kPcxPaletteTail = 1 + 768;
constexpr uint8_t kPcxPaletteMarker = 12;
constexpr uint8_t kPcxFirstVersion = 5;

// The decoder's state, the module's only for the length of one load: the read buffer (taken
// from the heap after the open, released before LoadPcx returns), the bytes of the current
// chunk, and what one chunk hands on to the next: the output position within the ActivePage
// and the pending run count.
extern uint8_t* ReadBuffer;
extern uint16_t ChunkBytes;
extern uint16_t OutputPosition;
extern uint8_t PendingRun;
// Pixels the stream decoded past the end of the page in the last load, which were dropped.
extern uint32_t DroppedPixels;

void ResetPcxLoaderState();
