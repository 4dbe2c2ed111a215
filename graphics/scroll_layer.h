#pragma once
// Copies a region of one page onto another row by row, scrolled vertically with wrap and each
// row rotated horizontally: by a fixed offset, or along a cosine wave that moves each frame.
#include <cstdint>

#include "support/heap_object.h"

// A per-row procedure for mode 3: source row, destination row, row number within the frame.
using RowHookProc = void (*)(uint8_t* source, uint8_t* dest, int32_t row);
extern RowHookProc RowHook;

class ScrollLayer : public HeapObject {
 public:
  ScrollLayer(int16_t count, int16_t amplitude);
  ScrollLayer(const ScrollLayer&) = delete;
  ScrollLayer& operator=(const ScrollLayer&) = delete;

  // Slots: Done (the destructor), SetWave, Render, Move, Advance.
  virtual ~ScrollLayer() = default;
  virtual void SetWave(int16_t count, int16_t amplitude);
  virtual void Render(uint8_t sourcePage, uint8_t destPage, uint8_t mode);
  virtual void Move() {}
  virtual void Advance();

  void Done(bool release) {
    if (release)
      delete this;
    else
      this->~ScrollLayer();
  }

  // Rotate a row left by shift pixels (0 <= shift <= width).
  static void RotateRow(const uint8_t* source, uint8_t* dest, uint16_t shift, uint16_t width);
  int16_t WrapShift(int16_t v) const;

  uint16_t Phase = 0;
  int16_t SourceX = 0;
  int16_t SourceY = 0;
  int16_t DestX = 0;
  int16_t DestY = 0;
  int16_t Width = 320;
  int16_t Height = 200;
  uint16_t VerticalOffset = 0;
  uint16_t HorizontalOffset = 0;
  int16_t WaveCount = 0;
  int16_t Amplitude = 0;
  int16_t WaveTable[100] = {};
};

// The front-end's backdrop: scrolls while numeric-keypad keys are held.
class BackdropLayer : public ScrollLayer {
 public:
  using ScrollLayer::ScrollLayer;
  void Move() override;
};

// Module initialisation: RowHook does nothing.
void InitScrollLayer();
void ResetScrollLayerState();
