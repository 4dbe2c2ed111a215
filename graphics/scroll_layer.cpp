#include "graphics/scroll_layer.h"

#include <numbers>

#include "graphics/drawing.h"
#include "graphics/screen_pages.h"
#include "input/keyboard_handler.h"
#include "platform/pc.h"

RowHookProc RowHook;

namespace {

constexpr int16_t kMaxWaveCount = 100;
constexpr int32_t kRowBytes = kScreenWidth;

void IgnoreRow(uint8_t*, uint8_t*, int32_t) {}

}  // namespace

void ResetScrollLayerState() { RowHook = nullptr; }

void InitScrollLayer() { RowHook = IgnoreRow; }

ScrollLayer::ScrollLayer(int16_t count, int16_t amplitude) {
  Phase = 0;
  VerticalOffset = 0;
  HorizontalOffset = 0;
  SourceX = 0;
  SourceY = 0;
  DestX = 0;
  DestY = 0;
  Width = kScreenWidth;
  Height = kScreenHeight;
  SetWave(count, amplitude);
}

void ScrollLayer::SetWave(int16_t count, int16_t amplitude) {
  WaveCount = count > kMaxWaveCount ? kMaxWaveCount : count;
  // Advance and the wave rows divide by the count; nothing asks for fewer than one entry, and
  // one entry (a wave that stands still at full amplitude) keeps both well defined.
  if (WaveCount < 1) WaveCount = 1;
  Amplitude = amplitude;
  // The step is formed first and then multiplied, so each entry rounds exactly as computed.
  const double step = 2 * std::numbers::pi / WaveCount;
  for (int16_t i = 0; i < WaveCount; ++i)
    WaveTable[i] = static_cast<int16_t>(pc::Round(Amplitude * pc::Cos(i * step)));
}

void ScrollLayer::Advance() {
  Phase = static_cast<uint16_t>((Phase + 1u) % static_cast<uint16_t>(WaveCount));
}

void ScrollLayer::RotateRow(const uint8_t* source, uint8_t* dest, uint16_t shift, uint16_t width) {
  pc::Move(source + shift, dest, width - shift);
  pc::Move(source, dest + (width - shift), shift);
}

int16_t ScrollLayer::WrapShift(int16_t v) const {
  if (v < 0) return static_cast<int16_t>(v + Width);
  if (v >= Width) return static_cast<int16_t>(v - Width);
  return v;
}

void ScrollLayer::Render(uint8_t sourcePage, uint8_t destPage, uint8_t mode) {
  uint8_t* const sourceBase = PageTable[sourcePage];
  uint8_t* const destBase = PageTable[destPage];
  const uint16_t scrolled = static_cast<uint16_t>(VerticalOffset % static_cast<uint16_t>(Height));
  // Positions are kept as offsets into the pages and moved on by a row each time rather than
  // recomputed; only the source wraps, back to the region's top row, with one comparison.
  int32_t source = PixelOffset(SourceX, static_cast<int16_t>(scrolled + SourceY));
  int32_t dest = PixelOffset(DestX, DestY);
  const int32_t sourceTop = PixelOffset(SourceX, SourceY);
  const int32_t lastRow = SourceY + Height - 1 < kScreenHeight - 1 ? SourceY + Height - 1 : kScreenHeight - 1;
  const int32_t sourceLast = sourceTop + (lastRow - SourceY) * kRowBytes;

  Advance();
  const uint16_t width = static_cast<uint16_t>(Width);
  for (int32_t i = 0; i < Height; ++i) {
    uint8_t* const from = sourceBase + source;
    uint8_t* const to = destBase + dest;
    switch (mode) {
      case 0:
        pc::Move(from, to, width);
        break;
      case 1:
        RotateRow(from, to, HorizontalOffset, width);
        break;
      case 2: {
        const int16_t entry =
            WaveTable[(static_cast<uint32_t>(i) + Phase) % static_cast<uint16_t>(WaveCount)];
        const int16_t shift = WrapShift(static_cast<int16_t>(entry + HorizontalOffset));
        RotateRow(from, to, static_cast<uint16_t>(shift), width);
        break;
      }
      case 3:
        RowHook(from, to, i);
        break;
      default:
        break;
    }
    source += kRowBytes;
    dest += kRowBytes;
    if (source > sourceLast) source = sourceTop;
  }
  Move();
}

void BackdropLayer::Move() {
  // The keyboard interrupt writes these bytes at any moment: each is read once per test, as a
  // single byte, with no lock. Only the keypad entries count; the paired letter keys do not.
  const volatile uint8_t(&pad)[10][2] = KeyStateTable.DirectionPad;
  constexpr int kKeypad = 1;
  // The moduli are the screen's, whatever the layer's own size.
  if (pad[6][kKeypad] || pad[9][kKeypad] || pad[3][kKeypad])
    HorizontalOffset = static_cast<uint16_t>((HorizontalOffset + 1) % kScreenWidth);
  else if (pad[4][kKeypad] || pad[7][kKeypad] || pad[1][kKeypad])
    HorizontalOffset = static_cast<uint16_t>((HorizontalOffset + kScreenWidth - 1) % kScreenWidth);
  if (pad[8][kKeypad] || pad[7][kKeypad] || pad[9][kKeypad])
    VerticalOffset = static_cast<uint16_t>((VerticalOffset + 1) % kScreenHeight);
  else if (pad[2][kKeypad] || pad[1][kKeypad] || pad[3][kKeypad])
    VerticalOffset = static_cast<uint16_t>((VerticalOffset + kScreenHeight - 1) % kScreenHeight);
}
