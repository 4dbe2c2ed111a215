#pragma once
// The built-in proportional bitmap font: loading and measuring a font block, drawing and
// measuring text on the ActivePage.
#include <cstdint>

#include "support/counted_string.h"

constexpr int kFontMapBytes = 255;
constexpr int kGlyphBytes = 32;
constexpr int kBuiltinGlyphs = 110;
constexpr int kBuiltinFontBytes = kFontMapBytes + kBuiltinGlyphs * kGlyphBytes;  // 3,775

// The block compiled from graphics/builtin_font.txt.
extern const uint8_t BuiltinFont[kBuiltinFontBytes];

// FontTable, indexed by character code (entry 0 unused).
extern uint8_t GlyphMap[256];
extern uint16_t GlyphRows[256][16];
extern uint8_t CharWidth[256];
extern uint8_t LeftTrim;
extern uint8_t TopTrim;
extern uint8_t LineHeight;
extern uint8_t MaxCharWidth;
extern int16_t PenX;

// Module initialisation: LoadFont(BuiltinFont).
void InitFont();
void LoadFont(const uint8_t* block);
void DrawText(int16_t x, int16_t y, uint8_t colour, const CountedString& s);
int16_t TextWidth(const CountedString& s);

void ResetFontState();
