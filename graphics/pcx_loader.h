#pragma once
// Full-screen 256-colour PCX pictures, decoded into the ActivePage with the palette into
// PicturePalette.
#include <cstdint>

#include "support/counted_string.h"

// 0 loaded; 2 opened but refused; 3 cannot be opened.
int16_t LoadPcx(const CountedString& name);

constexpr uint16_t kPcxReadBuffer = 32767;

// The decoder's state, the module's only for the length of one load: the read buffer (taken
// from the heap after the open, released before LoadPcx returns), the bytes of the current
// chunk, and what one chunk hands on to the next: the output position within the ActivePage
// and the pending run count.
extern uint8_t* ReadBuffer;
extern uint16_t ChunkBytes;
extern uint16_t OutputPosition;
extern uint8_t PendingRun;

void ResetPcxLoaderState();
