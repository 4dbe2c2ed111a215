#pragma once
// Full-screen 256-colour PCX pictures, decoded into the ActivePage with the palette into
// PicturePalette.
#include <cstdint>

#include "support/counted_string.h"

// 0 loaded; 2 opened but refused; 3 cannot be opened.
int16_t LoadPcx(const CountedString& name);

constexpr uint16_t kPcxReadBuffer = 32767;
