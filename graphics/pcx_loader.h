#pragma once
// Full-screen 256-colour PCX pictures, decoded into the ActivePage with the palette into
// PicturePalette.
#include <cstdint>

#include "graphics/pcx_decode.h"
#include "graphics/pcx_format.h"
#include "support/counted_string.h"

// 0 loaded; 2 opened but refused; 3 cannot be opened.
int16_t LoadPcx(const CountedString& name);

constexpr uint16_t kPcxReadBuffer = 32767;

// The decoder's state, the module's only for the length of one load: the read buffer (taken
// from the heap after the open, released before LoadPcx returns), the pixel bytes of the
// current chunk, and what one chunk hands on to the next: the output position within the
// ActivePage and the pending run count.
extern uint8_t* ReadBuffer;
extern uint16_t ChunkBytes;
extern uint16_t OutputPosition;
extern uint8_t PendingRun;
// Pixels the stream decoded past the end of the page in the last load, which were dropped.
extern uint32_t DroppedPixels;
// The decoding path: the fastest this processor runs, chosen at the first load, unless a test
// chose another.
extern PcxChunkDecoder ChunkDecoder;

void ResetPcxLoaderState();
